// The unassigned-task resolver: the "no longer awaiting" page, the patient search, the
// validation of typed names, the busy flag (Return in the MRN field while an action runs), the
// confirmation dialogs, leaving from the compact panel and from the full window, and a cancel
// that fails.

#include "task_fixture.h"

#include "desktop/features/tasks/confirm_dialog.h"
#include "desktop/features/tasks/unassigned_task_screen.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"
#include "platform/log/console_log.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;
using namespace std::chrono_literals;

namespace {

// Placeholder id every waiting task carries; failedCancelStays expects exactly this id among the
// discarded ones.
const QString kPlaceholder = QStringLiteral("placeholder-1");

// The default id matches the Resolver's default, so a plain Resolver shows a task that is listed
// and waiting.
AITask waiting(const QString &id = QStringLiteral("t1"))
{
    return task(id, TaskStatus::awaitingPatient, QStringLiteral("Unidentified patient"), kPlaceholder);
}

// The fixture with the resolver of one task shown, the route on it.
struct Resolver : TaskFixture
{
    // The listed task is always waiting() with id t1, whatever taskId is, so a Resolver opened on
    // another id finds no task to resolve.
    explicit Resolver(bool fromMini = false, const QString &taskId = QStringLiteral("t1"))
    {
        setTasks({waiting()});
        // Three patients: one with an MRN, one marked completed (true), and one without an MRN.
        scope->notifier(fakePatientsProvider)
            .set({patient(QStringLiteral("a"), QStringLiteral("Anna"), QStringLiteral("Smith"), QStringLiteral("123")),
                  patient(QStringLiteral("b"), QStringLiteral("Bob"), QStringLiteral("Smith"), QStringLiteral("456"), true),
                  patient(QStringLiteral("c"), QStringLiteral("Carl"), QStringLiteral("Jones"), std::nullopt)});
        // The route is set before the screen is built, so location() starts at
        // /resolveTask/<id>?fromMini=<flag> and the tests can check it has not moved.
        scope->read(goRouterProvider)->go(QStringLiteral("/resolveTask/") + taskId + QStringLiteral("?fromMini=")
                                          + (fromMini ? QStringLiteral("true") : QStringLiteral("false")));
        scope->attachTo(&page);
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new UnassignedTaskScreen(taskId, fromMini, &page);
        layout->addWidget(screen);
        page.resize(800, 600);
        page.show();
        settle();
        // Calls made while the screen opens are cleared, so later checks see only what the action
        // under test did to the window.
        window->calls.clear();
    }

    // Names of the offered patients in the order the screen lists them.
    QStringList choices() const
    {
        QStringList names;
        for (PatientChoice *choice : screen->patientChoices())
            names << choice->patient().name();
        return names;
    }

    // Looks among all top-level widgets for a visible ConfirmDialog and returns the first one
    // found, or null when none is open, which the tests use to check a dialog closed.
    static ConfirmDialog *dialog()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *confirm = qobject_cast<ConfirmDialog *>(widget); confirm && confirm->isVisible())
                return confirm;
        }
        return nullptr;
    }

    // The page is the parent of the screen, so the screen is destroyed with the fixture.
    QWidget page;
    UnassignedTaskScreen *screen = nullptr;
};

} // namespace

class TestUnassignedTaskScreen : public QObject
{
    Q_OBJECT

private slots:
    void noLongerAwaiting_data()
    {
        QTest::addColumn<QString>("taskId");
        QTest::addColumn<TaskStatus>("status");
        QTest::addColumn<bool>("fromMini");
        // An id no task has, an empty id, and the listed t1 turned pending or completed; the last
        // row also opens from the panel.
        QTest::newRow("unknown id") << "t9" << TaskStatus::awaitingPatient << false;
        QTest::newRow("empty id") << "" << TaskStatus::awaitingPatient << true;
        QTest::newRow("pending") << "t1" << TaskStatus::pending << false;
        QTest::newRow("completed, from the panel") << "t1" << TaskStatus::completed << true;
    }

