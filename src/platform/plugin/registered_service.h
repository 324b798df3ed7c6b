#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace kelvo {

// A platform service was used before the host registered it (see the host's plug-in registrant).
class PlatformServiceMissing : public std::logic_error
{
public:
    explicit PlatformServiceMissing(const char *service)
        : std::logic_error(std::string("no ") + service + " is registered")
    {
    }
};

// Gives a platform service interface its process-wide instance: the host's plug-in registrant
// installs the platform's implementation at start (a test installs its own) and the application
// reads it. `Service` names itself in `static constexpr char serviceName[]`.
template<class Service>
class RegisteredService
{
public:
    // The installed service; throws PlatformServiceMissing when none is.
    static std::shared_ptr<Service> instance()
    {
        if (!installed())
            throw PlatformServiceMissing(Service::serviceName);
        return installed();
    }

    // Installs a service (an empty pointer removes it).
    static void setInstance(std::shared_ptr<Service> service) { installed() = std::move(service); }

private:
    static std::shared_ptr<Service> &installed()
    {
        static std::shared_ptr<Service> s_service;
        return s_service;
    }
};

} // namespace kelvo
