#pragma once

#include "core/services/snackbar_host.h"

#include <QObject>
#include <QPointer>

namespace kelvo {

// Where the application shell installs its snackbar host, so that the snackbar messenger can
// reach whichever shell is on screen. Empty until a shell installs itself.
class ScaffoldMessengerKey
{
public:
    // Makes `host` the current one for as long as `owner` (usually the host widget itself)
    // lives, or until another host is installed or this one uninstalled.
    void install(SnackbarHost *host, QObject *owner);
    // Removes `host` when it is the current one.
    void uninstall(const SnackbarHost *host);

    // The installed host, or nullptr.
    SnackbarHost *currentState() const;

private:
    SnackbarHost *m_host = nullptr;
    QPointer<QObject> m_owner;
};

} // namespace kelvo
