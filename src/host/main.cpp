#include "desktop/app/app_entry.h"
#include "host/main_window.h"
#include "host/permissions_channel.h"
#include "host/plugin_registrant.h"
#include "platform/channel/binary_messenger.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvo"));
    QApplication::setOrganizationName(QStringLiteral("Kelvo"));
    // The host quits once its last window has closed.
    QApplication::setQuitOnLastWindowClosed(true);

    kelvo::MainWindow window;
    kelvo::installPermissionsChannel(kelvo::BinaryMessenger::instance(), kelvo::linuxPermissionProbes(),
                                     kelvo::desktopSettingsLauncher());
    kelvo::registerPlatformPlugins(&window);
    window.show();
    kelvo::runApp(&window);
    return app.exec();
}
