// Typing the note into the record system: the insertion sequence token by token (exact
// clipboard writes, keys and pauses on a manual clock), the whole-note paste, the note text,
// and every refusal: no patient, a record that is no real patient or never arrives, Kelvo's own
// window focused, a failure part-way, a second press while a sequence runs.
#include "coro_wait.h"
#include "hot_key_fixture.h"

#include "desktop/hot_keys/note_insertion.h"
#include "desktop/hot_keys/note_text.h"
#include "desktop/hot_keys/note_typing.h"
#include "platform/log/console_log.h"

#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// The names are here so the test can check that the console never prints them. withProcedures
// switches the procedures section on; without it that section stays empty.
Patient samplePatient(const QString &id, bool withProcedures = false)
{
    PatientFields fields;
    fields.id = id;
    fields.firstName = QStringLiteral("Jordan");
    fields.lastName = QStringLiteral("Avery");
    fields.history = QStringLiteral("Chest pain since this morning.");
    fields.ros = QStringList{QStringLiteral("Negative except as in HPI."), QStringLiteral("No fever.")};
    fields.physicalExam = QStringList{QStringLiteral("Alert and oriented.")};
    if (withProcedures)
        fields.procedures = QStringLiteral("ECG.");
    fields.reassessments = QStringLiteral("Pain improved.");
    fields.assessmentAndPlan = QStringLiteral("Discharge home.");
    return Patient(fields);
}

// The expected clipboard writes for the history and review-of-systems sections. The two
// review-of-systems lines are joined by one line feed.
const QString history = QStringLiteral("clipboard:Chest pain since this morning.");
const QString ros = QStringLiteral("clipboard:Negative except as in HPI.\nNo fever.");
// A pause of 50 or 1000 ms on the manual clock between two recorded steps.
const QString w50 = QStringLiteral("wait 50");
const QString w1000 = QStringLiteral("wait 1000");

// A literal: clipboard, 50 ms, paste, 1 s, Return, 1 s.
QStringList literal(const QString &text)
{
    // A literal takes 2050 ms on the manual clock: 50 + 1000 + 1000.
    return {QStringLiteral("clipboard:") + text, w50, QStringLiteral("paste"), w1000, QStringLiteral("enter"), w1000};
}

// A section: clipboard, 50 ms, paste, 1 s.
QStringList section(const QString &clipboardStep)
{
    // A section takes 1050 ms and, unlike a literal, is not followed by Return.
    return {clipboardStep, w50, QStringLiteral("paste"), w1000};
}

// The snackbar texts shown so far, in the order they appeared.
QStringList messagesOf(const HotKeyWorld &world)
{
    return world.snackbars.shown;
}

} // namespace

