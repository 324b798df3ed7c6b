/*
 * Calls onResume when the application state changes to active from any other state.
 */
#include "platform/system/app_lifecycle_listener.h"

#include <QGuiApplication>

namespace kelvo {

AppLifecycleListener::AppLifecycleListener(std::function<void()> onResume, QObject *parent)
    : QObject(parent)
    , m_onResume(std::move(onResume))
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    // Starting from the actual state means an application already active at construction does not
    // count as resumed.
    m_state = QGuiApplication::applicationState();
    connect(application, &QGuiApplication::applicationStateChanged, this, &AppLifecycleListener::stateChanged);
}

void AppLifecycleListener::stateChanged(Qt::ApplicationState state)
{
    // Example: Inactive → Active calls back; a repeated Active report does not.
    const bool resumed = state == Qt::ApplicationActive && m_state != Qt::ApplicationActive;
    m_state = state;
    if (resumed && m_onResume)
        m_onResume();
}

} // namespace kelvo
