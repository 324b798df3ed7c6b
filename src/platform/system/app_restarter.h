#pragma once

#include "platform/plugin/registered_service.h"

#include <memory>

namespace kelvo {

// Restarts the application: starts the same program again with the same arguments, then ends
// this process. The instance is registered by the host at start (AppRestarter::instance()).
class AppRestarter : public RegisteredService<AppRestarter>
{
public:
    static constexpr char serviceName[] = "application restart";

    virtual ~AppRestarter() = default;

    // A restart the physician asked for ("Try Again", "Restart Application"): always runs.
    // False only when the new process could not be started (this one then stays).
    virtual bool restart() = 0;

    // A restart after an unexpected error. Bounded: past the limit of automatic restarts in the
    // window below (counted across the restarts themselves), the application stays up, prints
    // why and the result is false.
    virtual bool restartAfterError() = 0;

    static constexpr int automaticRestartLimit = 3;
    static constexpr int automaticRestartWindowSeconds = 60;
};

// The platform's restarter for this process.
std::shared_ptr<AppRestarter> createAppRestarter();

} // namespace kelvo