    // A task that no listed task bears, or that no longer waits, gets the page with "Back",
    // which goes to /0 (and blurs the window when the physician came from the panel).
    void noLongerAwaiting()
    {
        QFETCH(QString, taskId);
        QFETCH(TaskStatus, status);
        QFETCH(bool, fromMini);

        // The Resolver lists t1 as waiting; setTasks then swaps it for a t1 of the row's status,
        // so unknown ids never match and t1 stops waiting.
        Resolver r(fromMini, taskId);
        AITaskFields fields = waiting().fields();
        fields.status = status;
        r.setTasks({AITask(fields)});
        QVERIFY(r.screen->showsNoLongerAwaiting());
        QCOMPARE(r.screen->findChild<PlainLabel *>(QStringLiteral("noLongerAwaiting"))->text(),
                 QStringLiteral("This task is no longer awaiting a patient."));
        QVERIFY(r.screen->goneBackButton()->isVisible());
        QTest::mouseClick(r.screen->goneBackButton(), Qt::LeftButton);
        settle();
        QCOMPARE(r.location(), QStringLiteral("/0"));
        // The window is blurred only in the rows that came from the panel.
        QCOMPARE(r.window->calls.contains(QStringLiteral("blur")), fromMini);
    }

    // The page follows the task: resolved by another hand while shown, it turns into the
    // "no longer awaiting" page.
    void followsTheTask()
    {
        Resolver r;
        QVERIFY(!r.screen->showsNoLongerAwaiting());
        QCOMPARE(r.screen->tabs()->count(), 2);
        QCOMPARE(r.screen->tabs()->tabText(0), QStringLiteral("Enter demographics"));
        QCOMPARE(r.screen->tabs()->tabText(1), QStringLiteral("Existing patient"));
        // The label must equal the static formatter applied to the task's creation time, so the
        // two cannot drift apart.
        QCOMPARE(r.screen->recordedLabel()->text(), UnassignedTaskScreen::recordedText(waiting().createdAt()));
        // The status is changed through the ports rather than on the screen; settle lets the
        // change reach it.
        r.ports->setStatus(QStringLiteral("t1"), TaskStatus::pending);
        settle();
        QVERIFY(r.screen->showsNoLongerAwaiting());
    }

