// The plug-in registrant: the platform services in their order, each registration guarded.
#include "host/plugin_registrant.h"

#include "platform/log/console_log.h"
#include "platform/plugin/registered_service.h"
#include "platform/system/app_restarter.h"
#include "platform/system/app_version.h"
#include "platform/window/displays.h"
#include "platform/window/window_manager.h"

#include <QWidget>
#include <QtTest>

#include <stdexcept>

using namespace kelvo;

class TestPluginRegistrant : public QObject
{
    Q_OBJECT
private slots:
    // Only the registration names and their order are compared; the window is what the list is
    // built for.
    void registersThePlatformServicesInOrder()
    {
        QWidget window;
        QStringList names;
        for (const PluginRegistration &plugin : platformPlugins(&window))
            names << plugin.name;
        QCOMPARE(names, (QStringList{"application version", "application restart", "display information", "URL opener",
                                     "window manager"}));
    }

    void aFailingRegistrationIsPrintedAndTheNextStillRuns()
    {
        QStringList ran;
        ConsoleLogCapture console;
        // Registrations run in list order. A thrown exception is caught and printed as "Error
        // registering plugin <name>: <what()>", its name goes into the returned list, and the next
        // registration still runs.
        const QStringList failed = registerPlugins({
            {QStringLiteral("first"), [&] { ran << QStringLiteral("first"); }},
            {QStringLiteral("broken"), [&] { throw std::runtime_error("no such device"); }},
            {QStringLiteral("last"), [&] { ran << QStringLiteral("last"); }},
        });
        QCOMPARE(ran, (QStringList{"first", "last"}));
        QCOMPARE(failed, QStringList{"broken"});
        // The printed line is exactly one, and it carries the exception's text unchanged.
        QCOMPARE(console.lines(), QStringList{"Error registering plugin broken: no such device"});
    }

    // Off X11 the window manager cannot register; the other services still do.
    void theWindowManagerNeedsX11()
    {
        QWidget window;
        ConsoleLogCapture console;
        // Performs the real registrations with no X11 display. The checks below confirm that each
        // service other than the window manager took effect.
        const QStringList failed = registerPlatformPlugins(&window);
        QCOMPARE(failed, QStringList{"window manager"});
        QVERIFY(console.lines().first().startsWith(QStringLiteral("Error registering plugin window manager: ")));
        // The version registration has set the application's version.
        QCOMPARE(QCoreApplication::applicationVersion(), applicationVersion());
        QVERIFY(AppRestarter::instance());
        QVERIFY(Displays::instance());
        // With its registration failed, asking for the window manager throws
        // PlatformServiceMissing.
        QVERIFY_THROWS_EXCEPTION(PlatformServiceMissing, WindowManager::instance());
    }
};

QTEST_MAIN(TestPluginRegistrant)
#include "test_plugin_registrant.moc"
