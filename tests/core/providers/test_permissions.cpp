// The permissions client and state, talking to a stand-in host over the in-process messenger.

#include "coro_wait.h"
#include "fake_permissions_host.h"
#include "core/providers/permissions_provider.h"
#include "platform/channel/channel_exceptions.h"
#include "platform/channel/in_process_binary_messenger.h"
#include "platform/log/console_log.h"

#include <QGuiApplication>
#include <QtTest>

using namespace kelvo;

namespace {

using FakeHost = test::FakePermissionsHost;

// What a task threw, or none.
template<typename T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    // Drives the task to its end; a throw from the task comes out here.
    try {
        test::waitFor(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    // A null pointer means the task finished without throwing.
    return {};
}

template<typename E>
bool isA(const std::exception_ptr &failure)
{
    try {
        // A null failure skips the rethrow and returns false.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const E &) {
        return true;
    } catch (...) {
    }
    return false;
}

// The order in which the state queries the host.
const QStringList allChecks{"checkAccessibility", "checkMicrophone", "checkScreenRecording"};

// Only a move from another state into active counts as a resume, hence inactive first.
void becomeActive()
{
    // The cast relies on QTEST_MAIN making a QGuiApplication.
    auto *application = static_cast<QGuiApplication *>(QCoreApplication::instance());
    emit application->applicationStateChanged(Qt::ApplicationInactive);
    emit application->applicationStateChanged(Qt::ApplicationActive);
}

} // namespace

class TestPermissions : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh messenger and host per test keep recorded calls and answers from carrying over.
        m_messenger = std::make_unique<InProcessBinaryMessenger>();
        BinaryMessenger::setInstance(m_messenger.get());
        m_host = std::make_unique<FakeHost>(*m_messenger);
    }
    void cleanup()
    {
        // Torn down in reverse of init, since the host was built on the messenger.
        m_host.reset();
        BinaryMessenger::setInstance(nullptr);
        m_messenger.reset();
    }

    void requests_data();
    void requests();
    void answerMustBeAFlag();
    void stateFollowsTheHost();
    void requestThenRefresh();
    void failures();
    void listenerGoesWithTheState();

private:
    std::unique_ptr<InProcessBinaryMessenger> m_messenger;
    std::unique_ptr<FakeHost> m_host;
};

void TestPermissions::requests_data()
{
    QTest::addColumn<QString>("permission");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("calls");

    // A refusal is followed by opening the matching settings pane; a grant adds no call.
    QTest::newRow("microphone refused")
        << "Microphone" << false << QStringList{"requesting microphone", "mic request result: false"}
        << QStringList{"requestMicrophone", "openSettings(microphone)"};
    QTest::newRow("microphone granted") << "Microphone" << true
                                        << QStringList{"requesting microphone", "mic request result: true"}
                                        << QStringList{"requestMicrophone"};
    QTest::newRow("accessibility refused")
        << "Accessibility" << false
        << QStringList{"requesting accessibility", "accessibility request result: false"}
        << QStringList{"requestAccessibility", "openSettings(accessibility)"};
    QTest::newRow("screen recording refused")
        << "ScreenRecording" << false
        << QStringList{"requesting screen recording", "screen recording request result: false"}
        << QStringList{"requestScreenRecording", "openSettings(screen)"};
    QTest::newRow("screen recording granted")
        << "ScreenRecording" << true
        << QStringList{"requesting screen recording", "screen recording request result: true"}
        << QStringList{"requestScreenRecording"};
}

// A request prints its lines and answers; a refusal also opens the matching settings pane.
void TestPermissions::requests()
{
    QFETCH(QString, permission);
    QFETCH(bool, granted);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, calls);

    // Answers are keyed by host method name.
    m_host->answers[QStringLiteral("request") + permission] = granted;
    const PermissionsService service;
    ConsoleLogCapture console;
    // Any name other than the two tested goes to screen recording.
    QCoro::Task<bool> task = permission == QLatin1String("Microphone") ? service.requestMicrophone()
        : permission == QLatin1String("Accessibility")                  ? service.requestAccessibility()
                                                                        : service.requestScreenRecording();
    QCOMPARE(QCoro::waitFor(std::move(task)), granted);
    QCOMPARE(console.lines(), lines);
    QCOMPARE(m_host->calls, calls);
}

void TestPermissions::answerMustBeAFlag()
{
    const PermissionsService service;
    ConsoleLogCapture console;
    // A null value and a string are both rejected as non-flag answers.
    m_host->answers[QStringLiteral("checkMicrophone")] = ChannelValue();
    m_host->answers[QStringLiteral("requestMicrophone")] = QStringLiteral("yes");
    QVERIFY(isA<PermissionAnswerError>(failureOf(service.checkMicrophone())));
    QVERIFY(isA<PermissionAnswerError>(failureOf(service.requestMicrophone())));
    // The request result is logged before it is checked, so the bad "yes" still prints.
    QCOMPARE(console.lines(), (QStringList{"checking microphone", "requesting microphone",
                                           "mic request result: yes"}));
    QCOMPARE(m_host->calls, (QStringList{"checkMicrophone", "requestMicrophone"})); // no pane for a bad answer
}

