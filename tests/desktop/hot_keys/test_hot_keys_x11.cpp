// The eight hot keys on a real X server, pressed with xdotool while the stand-in record system
// has the keyboard: each reaches its action in the main area, Insert Note types the default
// sequence into the record system's fields, Control+Insert pastes the whole note, and on the
// login screen a key does nothing.
#include "coro_wait.h"
#include "default_note_fields.h"
#include "emr_standin.h"
#include "hot_key_fixture.h"
#include "x11_display.h"

#include "desktop/hot_keys/hot_key_observer.h"
#include "desktop/hot_keys/hot_key_registration.h"
#include "desktop/hot_keys/note_text.h"
#include "platform/log/console_log.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;

namespace {

Patient averyRecord()
{
    PatientFields fields;
    fields.id = QStringLiteral("p1");
    fields.firstName = QStringLiteral("Jordan");
    fields.lastName = QStringLiteral("Avery");
    fields.mrn = QStringLiteral("40817263");
    fields.history = QStringLiteral("Chest pain since this morning, worse on exertion.");
    fields.ros = QStringList{QStringLiteral("Negative except as in HPI."), QStringLiteral("No fever.")};
    fields.physicalExam = QStringList{QStringLiteral("Alert and oriented."), QStringLiteral("Lungs clear.")};
    fields.procedures = QStringLiteral("ECG: sinus rhythm.");
    fields.reassessments = QStringLiteral("Pain improved after treatment.");
    fields.assessmentAndPlan = QStringLiteral("Atypical chest pain. Discharge home, follow up in 2 days.");
    return Patient(fields);
}

// Presses a combination as xdotool names it ("F12", "ctrl+F10", "shift+F11") on the
// focused window's display.
bool xdotoolKey(const QString &combination)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), combination}) == 0;
}

} // namespace

class TestHotKeysX11 : public QObject
{
    Q_OBJECT

private slots:
    void theEightKeysDriveTheSessionAndTypeTheNote()
    {
        EmrStandin emr;
        QVERIFY2(emr.start(), qPrintable(emr.errorString()));
        HotKeyWorld world(HotKeyWorld::Input::OnX11, {QStringLiteral("p1")});
        world.records.insert(QStringLiteral("p1"), Stream<Patient>::value(averyRecord()));
        world.monitor->goOnline();
        QWidget shell;
        world.scope->attachTo(&shell);
        auto *observer = new HotKeyObserver(&shell);
        observer->setChild(new QWidget);
        QCoreApplication::processEvents();
        ConsoleLogCapture log;
        QTRY_COMPARE_WITH_TIMEOUT(log.lines().filter(QStringLiteral("Hotkey registered successfully for ")).size(), 8,
                                  int(HotKeyRegistration::registrationDelay.count()) + 5000);

        // On the login screen: the line, that it was ignored, and nothing else.
        QCOMPARE(world.router().state().path, QStringLiteral("/login"));
        QVERIFY(xdotoolKey(QStringLiteral("F12")));
        QVERIFY(xdotoolKey(QStringLiteral("F10")));
        QTRY_COMPARE(log.lines().count(QStringLiteral("Hotkey ignored outside the main area: /login")), 2);
        QVERIFY(log.contains(QStringLiteral("Positive button pressed!")));
        settle();
        QVERIFY(world.pipeline->calls.isEmpty());
        QVERIFY(emr.keys().isEmpty());

        // In the main area, on the patient: the six keys of the AI session.
        world.enterMainArea(QStringLiteral("/p1"));
        QCOMPARE(world.router().state().uri, QStringLiteral("/p1"));
        const QList<std::pair<QString, QString>> sessionKeys{
            {QStringLiteral("F12"), QStringLiteral("positive")},       {QStringLiteral("ctrl+F12"), QStringLiteral("start p1")},
            {QStringLiteral("shift+F12"), QStringLiteral("unassigned")}, {QStringLiteral("F11"), QStringLiteral("negative")},
            {QStringLiteral("ctrl+F11"), QStringLiteral("stop")},      {QStringLiteral("shift+F11"), QStringLiteral("identify")},
        };
        QStringList expectedCalls;
        for (const auto &[combination, call] : sessionKeys) {
            QVERIFY(xdotoolKey(combination));
            expectedCalls << call;
            QTRY_COMPARE(world.pipeline->calls, expectedCalls);
        }
        QCOMPARE(world.snackbars.shown, QStringList{QStringLiteral("Processing cancelled.")});
        QVERIFY(emr.keys().isEmpty());

        // Insert Note: the default sequence into the record system's fields, in Tab order.
        const Patient patient = averyRecord();
        const NoteSections sections = NoteSections::of(patient);
        const QMap<QString, QString> expected = defaultSequenceFields(sections);
        QVERIFY(xdotoolKey(QStringLiteral("F10")));
        QVERIFY(log.contains(QStringLiteral("Note insertion hotkey pressed!")));
        QTRY_COMPARE_WITH_TIMEOUT(world.completed, QStringList{QStringLiteral("p1")}, 30000);
        QVERIFY(emr.waitForText(QStringLiteral("assessmentAndPlan"), sections.assessmentAndPlan));
        for (auto field = expected.cbegin(); field != expected.cend(); ++field)
            QCOMPARE(emr.fieldText(field.key()), field.value());
        QCOMPARE(emr.keys().count(QStringLiteral("hpi:Ctrl+V")), 2);
        QCOMPARE(emr.keys().count(QStringLiteral("hpi:Return")), 1);
        QCOMPARE(world.router().state().uri, QStringLiteral("/0"));

        // Control+Insert on the patient again: the whole note, pasted as one block.
        world.router().go(QStringLiteral("/p1"));
        emr.clearReports();
        QVERIFY(xdotoolKey(QStringLiteral("ctrl+F10")));
        const QString whole = sections.assessmentAndPlan + wholeNoteText(sections);
        QVERIFY2(emr.waitForText(QStringLiteral("assessmentAndPlan"), whole, 10000),
                 qPrintable(emr.fieldText(QStringLiteral("assessmentAndPlan"))));
        QCOMPARE(emr.keys(), QStringList{QStringLiteral("assessmentAndPlan:Ctrl+V")});
        QTRY_COMPARE(world.completed, (QStringList{QStringLiteral("p1"), QStringLiteral("p1")}));
        QCOMPARE(world.router().state().uri, QStringLiteral("/0"));
        QVERIFY(log.contains(QStringLiteral("Paste whole note pressed!")));
    }
};

KELVO_X11_TEST_MAIN(TestHotKeysX11)
#include "test_hot_keys_x11.moc"
