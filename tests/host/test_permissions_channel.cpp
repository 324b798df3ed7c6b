// The host's side of the permissions channel, called as the application calls it: through the
// in-process messenger with the standard method codec, and through the core's client.
#include "host/permissions_channel.h"

#include "core/services/permissions_service.h"
#include "platform/channel/channel_exceptions.h"
#include "platform/channel/in_process_binary_messenger.h"
#include "platform/channel/method_channel.h"

#include "coro_wait.h"

#include <QThread>
#include <QtTest>

using namespace kelvo;

namespace {

// The channel name under which calls reach the host's handler in these tests.
const QString channelName = QStringLiteral("com.kelvo.kelvo/permissions");

// One launch that the settings launcher was asked to make, recorded instead of starting a process.
struct Opened
{
    QString program;
    QStringList arguments;
};

// Answers of the probes, how often each ran, and on which thread.
struct Host
{
    // Default answers: accessibility and screen recording granted, microphone refused. These are
    // the answers answersEachMethod expects.
    bool accessibility = true;
    bool microphone = false;
    bool screenRecording = true;
    // Counts every probe call, across all three probes.
    int probes = 0;
    // Sticky: once any probe runs off the application's thread, it stays true.
    bool offUiThread = false;
    // Programs the fake lookup finds. Each one resolves to /usr/bin/<name>.
    QStringList installed{QStringLiteral("pavucontrol"), QStringLiteral("gnome-control-center")};
    QList<Opened> opened;

    void install(BinaryMessenger &messenger)
    {
        // answer is a reference to a Host member, and the inner lambda captures that reference. A
        // later change such as host.microphone = true is therefore seen by the next probe, and the
        // Host must outlive calls through the channel.
        const auto probe = [this](const bool &answer) {
            return [this, &answer] {
                ++probes;
                offUiThread = offUiThread || QThread::currentThread() != qApp->thread();
                return answer;
            };
        };
        installPermissionsChannel(
            messenger, PermissionProbes{probe(accessibility), probe(microphone), probe(screenRecording)},
            SettingsLauncher{
                [this](const QString &name) {
                    // Listed names give /usr/bin/<name>. Any other name gives an empty string.
                    return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
                },
                [this](const QString &program, const QStringList &arguments) {
                    opened << Opened{program, arguments};
                    // Records the launch and reports it as started.
                    return true;
                }});
    }
};

// The answer, "not implemented", or another failure's text.
QString call(BinaryMessenger &messenger, const QString &method, const ChannelValue &arguments = {})
{
    // The immediately invoked coroutine takes method and arguments by value, so its frame does not
    // refer to call's parameters. A null answer becomes "empty", any other answer its debug text
    // (e.g. "true"). MissingPluginException is caught before the general std::exception handler.
    auto task = [](BinaryMessenger &messenger, QString method, ChannelValue arguments) -> QCoro::Task<QString> {
        const MethodChannel channel(channelName, messenger);
        try {
            const ChannelValue answer = co_await channel.invokeMethod(method, arguments);
            co_return answer.isNull() ? QStringLiteral("empty") : toDebugString(answer);
        } catch (const MissingPluginException &) {
            co_return QStringLiteral("not implemented");
        } catch (const std::exception &error) {
            co_return QString::fromUtf8(error.what());
        }
    }(messenger, method, arguments);
    return test::waitFor(std::move(task));
}

} // namespace

