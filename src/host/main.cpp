#include "desktop/app/app_entry.h"
#include "desktop/app/kelvo_application.h"
#include "desktop/window/window_request.h"
#include "host/main_window.h"
#include "host/permissions_channel.h"
#include "host/plugin_registrant.h"
#include "platform/channel/binary_messenger.h"
#include "platform/system/single_instance.h"

int main(int argc, char *argv[])
{
    kelvo::KelvoApplication app(argc, argv);

    // One Kelvo per user: a second start shows the running one's window and leaves before it
    // touches anything (the start-up deletes the recording folder). Taken while the application's
    // name is still the program's file name: the lock file records it, and a later start counts a
    // lock whose recorded name is not the holder's program as left behind by a reused process id.
    kelvo::SingleInstance instance;
    switch (instance.acquire(kelvo::SingleInstance::lockWaitForThisProcess())) {
    case kelvo::SingleInstance::Outcome::RaisedOther:
    case kelvo::SingleInstance::Outcome::OtherRunning:
        return 0;
    case kelvo::SingleInstance::Outcome::First:
    case kelvo::SingleInstance::Outcome::Unavailable:
        break;
    }

    kelvo::KelvoApplication::setApplicationName(QStringLiteral("Kelvo"));
    kelvo::KelvoApplication::setOrganizationName(QStringLiteral("Kelvo"));
    // The host quits once its last window has closed.
    kelvo::KelvoApplication::setQuitOnLastWindowClosed(true);

    kelvo::MainWindow window;
    kelvo::installPermissionsChannel(kelvo::BinaryMessenger::instance(), kelvo::linuxPermissionProbes(),
                                     kelvo::desktopSettingsLauncher());
    kelvo::registerPlatformPlugins(&window);
    // Raised as it is, large or compact.
    QObject::connect(&instance, &kelvo::SingleInstance::raiseRequested, &window, [] {
        kelvo::startWindowRequest([](kelvo::WindowManager &manager) { return manager.show(); });
        kelvo::startWindowRequest([](kelvo::WindowManager &manager) { return manager.focus(); });
    });
    window.show();
    kelvo::runApp(&window);
    return app.exec();
}
