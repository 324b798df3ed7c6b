#include "host/host_main.h"

#include "desktop/app/app_entry.h"
#include "desktop/app/kelvo_application.h"
#include "desktop/window/window_request.h"
#include "host/main_window.h"
#include "host/permissions_channel.h"
#include "host/plugin_registrant.h"
#include "platform/channel/binary_messenger.h"
#include "platform/config/build_settings.h"
#include "platform/log/console_log.h"
#include "platform/system/single_instance.h"

namespace kelvo {

int hostMain(int argc, char *argv[], const std::function<void(MainWindow &)> &started)
{
    KelvoApplication app(argc, argv);

    // The configuration the arguments choose (--config NAME|PATH, else KELVO_CONFIG) is read
    // before anything starts: one that cannot be read ends the program with its reason.
    try {
        BuildSettings::current();
    } catch (const SettingsError &error) {
        consoleLog(QStringLiteral("Kelvo cannot start: ") + QString::fromUtf8(error.what()));
        return 2;
    }

    // One Kelvo per user: a second start shows the running one's window and leaves before it
    // touches anything (the start-up deletes the recording folder). Taken while the application's
    // name is still the program's file name: the lock file records it, and a later start counts a
    // lock whose recorded name is not the holder's program as left behind by a reused process id.
    SingleInstance instance;
    switch (instance.acquire(SingleInstance::lockWaitForThisProcess())) {
    case SingleInstance::Outcome::RaisedOther:
    case SingleInstance::Outcome::OtherRunning:
        return 0;
    case SingleInstance::Outcome::First:
    case SingleInstance::Outcome::Unavailable:
        break;
    }

    KelvoApplication::setApplicationName(QStringLiteral("Kelvo"));
    KelvoApplication::setOrganizationName(QStringLiteral("Kelvo"));
    // The host quits once its last window has closed.
    KelvoApplication::setQuitOnLastWindowClosed(true);

    MainWindow window;
    installPermissionsChannel(BinaryMessenger::instance(), linuxPermissionProbes(), desktopSettingsLauncher());
    registerPlatformPlugins(&window);
    // Raised as it is, large or compact.
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [] {
        startWindowRequest([](WindowManager &manager) { return manager.show(); });
        startWindowRequest([](WindowManager &manager) { return manager.focus(); });
    });
    window.show();
    runApp(&window);
    if (started)
        started(window);
    return app.exec();
}

} // namespace kelvo