class TestNoteInsertion : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QCoreApplication::processEvents(); }

    // Each row gives the stored insertion sequence and the exact steps and pauses it should
    // produce for the sample patient.
    void sequenceTokens_data()
    {
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("text without a blank") << QStringList{"text:Seen and examined."} << literal("Seen and examined.");
        // Only one blank after "text:" is dropped; the next row shows that a second blank is
        // typed.
        QTest::newRow("text with one blank") << QStringList{"text: Seen and examined."} << literal("Seen and examined.");
        QTest::newRow("a second blank is typed") << QStringList{"text:  indented"} << literal(" indented");
        // A literal with no text writes nothing and sends no Return.
        QTest::newRow("empty literals type nothing, no Return") << QStringList{"text:", "text: "} << QStringList{};
        // Tokens match case-sensitively. "text" without a colon and unknown names such as
        // "signature" are skipped without a step.
        QTest::newRow("tokens compare exactly; unknown skipped")
            << QStringList{"History", "TAB", "Enter", "text", "Text: x", "signature"} << QStringList{};
        QTest::newRow("section twice, same text") << QStringList{"history", "history"} << section(history) + section(history);
        // The sample patient has no procedures, yet the section is still pasted, with an empty
        // clipboard write.
        QTest::newRow("empty section still pasted") << QStringList{"procedures"} << section("clipboard:");
        QTest::newRow("ros lines joined by one line feed") << QStringList{"ros"} << section(ros);
        // The singular token "reassessment" pastes the reassessments field.
        QTest::newRow("reassessment token reads reassessments")
            << QStringList{"reassessment", "physicalExam", "assessmentAndPlan"}
            << section("clipboard:Pain improved.") + section("clipboard:Alert and oriented.") + section("clipboard:Discharge home.");
        QTest::newRow("tab and enter wait 50 ms")
            << QStringList{"tab", "enter", "tab"}
            << QStringList{"tab", w50, "enter", w50, "tab", w50};
        // "prelim" types the stored prelim text as a literal. The whole row takes 2050 + 50 + 1050
        // = 3150 ms.
        QTest::newRow("stored prelim token types the prelim text")
            << QStringList{"prelim", "tab", "history"}
            << literal("Prelim: seen in ED.") + QStringList{"tab", w50} + section(history);
    }

    void sequenceTokens()
    {
        QFETCH(QStringList, tokens);
        QFETCH(QStringList, expected);
        HotKeyWorld world;
        world.records.insert(QStringLiteral("p1"), Stream<Patient>::value(samplePatient(QStringLiteral("p1"))));
        // Stores the row's tokens as the insertion order and a fixed prelim text, then opens
        // patient p1.
        world.enterMainArea(QStringLiteral("/p1"), tokens, QStringLiteral("Prelim: seen in ED."));
        QCOMPARE(world.router().state().uri, QStringLiteral("/p1"));
        auto insertion = std::make_shared<NoteInsertion>(*world.scope);
        ConsoleLogCapture log;

        const qint64 start = world.nowMs();
        waitFor(insertion->insertNote(), 60000, &world.clock);
        settle();
        // Only the steps between the start and the end time count, each with the pause before it.
        QCOMPARE(world.input->withWaits(start, world.nowMs()), expected);
        QCOMPARE(world.completed, QStringList{QStringLiteral("p1")});
        // A completed insertion marks p1 completed and sends the router back to "/0".
        QCOMPARE(world.router().state().uri, QStringLiteral("/0"));
        QVERIFY(messagesOf(world).isEmpty());
        // The patient's id stands in for the name on the console.
        QVERIFY(log.contains(QStringLiteral("copying patient name: p1")));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QLatin1String("Avery")), qPrintable(line));
    }

    // A stored empty sequence reads as the default one; the walker itself types nothing for an
    // empty list and takes no time.
    void anEmptySequenceTypesNothing()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        auto input = std::make_shared<InputRecording>();
        // The clipboard and key fakes share one recording, so their steps interleave in the order
        // they happened.
        const NoteKeyboard keyboard{std::make_shared<FakeClipboardWriter>(input), std::make_shared<FakeKeySynthesizer>(input)};
        const QDateTime start = clock.now();
        waitFor(note_typing::typeSequence(keyboard, {}, NoteSections::of(samplePatient(QStringLiteral("p1"))), QStringLiteral("x")),
                60000, &clock);
        QVERIFY(input->steps.isEmpty());
        // An unchanged clock proves that no pause ran.
        QCOMPARE(clock.now(), start);
    }

    void wholeNotePaste()
    {
        HotKeyWorld world;
        world.records.insert(QStringLiteral("p1"), Stream<Patient>::value(samplePatient(QStringLiteral("p1"))));
        world.enterMainArea(QStringLiteral("/p1"));
        auto insertion = std::make_shared<NoteInsertion>(*world.scope);
        const qint64 start = world.nowMs();
        waitFor(insertion->pasteWholeNote(), 60000, &world.clock);
        const QString note = wholeNoteText(NoteSections::of(samplePatient(QStringLiteral("p1"))));
        // The whole note is one clipboard write, 50 ms, then paste, with no 1 s pause and no
        // Return after it.
        QCOMPARE(world.input->withWaits(start, world.nowMs()),
                 (QStringList{QStringLiteral("clipboard:") + note, w50, QStringLiteral("paste")}));
        QCOMPARE(world.completed, QStringList{QStringLiteral("p1")});
        // A whole-note paste also completes the patient and returns the router to "/0".
        QCOMPARE(world.router().state().uri, QStringLiteral("/0"));
    }

    void noteText_data()
    {
        QTest::addColumn<bool>("withProcedures");
        QTest::addColumn<QString>("expected");
        // Every section prints its heading, its text and a blank line. The last section ends with
        // a single line feed.
        QTest::newRow("every section") << true
                                       << QStringLiteral("History:\nChest pain since this morning.\n\n"
                                                         "Review of Systems:\nNegative except as in HPI.\nNo fever.\n\n"
                                                         "Physical Exam:\nAlert and oriented.\n\n"
                                                         "Procedures:\nECG.\n\n"
                                                         "Reassessment:\nPain improved.\n\n"
                                                         "Assessment and Plan:\nDischarge home.\n");
        // An empty section keeps its heading followed by an empty line: "Procedures:\n\n\n".
        QTest::newRow("absent procedures keep the heading") << false
                                                            << QStringLiteral("History:\nChest pain since this morning.\n\n"
                                                                              "Review of Systems:\nNegative except as in HPI.\nNo fever.\n\n"
                                                                              "Physical Exam:\nAlert and oriented.\n\n"
                                                                              "Procedures:\n\n\n"
                                                                              "Reassessment:\nPain improved.\n\n"
                                                                              "Assessment and Plan:\nDischarge home.\n");
    }

    // copyNote puts exactly this text on the clipboard, as one write.
    void noteText()
    {
        QFETCH(bool, withProcedures);
        QFETCH(QString, expected);
        auto input = std::make_shared<InputRecording>();
        auto clipboard = std::make_shared<FakeClipboardWriter>(input);
        waitFor(copyNote(clipboard, samplePatient(QStringLiteral("p1"), withProcedures)));
        // Exactly one step, with no pauses, which toStrings leaves out.
        QCOMPARE(input->toStrings(), QStringList{QStringLiteral("clipboard:") + expected});
        // A patient with only an id gives every heading with empty content.
        Patient bare(PatientFields{.id = QStringLiteral("p2")});
        QCOMPARE(wholeNoteText(NoteSections::of(bare)),
                 QStringLiteral("History:\n\n\nReview of Systems:\n\n\nPhysical Exam:\n\n\nProcedures:\n\n\n"
                                "Reassessment:\n\n\nAssessment and Plan:\n\n"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("location");
        // Selects which stream p1 gets. "never" is not in the test's map, so p1 gets no entry and
        // its record never arrives.
        QTest::addColumn<QString>("record"); // "real", "empty", "placeholder", "unreadable", "never", "error"
        QTest::addColumn<bool>("kelvoFocused");
        QTest::addColumn<bool>("clipboardFails");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<qint64>("waitedMs");

        const QString noPatient = QStringLiteral("No patient selected, cannot copy note");
        const QString noPatientShown = QStringLiteral("No patient selected.");
        // "/0" and "/startAi" carry no patient, so even a real record is refused.
        QTest::newRow("no patient on /0") << "/0" << "real" << false << false << noPatient << noPatientShown << QStringList{} << qint64(0);
        QTest::newRow("no patient on /startAi") << "/startAi" << "real" << false << false << noPatient << noPatientShown << QStringList{} << qint64(0);
        QTest::newRow("missing document") << "/p1" << "empty" << false << false << noPatient << noPatientShown << QStringList{} << qint64(0);
        QTest::newRow("unidentified placeholder") << "/p1" << "placeholder" << false << false << noPatient << noPatientShown << QStringList{} << qint64(0);
        QTest::newRow("unreadable record") << "/p1" << "unreadable" << false << false << noPatient << noPatientShown << QStringList{} << qint64(0);
        // The only refusal that takes time: the 10 s bounded wait for the record.
        QTest::newRow("record never arrives: 10 s")
            << "/p1" << "never" << false << false << QStringLiteral("Patient record did not arrive, cannot copy note")
            << noPatientShown << QStringList{} << qint64(10000);
        QTest::newRow("record read fails")
            << "/p1" << "error" << false << false << QStringLiteral("Note insertion failed: permission denied")
            << QStringLiteral("The note could not be inserted.") << QStringList{} << qint64(0);
        QTest::newRow("Kelvo's window has the focus")
            << "/p1" << "real" << true << false << QStringLiteral("Kelvo has the keyboard focus, cannot insert note")
            << QStringLiteral("Click into the note in your EMR first.") << QStringList{} << qint64(0);
        // With the sequence tab, history, tab, the first tab is typed, 50 ms pass, and then the
        // history clipboard write fails. That gives one typed step and 50 ms waited.
        QTest::newRow("clipboard fails part-way")
            << "/p1" << "real" << false << true << QStringLiteral("Note insertion failed: The clipboard could not be taken")
            << QStringLiteral("The note could not be inserted.") << QStringList{QStringLiteral("tab")} << qint64(50);
    }

    // Nothing typed (or nothing after the failure), the patient left open, the route kept.
    void refusals()
    {
        QFETCH(QString, location);
        QFETCH(QString, record);
        QFETCH(bool, kelvoFocused);
        QFETCH(bool, clipboardFails);
        QFETCH(QString, line);
        QFETCH(QString, message);
        QFETCH(QStringList, typed);
        QFETCH(qint64, waitedMs);

        HotKeyWorld world;
        const QString id = QStringLiteral("p1");
        PatientFields placeholder = samplePatient(id).fields();
        placeholder.isUnidentified = true;
        // One stream for each record kind, with p1 as the id throughout.
        const QHash<QString, Stream<Patient>> records{
            {QStringLiteral("real"), Stream<Patient>::value(samplePatient(id))},
            {QStringLiteral("empty"), Stream<Patient>::value(Patient::empty())},
            {QStringLiteral("placeholder"), Stream<Patient>::value(Patient(placeholder))},
            {QStringLiteral("unreadable"), Stream<Patient>::value(Patient::unreadable(id))},
            {QStringLiteral("error"), Stream<Patient>::error(AsyncError::fromMessage(QStringLiteral("permission denied")))},
        };
        if (records.contains(record))
            world.records.insert(id, records.value(record));
        world.ownWindowFocused = kelvoFocused;
        // Each refusal reaches its point before typing starts, except the clipboard row, where the
        // first write fails.
        world.input->failingClipboardWrites = clipboardFails ? 1 : 0;
        world.enterMainArea(location, QStringList{QStringLiteral("tab"), QStringLiteral("history"), QStringLiteral("tab")});
        auto insertion = std::make_shared<NoteInsertion>(*world.scope);
        ConsoleLogCapture log;

        // Iteration 0 presses Insert Note and iteration 1 presses the whole-note paste. Both must
        // give the same line and message.
        for (int key = 0; key < 2; ++key) {
            // Clearing the recording and messages keeps each iteration's checks to its own press.
            world.input->steps.clear();
            world.input->times.clear();
            world.snackbars.shown.clear();
            // Set again before each press, so the whole-note paste also meets a failing write.
            // That write is its first step, so nothing is typed.
            world.input->failingClipboardWrites = clipboardFails ? 1 : 0;
            const qint64 start = world.nowMs();
            waitFor(key == 0 ? insertion->insertNote() : insertion->pasteWholeNote(), 60000, &world.clock);
            settle();
            const QStringList expectedSteps = key == 0 ? typed : QStringList{};
            QCOMPARE(world.input->toStrings(), expectedSteps);
            QVERIFY2(log.contains(line), qPrintable(log.lines().join('\n')));
            QCOMPARE(messagesOf(world), QStringList{message});
            // Elapsed time is checked only for Insert Note, whose data give the wait.
            if (key == 0)
                QCOMPARE(world.nowMs() - start, waitedMs);
            world.clock.advance(std::chrono::seconds(4)); // the message's time on screen
            settle();
        }
        QVERIFY(world.completed.isEmpty());
        // A refusal leaves the route where it was, with the patient still open.
        QCOMPARE(world.router().state().uri, location);
        QVERIFY(!insertion->isRunning());
    }

    // A second press of either key while a sequence runs is ignored with a line; the first
    // sequence runs to its end alone.
    void aSecondPressWhileTypingIsIgnored()
    {
        HotKeyWorld world;
        world.records.insert(QStringLiteral("p1"), Stream<Patient>::value(samplePatient(QStringLiteral("p1"))));
        world.enterMainArea(QStringLiteral("/p1"), QStringList{QStringLiteral("history"), QStringLiteral("ros")});
        auto insertion = std::make_shared<NoteInsertion>(*world.scope);
        ConsoleLogCapture log;
        const qint64 start = world.nowMs();
        // Kept without awaiting, so the first sequence is still running when the next two presses
        // arrive.
        QCoro::Task<> first = insertion->insertNote();
        QVERIFY(insertion->isRunning());
        // These two presses finish at once without the clock, each printing the ignored line.
        waitFor(insertion->insertNote());
        waitFor(insertion->pasteWholeNote());
        QCOMPARE(log.lines().count(QStringLiteral("Note insertion already running, press ignored")), 2);
        waitFor(std::move(first), 60000, &world.clock);
        // Only the first sequence's steps appear: two sections, 2100 ms.
        QCOMPARE(world.input->withWaits(start, world.nowMs()), section(history) + section(ros));
        QCOMPARE(world.completed, QStringList{QStringLiteral("p1")});
        QVERIFY(!insertion->isRunning());
    }

    // A completion the database refuses is printed and shown; the note is typed and the
    // router is back on /0 all the same, and nothing reaches the restart hook.
    void aRefusedCompletionIsShown()
    {
        HotKeyWorld world;
        // Makes completePatient throw after the note is typed.
        world.completionFails = true;
        world.records.insert(QStringLiteral("p1"), Stream<Patient>::value(samplePatient(QStringLiteral("p1"))));
        world.enterMainArea(QStringLiteral("/p1"), QStringList{QStringLiteral("tab")});
        auto insertion = std::make_shared<NoteInsertion>(*world.scope);
        ConsoleLogCapture log;
        waitFor(insertion->insertNote(), 60000, &world.clock);
        settle();
        QVERIFY(log.contains(QStringLiteral("Failed to complete patient: the database is unreachable")));
        // The failed completion shows its own message and is not reported as an insertion failure.
        QCOMPARE(messagesOf(world), QStringList{QStringLiteral("The patient could not be marked completed.")});
        QCOMPARE(world.router().state().uri, QStringLiteral("/0"));
    }
};

QTEST_MAIN(TestNoteInsertion)
#include "test_note_insertion.moc"