class TestPermissionsChannel : public QObject
{
    Q_OBJECT
private slots:
    // Method names must match exactly: another letter case, a trailing space or an empty name all
    // give "not implemented". Each request answers like its check, and openSettings answers null,
    // shown as "empty".
    void answersEachMethod_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("answer");
        QTest::newRow("checkAccessibility") << "checkAccessibility" << "true";
        QTest::newRow("requestAccessibility") << "requestAccessibility" << "true";
        QTest::newRow("checkMicrophone") << "checkMicrophone" << "false";
        QTest::newRow("requestMicrophone") << "requestMicrophone" << "false";
        QTest::newRow("checkScreenRecording") << "checkScreenRecording" << "true";
        QTest::newRow("requestScreenRecording") << "requestScreenRecording" << "true";
        QTest::newRow("openSettings") << "openSettings" << "empty";
        QTest::newRow("another letter case") << "CheckAccessibility" << "not implemented";
        QTest::newRow("all lower case") << "checkmicrophone" << "not implemented";
        QTest::newRow("trailing space") << "openSettings " << "not implemented";
        QTest::newRow("unknown method") << "openSystemPreferences" << "not implemented";
        QTest::newRow("empty method") << "" << "not implemented";
    }

    void answersEachMethod()
    {
        QFETCH(QString, method);
        QFETCH(QString, answer);
        InProcessBinaryMessenger messenger;
        Host host;
        host.install(messenger);
        // Every row sends the same argument. For openSettings it selects the microphone pane.
        QCOMPARE(call(messenger, method, QStringLiteral("microphone")), answer);
        // Every probe must have run on the application's thread.
        QVERIFY(!host.offUiThread);
    }

    // Nothing prompts here, so every call looks again: a permission granted meanwhile shows.
    void eachCallChecksAgain()
    {
        InProcessBinaryMessenger messenger;
        Host host;
        host.install(messenger);
        // Trace: the check probes once and sees false. With microphone set to true, the request
        // probes and sees true, and the next check does too. That makes three probes for three
        // calls, so no answer is cached.
        QCOMPARE(call(messenger, QStringLiteral("checkMicrophone")), QStringLiteral("false"));
        host.microphone = true;
        QCOMPARE(call(messenger, QStringLiteral("requestMicrophone")), QStringLiteral("true"));
        QCOMPARE(call(messenger, QStringLiteral("checkMicrophone")), QStringLiteral("true"));
        QCOMPARE(host.probes, 3);
    }

    void openSettingsOpensTheMatchingProgram_data()
    {
        // The mixer (pavucontrol --tab=4) comes first for the microphone, then the desktop's sound
        // settings; with neither installed, nothing opens. Function keys and mission control both
        // open keyboard settings. Accessibility, screen and touch bar have no pane. Keys are
        // case-sensitive, and any non-string argument, even a list holding a valid key, opens
        // nothing.
        QTest::addColumn<ChannelValue>("argument");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        const QStringList all{QStringLiteral("pavucontrol"), QStringLiteral("gnome-control-center")};
        QTest::newRow("microphone: the sound mixer's input tab")
            << ChannelValue("microphone") << all << "/usr/bin/pavucontrol" << QStringList{"--tab=4"};
        QTest::newRow("microphone without the mixer: the desktop's sound settings")
            << ChannelValue("microphone") << QStringList{"gnome-control-center"} << "/usr/bin/gnome-control-center"
            << QStringList{"sound"};
        QTest::newRow("microphone with nothing installed") << ChannelValue("microphone") << QStringList{} << ""
                                                           << QStringList{};
        QTest::newRow("function keys: keyboard settings")
            << ChannelValue("functionKeys") << all << "/usr/bin/gnome-control-center" << QStringList{"keyboard"};
        QTest::newRow("mission control: keyboard shortcuts")
            << ChannelValue("missionControl") << all << "/usr/bin/gnome-control-center" << QStringList{"keyboard"};
        QTest::newRow("accessibility has no Linux pane") << ChannelValue("accessibility") << all << "" << QStringList{};
        QTest::newRow("screen has no Linux pane") << ChannelValue("screen") << all << "" << QStringList{};
        QTest::newRow("touch bar has no Linux pane") << ChannelValue("touchBar") << all << "" << QStringList{};
        QTest::newRow("unknown key") << ChannelValue("sound") << all << "" << QStringList{};
        QTest::newRow("key in another case") << ChannelValue("Microphone") << all << "" << QStringList{};
        QTest::newRow("no argument") << ChannelValue() << all << "" << QStringList{};
        QTest::newRow("a number") << ChannelValue(4) << all << "" << QStringList{};
        QTest::newRow("a flag") << ChannelValue(true) << all << "" << QStringList{};
        QTest::newRow("a list holding the key")
            << ChannelValue(ChannelValue::List{ChannelValue("microphone")}) << all << "" << QStringList{};
    }

    void openSettingsOpensTheMatchingProgram()
    {
        QFETCH(ChannelValue, argument);
        QFETCH(QStringList, installed);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        InProcessBinaryMessenger messenger;
        Host host;
        host.installed = installed;
        host.install(messenger);
        // openSettings answers null whether or not something opened, so the outcome is read from
        // host.opened.
        QCOMPARE(call(messenger, QStringLiteral("openSettings"), argument), QStringLiteral("empty"));
        // An empty expected program means no launch at all.
        if (program.isEmpty()) {
            QCOMPARE(host.opened.size(), 0);
        } else {
            QCOMPARE(host.opened.size(), 1);
            QCOMPARE(host.opened.first().program, program);
            QCOMPARE(host.opened.first().arguments, arguments);
        }
    }

    // The macOS addresses stay with their keys, for a macOS back end.
    void keepsTheMacAddresses()
    {
        // settingsPaneFor still returns a pane for a key it does not know, with the general
        // privacy address.
        QCOMPARE(settingsPaneFor(QStringLiteral("screen")).macAddress,
                 QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"));
        QCOMPARE(settingsPaneFor(QStringLiteral("touchBar")).macAddress,
                 QStringLiteral("x-apple.systempreferences:com.apple.Keyboard-Settings.extension?TouchBarSettings"));
        QCOMPARE(settingsPaneFor(QStringLiteral("anything")).macAddress,
                 QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_All"));
        QStringList keys;
        for (const SettingsPane &pane : settingsPanes())
            keys << pane.key;
        // The keys, in this exact order, are the whole list.
        QCOMPARE(keys, (QStringList{"accessibility", "microphone", "screen", "functionKeys", "missionControl", "touchBar"}));
    }

    // The core's client against the host: a refused microphone request opens the sound settings.
    void coreClientAgainstTheHost()
    {
        InProcessBinaryMessenger messenger;
        Host host;
        host.install(messenger);
        // The core's client uses the same in-process messenger, so its calls reach the handlers
        // installed above.
        const PermissionsService service(messenger);
        QCOMPARE(test::waitFor(service.checkAccessibility()), true);
        QCOMPARE(test::waitFor(service.checkScreenRecording()), true);
        // The refused request also has the settings opened. QTRY waits in case the launch comes
        // after the answer, and the default installed list makes the mixer the expected program.
        QCOMPARE(test::waitFor(service.requestMicrophone()), false);
        QTRY_COMPARE(host.opened.size(), 1);
        QCOMPARE(host.opened.first().program, QStringLiteral("/usr/bin/pavucontrol"));
        QVERIFY(!host.offUiThread);
    }
};

QTEST_MAIN(TestPermissionsChannel)
#include "test_permissions_channel.moc"
