// The eight global hot keys: registered 3 s after the observer is built, in their order, again
// after every key change; a registration that fails is printed; each press prints its line and
// reaches its action in the main area, and does nothing else on a gate screen.
#include "coro_wait.h"
#include "hot_key_fixture.h"

#include "core/models/hot_key.h"
#include "core/providers/ai_session_state.h"
#include "core/providers/selected_patient_providers.h"
#include "core/providers/hot_key_settings.h"
#include "desktop/hot_keys/hot_key_observer.h"
#include "desktop/hot_keys/hot_key_registration.h"
#include "desktop/hot_keys/real_patient_read.h"
#include "platform/log/console_log.h"

#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;
using namespace std::chrono_literals;

// Registers HotKeyDefinition as a metatype, which QTest::addColumn<HotKeyDefinition> and QFETCH
// need before a data row can carry a key.
Q_DECLARE_METATYPE(kelvo::HotKeyDefinition)

namespace {

// The observer over the hot keys' world, with the key settings in a preference store of its own.
struct ObserverWorld : HotKeyWorld
{
    // Holds five patient ids through patientProvider, so the state reads each record from
    // `records` only at first use; tests can fill `records` after construction and before entering
    // the main area. "late" is never given an entry, so its record never arrives.
    ObserverWorld()
        : HotKeyWorld(Input::InMemory, {QStringLiteral("p1"), QStringLiteral("gone"), QStringLiteral("ph1"),
                                        QStringLiteral("broken"), QStringLiteral("late")})
    {
    }

    // The shell parents the observer, so destroying the shell also destroys the observer. It is a
    // unique_ptr so the destructor can release it before the base world cancels the router
    // subscription and resets the scope.
    std::unique_ptr<QWidget> shell = std::make_unique<QWidget>();
    // Owned by the shell through its Qt parent and null until build(). Deleting it directly, as
    // aFailedRegistrationIsPrinted does, removes it from the shell's children, so the shell does
    // not delete it a second time.
    HotKeyObserver *observer = nullptr;

    ~ObserverWorld() { shell.reset(); }

    // The registration delay counts from here: the first test expects nothing registered at delay
    // minus 1 ms and all eight keys at the delay.
    void build()
    {
        // The scope is attached to the shell before the observer is created under it, so the scope
        // is already in place when the observer appears.
        scope->attachTo(shell.get());
        observer = new HotKeyObserver(shell.get());
        observer->setChild(new QWidget);
        // Runs the events posted by attaching and creating the observer before any test moves the
        // clock.
        QCoreApplication::processEvents();
    }

    void passRegistrationDelay()
    {
        // Moves the manual clock by exactly the delay, then lets the registrations that this
        // triggers finish.
        clock.advance(HotKeyRegistration::registrationDelay);
        settle();
    }

    // Presses each of the eight keys once, then lets what they started run.
    void pressAllEight()
    {
        // F12, F11 and F10 are the default start, end and insert keys, so this walks the same
        // eight combinations as the default registration. Each press must return 1.
        for (const HotKeyDefinition &key : HotKeyObserver::definitions(PhysicalKey::F12, PhysicalKey::F11, PhysicalKey::F10))
            QCOMPARE(hotKeys->press(key), 1);
        settle();
        // Twenty seconds covers the 10 s bounded record wait, so a press that is still waiting for
        // a record has given up before the test checks the results.
        clock.advance(20s);
        settle();
    }
};

// Turns definitions into their printed form, such as "Control+F10", so the registration order can
// be compared with plain string lists.
QStringList texts(const QList<HotKeyDefinition> &definitions)
{
    QStringList all;
    for (const HotKeyDefinition &definition : definitions)
        all << hotKeyDefinitionText(definition);
    return all;
}

} // namespace

class TestHotKeyObserver : public QObject
{
    Q_OBJECT

private slots:
    // Runs the events that the finished test's world left queued, so they cannot spill into the
    // next test.
    void cleanup() { QCoreApplication::processEvents(); }

