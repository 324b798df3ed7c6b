/*
 * Builds the list of platform services for the main window and registers them one after another,
 * each registration being a lambda that installs a process-wide instance. registerPlugins catches
 * anything a registration throws, logs the name with the exception's text and moves on, so one
 * failing service does not stop the rest; the caller gets the failed names back.
 */
#include "host/plugin_registrant.h"

#include "platform/async/async_error.h"
#include "platform/log/console_log.h"
#include "platform/system/app_restarter.h"
#include "platform/system/app_version.h"
#include "platform/system/url_opener.h"
#include "platform/window/displays.h"
#include "platform/window/window_manager.h"

#include <QCoreApplication>

namespace kelvo {

// The window pointer is only captured here; it is used when the window manager's registration
// runs.
QList<PluginRegistration> platformPlugins(QWidget *mainWindow)
{
    // In the order the application expects them; a service that has no platform half here
    // (it lives wholly in the library) is not listed.
    return {
        {QStringLiteral("application version"),
         [] { QCoreApplication::setApplicationVersion(applicationVersion()); }},
        {QStringLiteral("application restart"), [] { AppRestarter::setInstance(createAppRestarter()); }},
        {QStringLiteral("display information"), [] { Displays::setInstance(createDisplays()); }},
        {QStringLiteral("URL opener"), [] { UrlOpener::setInstance(createUrlOpener()); }},
        {QStringLiteral("window manager"),
         [mainWindow] { WindowManager::setInstance(createWindowManager(mainWindow)); }},
    };
}

QStringList registerPlugins(const QList<PluginRegistration> &plugins)
{
    QStringList failed;
    for (const PluginRegistration &plugin : plugins) {
        try {
            plugin.registerPlugin();
        } catch (...) {
            // describeException gives what() or "unknown error", so a throw of a non-standard type
            // is still logged.
            consoleLog(QStringLiteral("Error registering plugin ") + plugin.name + QStringLiteral(": ")
                       + describeException(std::current_exception()));
            failed << plugin.name;
        }
    }
    return failed;
}

QStringList registerPlatformPlugins(QWidget *mainWindow)
{
    return registerPlugins(platformPlugins(mainWindow));
}

} // namespace kelvo
