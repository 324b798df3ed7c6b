/*
 * Keeps the current snackbar host behind a QPointer to its owner, so currentState returns nullptr
 * once that owner is destroyed.
 */
#include "core/services/scaffold_messenger_key.h"

namespace kelvo {

void ScaffoldMessengerKey::install(SnackbarHost *host, QObject *owner)
{
    // A null owner installs no host.
    m_host = owner ? host : nullptr;
    m_owner = owner;
}

void ScaffoldMessengerKey::uninstall(const SnackbarHost *host)
{
    // A host that is not the current one cannot uninstall its replacement.
    if (host != m_host)
        return;
    m_host = nullptr;
    m_owner = nullptr;
}

SnackbarHost *ScaffoldMessengerKey::currentState() const
{
    return m_owner ? m_host : nullptr;
}

} // namespace kelvo