    // "MMM d, h:mm a", local time.
    void recordedStamp()
    {
        // Hour 13 shows as 1:05 PM, and hour 0 shows as 12:40 AM, not 0:40.
        const LocalDateTime afternoon = LocalDateTime::fromQDateTime(QDateTime(QDate(2026, 12, 15), QTime(13, 5)));
        QCOMPARE(UnassignedTaskScreen::recordedText(afternoon), QStringLiteral("Recorded Dec 15, 1:05 PM"));
        const LocalDateTime morning = LocalDateTime::fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(0, 40)));
        QCOMPARE(UnassignedTaskScreen::recordedText(morning), QStringLiteral("Recorded Mar 2, 12:40 AM"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        // An uppercase query matches case-insensitively; a padded query is trimmed before
        // matching; an empty one lists every patient not completed; a query matching only the
        // completed patient leaves the list empty with its message.
        QTest::newRow("SMI") << "SMI" << QStringList{"Smith, Anna"} << "";
        QTest::newRow("padded") << "  jon " << QStringList{"Jones, Carl"} << "";
        QTest::newRow("empty") << "" << QStringList{"Smith, Anna", "Jones, Carl"} << "";
        QTest::newRow("bob, completed") << "bob" << QStringList{} << "No matching patients.";
    }

    // Completed patients are never offered; the search keeps the list's order.
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        QFETCH(QString, text);

        Resolver r;
        r.screen->tabs()->setCurrentIndex(1);
        QTest::keyClicks(r.screen->searchField(), query);
        settle();
        QCOMPARE(r.choices(), names);
        QCOMPARE(r.screen->patientListText(), text);
        // A patient with an MRN has two labels, the name and the MRN line.
        if (!names.isEmpty() && names.first() == QLatin1String("Smith, Anna")) {
            const auto labels = r.screen->patientChoices().first()->findChildren<PlainLabel *>();
            QCOMPARE(labels.size(), 2);
            QCOMPARE(labels[1]->text(), QStringLiteral("MRN: 123"));
        }
        // The patient without an MRN has only the name label, so its row is the last one.
        if (names.contains(QStringLiteral("Jones, Carl")))
            QCOMPARE(r.screen->patientChoices().last()->findChildren<PlainLabel *>().size(), 1);
    }

    // Loading shows a spinner, a failed list says so.
    void patientListStates()
    {
        Resolver r;
        r.screen->tabs()->setCurrentIndex(1);
        // A failed patient list shows its message after the fixed prefix and offers no rows.
        r.scope->notifier(fakePatientsProvider).fail(QStringLiteral("boom"));
        settle();
        QCOMPARE(r.screen->patientListText(), QStringLiteral("Error loading patients: boom"));
        QVERIFY(r.screen->patientChoices().isEmpty());
    }

    // Names of blanks count as empty: nothing is written.
    void namesRequired()
    {
        Resolver r;
        // Blanks are trimmed to empty names; Return in the MRN field submits, so the check runs,
        // leaves the screen idle and keeps the route.
        QTest::keyClicks(r.screen->lastNameField(), "   ");
        QTest::keyClicks(r.screen->firstNameField(), " ");
        QTest::keyClicks(r.screen->mrnField(), "77");
        QTest::keyClick(r.screen->mrnField(), Qt::Key_Return);
        settle();
        QCOMPARE(r.messages(), QStringList{"Enter at least a first or last name."});
        QVERIFY(!r.screen->isBusy());
        QCOMPARE(r.location(), QStringLiteral("/resolveTask/t1?fromMini=false"));
    }

    // Return in a name field moves on; Return in the MRN field does nothing while an action
    // runs; everything that changes is disabled meanwhile, and the entries are kept.
    void busyRefusesASecondAction()
    {
        Resolver r;
        // Activating the window lets focus really move; either focus check is accepted.
        r.page.activateWindow();
        r.screen->lastNameField()->setFocus();
        QTest::keyClick(r.screen->lastNameField(), Qt::Key_Return);
        QVERIFY(r.screen->firstNameField()->hasFocus() || QApplication::focusWidget() == r.screen->firstNameField());
        QTest::keyClick(r.screen->firstNameField(), Qt::Key_Return);
        QVERIFY(QApplication::focusWidget() == r.screen->mrnField());

        // Each port call now lasts 2 s on the manual clock, so the action stays running until the
        // clock is advanced.
        r.ports->functionCallDuration = 2s;
        r.screen->tabs()->setCurrentIndex(1);
        settle();
        QTest::mouseClick(r.screen->patientChoices().first(), Qt::LeftButton);
        settle();
        ConfirmDialog *confirm = Resolver::dialog();
        QVERIFY(confirm);
        QCOMPARE(confirm->title(), QStringLiteral("Add to existing patient?"));
        QCOMPARE(confirm->text(), QStringLiteral("The recording will be added to Smith, Anna."));
        QCOMPARE(confirm->noButton()->text(), QStringLiteral("Back"));
        QCOMPARE(confirm->yesButton()->text(), QStringLiteral("Add"));
        // The screen turns busy only after the answer, not while the dialog asks.
        QVERIFY(!r.screen->isBusy()); // not while the question is open
        confirm->yesButton()->click();
        settle();
        QVERIFY(r.screen->isBusy());
        QVERIFY(r.screen->progressBar()->isVisible());
        QVERIFY(!r.screen->createButton()->isEnabled());
        QVERIFY(!r.screen->backButton()->isEnabled());
        QVERIFY(!r.screen->cancelTaskButton()->isEnabled());
        QVERIFY(!r.screen->patientChoices().first()->isEnabled());

        // No name was typed, so a validation that ran would show "Enter at least a first or last
        // name."; an empty snackbar list proves Return was refused.
        r.screen->tabs()->setCurrentIndex(0);
        QTest::keyClick(r.screen->mrnField(), Qt::Key_Return);
        settle();
        QCOMPARE(r.snackbars.shown, QStringList()); // no validation ran
        // Only the single resolve call reached the ports.
        QCOMPARE(r.ports->calls, QStringList{"resolveUnassignedTask"});

        // Moving the clock by the call's 2 s ends the action, and the route goes to the chosen
        // patient's id.
        r.clock.advance(2s);
        settle();
        QCOMPARE(r.location(), QStringLiteral("/a"));
    }

    // Dismissing a question, or answering no, does nothing.
    void dismissedQuestions()
    {
        Resolver r;
        QTest::mouseClick(r.screen->cancelTaskButton(), Qt::LeftButton);
        settle();
        ConfirmDialog *confirm = Resolver::dialog();
        QVERIFY(confirm);
        QCOMPARE(confirm->title(), QStringLiteral("Cancel task?"));
        QCOMPARE(confirm->text(), QStringLiteral("The recording will be discarded without being processed."));
        QCOMPARE(confirm->noButton()->text(), QStringLiteral("Keep"));
        QCOMPARE(confirm->yesButton()->text(), QStringLiteral("Discard"));
        // Rejecting the dialog is dismissing it without an answer; no dialog may stay open
        // afterwards.
        confirm->reject();
        settle();
        QCOMPARE(Resolver::dialog(), nullptr);

        QTest::mouseClick(r.screen->cancelTaskButton(), Qt::LeftButton);
        settle();
        // The second time the question is answered with its no button.
        Resolver::dialog()->noButton()->click();
        settle();
        // Neither way discards the placeholder, starts an action or leaves the screen.
        QCOMPARE(r.ports->discarded, QStringList());
        QVERIFY(!r.screen->isBusy());
        QCOMPARE(r.location(), QStringLiteral("/resolveTask/t1?fromMini=false"));
    }

    // A cancel whose placeholder could not be discarded is told and the screen stays, with
    // what was typed; the next try discards it and leaves.
    void failedCancelStays()
    {
        Resolver r;
        // A typed name that must survive the failed cancel.
        QTest::keyClicks(r.screen->lastNameField(), "Smith");
        // Writes fail and the log is captured, so the failure can be checked both in the snackbar
        // and in the log line.
        r.ports->writesFail = true;
        ConsoleLogCapture log;
        QTest::mouseClick(r.screen->cancelTaskButton(), Qt::LeftButton);
        settle();
        Resolver::dialog()->yesButton()->click();
        settle();
        QCOMPARE(r.messages(), QStringList{"Something went wrong. Please try again."});
        QVERIFY(log.contains(QStringLiteral("[UnassignedTask] action failed: the database is unreachable")));
        QCOMPARE(r.location(), QStringLiteral("/resolveTask/t1?fromMini=false"));
        QVERIFY(!r.screen->isBusy());
        QVERIFY(!r.screen->showsNoLongerAwaiting());
        QCOMPARE(r.screen->lastNameField()->text(), QStringLiteral("Smith"));
        // The failure is handled on the screen and not reported as a hook error.
        QCOMPARE(r.hookErrors, QStringList());

        // With writes working again, the same steps discard the placeholder and leave for /0.
        r.ports->writesFail = false;
        QTest::mouseClick(r.screen->cancelTaskButton(), Qt::LeftButton);
        settle();
        Resolver::dialog()->yesButton()->click();
        settle();
        QCOMPARE(r.ports->discarded, QStringList{kPlaceholder});
        QCOMPARE(r.location(), QStringLiteral("/0"));
    }

    void leaving_data()
    {
        QTest::addColumn<bool>("fromMini");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("location");
        // From the window assigning goes to the patient's route /a; from the panel every way out
        // ends at /0.
        QTest::newRow("back, window") << false << "back" << "/0";
        QTest::newRow("back, panel") << true << "back" << "/0";
        QTest::newRow("assign, window") << false << "assign" << "/a";
        QTest::newRow("assign, panel") << true << "assign" << "/0";
        QTest::newRow("cancel, panel") << true << "cancel" << "/0";
    }

    // From the panel every way out goes to /0 and blurs the window, which makes it the panel
    // again; from the full window assigning goes to the patient.
    void leaving()
    {
        QFETCH(bool, fromMini);
        QFETCH(QString, how);
        QFETCH(QString, location);

        Resolver r(fromMini);
        if (how == QLatin1String("back")) {
            QTest::mouseClick(r.screen->backButton(), Qt::LeftButton);
        } else if (how == QLatin1String("assign")) {
            r.screen->tabs()->setCurrentIndex(1);
            settle();
            QTest::mouseClick(r.screen->patientChoices().first(), Qt::LeftButton);
            settle();
            Resolver::dialog()->yesButton()->click();
        } else {
            QTest::mouseClick(r.screen->cancelTaskButton(), Qt::LeftButton);
            settle();
            Resolver::dialog()->yesButton()->click();
        }
        settle();
        QCOMPARE(r.location(), location);
        // Exactly one blur from the panel and none from the window.
        QCOMPARE(r.window->calls.filter(QStringLiteral("blur")), fromMini ? QStringList{"blur"} : QStringList{});
        QCOMPARE(r.hookErrors, QStringList());
    }
};

QTEST_MAIN(TestUnassignedTaskScreen)
#include "test_unassigned_task_screen.moc"