    // Each row gives the start-key setting, where a null string leaves it untouched. It also gives
    // the expected registration order: the insert pair first, then start, Control+start and
    // Shift+start, then the same three for end.
    void registersTheEightKeysThreeSecondsAfterTheBuild_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("defaults") << QString()
                                  << QStringList{"Control+F10", "F10", "F12", "Control+F12", "Shift+F12", "F11", "Control+F11", "Shift+F11"};
        // "+" makes the start key Numpad Add, and all three start combinations follow it, while
        // insert and end keep F10 and F11.
        QTest::newRow("keypad add") << QStringLiteral("+")
                                    << QStringList{"Control+F10", "F10", "Numpad Add", "Control+Numpad Add", "Shift+Numpad Add",
                                                   "F11", "Control+F11", "Shift+F11"};
        // An unlisted name such as "f5" leaves the start key as F12, so the expected list matches
        // the defaults row.
        QTest::newRow("a name outside the list is F12") << QStringLiteral("f5")
                                                        << QStringList{"Control+F10", "F10", "F12", "Control+F12", "Shift+F12",
                                                                       "F11", "Control+F11", "Shift+F11"};
    }

    void registersTheEightKeysThreeSecondsAfterTheBuild()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, expected);
        ObserverWorld world;
        if (!start.isNull())
            world.scope->notifier(startKeyProvider).set(start);
        ConsoleLogCapture log;
        world.build();
        // One millisecond short of the delay; the next step's extra 1 ms reaches it exactly, which
        // tests the boundary from both sides.
        world.clock.advance(HotKeyRegistration::registrationDelay - 1ms);
        settle();
        QVERIFY(world.hotKeys->registered().isEmpty());
        world.clock.advance(1ms);
        settle();
        QCOMPARE(texts(world.hotKeys->registered()), expected);
        // Expects eight "Registering hotkey" lines, one for each combination. It also expects a
        // success line for the first key in the order.
        QCOMPARE(log.lines().count(QStringLiteral("Registering hotkey")), 8);
        QVERIFY(log.contains(QStringLiteral("Hotkey registered successfully for ") + expected.first()));
    }

    // One key change releases all eight at once and registers them again 3 s later.
    void aKeyChangeRegistersAllEightAgain()
    {
        ObserverWorld world;
        world.build();
        world.passRegistrationDelay();
        // registerCalls keeps counting across re-registrations: 8 after the first round, 16 after
        // the second.
        QCOMPARE(world.hotKeys->registerCalls(), 8);
        ConsoleLogCapture log;
        // Changing only the insert key to F9 is enough to release all eight. Only the two insert
        // combinations change when they come back.
        world.scope->notifier(insertKeyProvider).set(QStringLiteral("F9"));
        QCoreApplication::processEvents();
        settle();
        QVERIFY(world.hotKeys->registered().isEmpty());
        // Expects one dispose line for the old insert combination and eight dispose lines in
        // total.
        QCOMPARE(log.lines().count(QStringLiteral("Disposing hotkey for Control+F10")), 1);
        QCOMPARE(log.lines().filter(QStringLiteral("Disposing hotkey for ")).size(), 8);
        world.passRegistrationDelay();
        QCOMPARE(world.hotKeys->registerCalls(), 16);
        QCOMPARE(texts(world.hotKeys->registered()),
                 (QStringList{"Control+F9", "F9", "F12", "Control+F12", "Shift+F12", "F11", "Control+F11", "Shift+F11"}));
    }

    // A combination another application holds is printed and stays inactive; the others work.
    // A registration still being made when the observer goes is released at once.
    void aFailedRegistrationIsPrinted()
    {
        ObserverWorld world;
        // Marks Control+F11 as held elsewhere. The second field is Control and the third is Shift,
        // as the data rows' names show.
        world.hotKeys->taken = {HotKeyDefinition{PhysicalKey::F11, true, false}};
        ConsoleLogCapture log;
        world.build();
        world.passRegistrationDelay();
        QVERIFY(log.contains(QStringLiteral("Error registering hotkey: Control+F11 is already in use by another application")));
        // Seven of eight: only the taken combination is missing.
        QCOMPARE(world.hotKeys->registered().size(), 7);
        // Destroying the observer on its own is enough to release every registration, even before
        // the world is torn down.
        delete world.observer;
        QVERIFY(world.hotKeys->registered().isEmpty());
    }

    void eachKeyReachesItsActionInTheMainArea_data()
    {
        QTest::addColumn<HotKeyDefinition>("key");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("messages");
        // The default start and end keys. F10, the default insert key, is written out in its rows.
        const PhysicalKey start = PhysicalKey::F12, end = PhysicalKey::F11;
        QTest::newRow("Start") << HotKeyDefinition{start} << "/0" << "Positive button pressed!" << QStringList{"positive"} << QStringList{};
        QTest::newRow("Control+Start on a patient") << HotKeyDefinition{start, true} << "/p1" << "Start AI on current patient pressed!"
                                                    << QStringList{"start p1"} << QStringList{};
        // "/0" is the main area with no patient, so Control+Start refuses and shows "No patient
        // selected." instead of calling the pipeline.
        QTest::newRow("Control+Start without a patient") << HotKeyDefinition{start, true} << "/0" << "No patient selected, cannot start AI"
                                                         << QStringList{} << QStringList{"No patient selected."};
        // The "gone" record is Patient::empty() and "ph1" is an unidentified placeholder; both are
        // treated as no patient.
        QTest::newRow("Control+Start on a missing patient")
            << HotKeyDefinition{start, true} << "/gone" << "No patient selected, cannot start AI" << QStringList{}
            << QStringList{"No patient selected."};
        QTest::newRow("Control+Start on a placeholder")
            << HotKeyDefinition{start, true} << "/ph1" << "No patient selected, cannot start AI" << QStringList{}
            << QStringList{"No patient selected."};
        // "late" has no entry in `records`, so only the bounded wait ends the press. The shown
        // message is still the no-patient one.
        QTest::newRow("Control+Start on a record that never comes")
            << HotKeyDefinition{start, true} << "/late" << "Patient record did not arrive, cannot start AI" << QStringList{}
            << QStringList{"No patient selected."};
        QTest::newRow("Control+Start on an unreadable record")
            << HotKeyDefinition{start, true} << "/broken" << "Patient record could not be read, cannot start AI: permission denied"
            << QStringList{} << QStringList{"No patient selected."};
        QTest::newRow("Shift+Start") << HotKeyDefinition{start, false, true} << "/0" << "Start unassigned AI recording pressed!"
                                     << QStringList{"unassigned"} << QStringList{};
        QTest::newRow("End") << HotKeyDefinition{end} << "/p1" << "Negative button pressed!" << QStringList{"negative"} << QStringList{};
        // Stopping also shows "Processing cancelled." as a message, besides calling "stop".
        QTest::newRow("Control+End") << HotKeyDefinition{end, true} << "/0" << "Stop AI pressed!" << QStringList{"stop"}
                                     << QStringList{"Processing cancelled."};
        QTest::newRow("Shift+End") << HotKeyDefinition{end, false, true} << "/startAi" << "Identify patient only hotkey pressed!"
                                   << QStringList{"identify"} << QStringList{};
        // Without a patient both insert keys are refused before anything is typed, so the pipeline
        // gets no call.
        QTest::newRow("Insert without a patient") << HotKeyDefinition{PhysicalKey::F10} << "/0" << "No patient selected, cannot copy note"
                                                  << QStringList{} << QStringList{"No patient selected."};
        QTest::newRow("Control+Insert without a patient") << HotKeyDefinition{PhysicalKey::F10, true} << "/0"
                                                          << "No patient selected, cannot copy note" << QStringList{}
                                                          << QStringList{"No patient selected."};
    }

    void eachKeyReachesItsActionInTheMainArea()
    {
        QFETCH(HotKeyDefinition, key);
        QFETCH(QString, location);
        QFETCH(QString, line);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, messages);
        ObserverWorld world;
        // The records are inserted before enterMainArea and build, so they are present when the
        // held patient state first reads them.
        world.records.insert(QStringLiteral("p1"), Stream<Patient>::value(Patient(PatientFields{.id = QStringLiteral("p1")})));
        world.records.insert(QStringLiteral("gone"), Stream<Patient>::value(Patient::empty()));
        world.records.insert(QStringLiteral("ph1"), Stream<Patient>::value(Patient(
                                                        PatientFields{.id = QStringLiteral("ph1"), .isUnidentified = true})));
        world.records.insert(QStringLiteral("broken"),
                             Stream<Patient>::error(AsyncError::fromMessage(QStringLiteral("permission denied"))));
        world.enterMainArea(location);
        world.build();
        world.passRegistrationDelay();
        ConsoleLogCapture log;
        QCOMPARE(world.hotKeys->press(key), 1);
        settle();
        // A record that never comes is given up after the bounded wait.
        world.clock.advance(patientRecordWait);
        settle();
        // On failure, prints every captured console line so the missing line can be compared with
        // what was printed.
        QVERIFY2(log.contains(line), qPrintable(log.lines().join('\n')));
        QCOMPARE(world.pipeline->calls, calls);
        QCOMPARE(world.snackbars.shown, messages);
    }

    // Control+Start takes the record that the state already holds for the route (the patient
    // view watches it): at once, without listening to the server again; a record that has not
    // arrived yet is waited for.
    void controlStartTakesTheHeldRecord_data()
    {
        QTest::addColumn<bool>("arrivedBefore");
        QTest::newRow("held before the press") << true;
        QTest::newRow("arriving after the press") << false;
    }

    void controlStartTakesTheHeldRecord()
    {
        QFETCH(bool, arrivedBefore);
        ObserverWorld world;
        int listens = 0;
        std::optional<StreamSink<Patient>> server;
        // A stream that counts how often it is listened to and keeps the sink, so the test decides
        // when the record arrives. The empty function it returns means nothing runs on cancel.
        world.records.insert(QStringLiteral("p1"), Stream<Patient>([&](StreamSink<Patient> sink) -> std::function<void()> {
                                 ++listens;
                                 server = sink;
                                 return {};
                             }));
        world.enterMainArea(QStringLiteral("/p1"));
        world.build();
        world.passRegistrationDelay();
        // The patient view on the route watches the record.
        const Subscription view = world.scope->listen(patientProvider(QStringLiteral("p1")), [](const AsyncValue<Patient> &) {});
        QCOMPARE(listens, 1);
        const Patient record(PatientFields{.id = QStringLiteral("p1")});
        if (arrivedBefore)
            server->add(record);
        ConsoleLogCapture log;
        QCOMPARE(world.hotKeys->press(HotKeyDefinition{PhysicalKey::F12, true}), 1);
        settle();
        if (!arrivedBefore) {
            QVERIFY(world.pipeline->calls.isEmpty());
            // Half of the bounded wait: the press is still waiting, so nothing has been started
            // yet.
            world.clock.advance(patientRecordWait / 2);
            settle();
            QVERIFY(world.pipeline->calls.isEmpty());
            server->add(record);
            settle();
        }
        QCOMPARE(world.pipeline->calls, QStringList{QStringLiteral("start p1")});
        // Still one listen after the press, so the key used the record the state already held and
        // did not subscribe again.
        QCOMPARE(listens, 1);
        QVERIFY(world.snackbars.shown.isEmpty());
    }

    // When the connection drops during a session the route leaves the main area: End and
    // Control+End still stop it there, while the other keys stay refused; with no session under
    // way the stops are refused too.
    void theStopsActOnAGateScreenWhileASessionIsUnderWay_data()
    {
        QTest::addColumn<QString>("underWay");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("messages");
        // When a session is under way, exactly the End and Control+End calls get through; the
        // second call also shows the cancel message.
        const QStringList stops{QStringLiteral("negative"), QStringLiteral("stop")};
        const QStringList cancelled{QStringLiteral("Processing cancelled.")};
        QTest::newRow("recording") << "recording" << stops << cancelled;
        QTest::newRow("starting") << "pending" << stops << cancelled;
        QTest::newRow("on a patient, the recorder failed") << "patient" << stops << cancelled;
        QTest::newRow("nothing") << "nothing" << QStringList{} << QStringList{};
    }

    void theStopsActOnAGateScreenWhileASessionIsUnderWay()
    {
        QFETCH(QString, underWay);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, messages);
        ObserverWorld world;
        world.records.insert(QStringLiteral("p1"), Stream<Patient>::value(Patient(PatientFields{.id = QStringLiteral("p1")})));
        world.enterMainArea(QStringLiteral("/p1"));
        world.build();
        world.passRegistrationDelay();
        // A session counts as under way when the recording flag is set, when the pending flag is
        // set, or when an AI patient id is selected; the last covers a failed recorder.
        if (underWay == QLatin1String("recording"))
            world.scope->notifier(aiIsRecordingProvider).set(true);
        else if (underWay == QLatin1String("pending"))
            world.scope->notifier(aiIsPendingProvider).set(true);
        else if (underWay == QLatin1String("patient"))
            world.scope->notifier(aISelectedPatientIdProvider).setState(QStringLiteral("p1"));
        world.monitor->goOffline();
        settle();
        // The dropped connection has moved the route to the gate screen before any key is pressed.
        QCOMPARE(world.router().state().path, QStringLiteral("/no-internet"));
        ConsoleLogCapture log;
        world.pressAllEight();
        // Ignored presses are the eight minus the ones that acted. With two stops this gives 6;
        // with nothing under way all 8 are ignored.
        QCOMPARE(log.lines().count(QStringLiteral("Hotkey ignored outside the main area: /no-internet")), 8 - calls.size());
        // The stop lines are printed in every row, including "nothing", so each press prints its
        // line before the gate decides.
        QVERIFY(log.contains(QStringLiteral("Negative button pressed!")));
        QVERIFY(log.contains(QStringLiteral("Stop AI pressed!")));
        QCOMPARE(world.pipeline->calls, calls);
        QCOMPARE(world.snackbars.shown, messages);
        // No recorded steps means neither insert key typed anything on the gate screen.
        QVERIFY(world.input->steps.isEmpty());
    }

    // On every gate screen each of the eight keys prints its line and that it was ignored, and
    // nothing else happens: no recording, no typing, no message.
    void onAGateScreenTheKeysDoNothing_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("expectedPath");
        QTest::newRow("signed out: login") << false << "/login";
        // A signed-in profile that is not approved is routed to pending approval.
        QTest::newRow("not approved: pending approval") << true << "/pending-approval";
    }

    void onAGateScreenTheKeysDoNothing()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, expectedPath);
        ObserverWorld world;
        world.monitor->goOnline();
        if (signedIn) {
            world.scope->notifier(fakeSignedInUserProvider).set(physician());
            world.scope->notifier(fakeProfileProvider).set(profile(false, true));
        }
        // Asking for a patient route is redirected to the gate screen that the row expects.
        world.router().go(QStringLiteral("/p1"));
        QCOMPARE(world.router().state().path, expectedPath);
        // The real record is inserted only after routing, so a key that got through would find a
        // patient. Empty results therefore come from the gate alone.
        world.records.insert(QStringLiteral("p1"), Stream<Patient>::value(Patient(PatientFields{.id = QStringLiteral("p1")})));
        world.build();
        world.passRegistrationDelay();
        ConsoleLogCapture log;
        world.pressAllEight();
        // All eight keys are ignored, including the two insert keys.
        QCOMPARE(log.lines().count(QStringLiteral("Hotkey ignored outside the main area: ") + expectedPath), 8);
        QVERIFY(world.pipeline->calls.isEmpty());
        QVERIFY(world.input->steps.isEmpty());
        QVERIFY(world.snackbars.shown.isEmpty());
        // No patient was completed, so no note insertion ran to its end.
        QVERIFY(world.completed.isEmpty());
    }
};

QTEST_MAIN(TestHotKeyObserver)
#include "test_hot_key_observer.moc"