// Loading, then the three answers; read again when the application becomes active again.
void TestPermissions::stateFollowsTheHost()
{
    Scope root;
    QList<AsyncValue<AppPermissions>> seen;
    const Subscription subscription =
        root.listen(permissionsProvider, [&](const AsyncValue<AppPermissions> &value) { seen << value; }, true);
    QCOMPARE(seen.size(), 1);
    QVERIFY(seen[0].isLoading() && !seen[0].hasValue());

    // The three checks finish asynchronously; the host's default answers give this value.
    QTRY_COMPARE(seen.size(), 2);
    QCOMPARE(seen[1], AsyncValue<AppPermissions>::data({true, false, true}));
    QCOMPARE(m_host->calls, allChecks);

    m_host->answers[QStringLiteral("checkMicrophone")] = true;
    becomeActive();
    // With the in-process messenger, the re-read completes within the emitted signal.
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[2], AsyncValue<AppPermissions>::data({true, true, true}));
    QCOMPARE(m_host->calls, allChecks + allChecks);

    // Staying active is no resume.
    emit static_cast<QGuiApplication *>(QCoreApplication::instance())->applicationStateChanged(Qt::ApplicationActive);
    // Two rounds of three checks; the extra active signal adds none.
    QCOMPARE(m_host->calls.size(), 6);
}

// A refused microphone request opens the pane, then the state is read again.
void TestPermissions::requestThenRefresh()
{
    Scope root;
    // Listening keeps the state alive so refresh and request have a holder to act on.
    const Subscription subscription = root.listen(permissionsProvider, [](const AsyncValue<AppPermissions> &) {});
    QTRY_VERIFY(root.read(permissionsProvider).hasValue());
    m_host->calls.clear();
    ConsoleLogCapture console;

    QCoro::waitFor(root.notifier(permissionsProvider).requestMicrophone());
    // A refused request opens the pane, then runs all three checks again.
    QCOMPARE(m_host->calls, (QStringList{"requestMicrophone", "openSettings(microphone)"} + allChecks));
    QVERIFY(console.contains(QStringLiteral("mic request result: false")));
    QCOMPARE(root.read(permissionsProvider).value(), (AppPermissions{true, false, true}));

    // Opening a pane from the screen does not read the state again.
    m_host->calls.clear();
    QCoro::waitFor(root.notifier(permissionsProvider).openScreenRecordingSettings());
    QCOMPARE(m_host->calls, QStringList{"openSettings(screen)"});
}

void TestPermissions::failures()
{
    // Refusing makes the host fail this call.
    m_host->refusing << QStringLiteral("checkMicrophone");
    Scope root;
    const Subscription subscription = root.listen(permissionsProvider, [](const AsyncValue<AppPermissions> &) {});
    QTRY_VERIFY(root.read(permissionsProvider).hasError());
    QVERIFY(!root.read(permissionsProvider).hasValue());
    // Checks run in order and stop at the first failure, so screen recording is never queried.
    QCOMPARE(m_host->calls, (QStringList{"checkAccessibility", "checkMicrophone"})); // stops at the failing check

    m_host->refusing.clear();
    QCoro::waitFor(root.notifier(permissionsProvider).refresh());
    QCOMPARE(root.read(permissionsProvider), AsyncValue<AppPermissions>::data({true, false, true}));

    // A failed re-read shows the error and keeps the last permissions.
    m_host->answers.remove(QStringLiteral("checkScreenRecording"));
    QCoro::waitFor(root.notifier(permissionsProvider).refresh());
    QVERIFY(root.read(permissionsProvider).hasError());
    QCOMPARE(root.read(permissionsProvider).value(), (AppPermissions{true, false, true}));

    // A failing request reaches the caller and skips the refresh.
    m_host->calls.clear();
    m_host->refusing << QStringLiteral("requestAccessibility");
    // The request's failure reaches the caller directly.
    QVERIFY(isA<PlatformException>(failureOf(root.notifier(permissionsProvider).requestAccessibility())));
    QCOMPARE(m_host->calls, QStringList{"requestAccessibility"});
}

// Nobody watches the state any more: it goes, with its listener; the next watcher reads anew.
void TestPermissions::listenerGoesWithTheState()
{
    Scope root;
    {
        const Subscription subscription =
            root.listen(permissionsProvider, [](const AsyncValue<AppPermissions> &) {});
        QTRY_VERIFY(root.read(permissionsProvider).hasValue());
    }
    // Disposal of the unobserved state happens once events are processed.
    QCoreApplication::processEvents();
    QVERIFY(!root.contains(permissionsProvider));
    m_host->calls.clear();
    becomeActive();
    // No checks run, so the resume listener went with the state.
    QVERIFY(m_host->calls.isEmpty());
}

QTEST_MAIN(TestPermissions)
#include "test_permissions.moc"
