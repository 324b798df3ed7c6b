// The task list in its two forms and its rows: status icons, tints and shimmers, the leading
// icon of the tile, the form by window width, the row actions with their busy states and
// failures, and a click on a row opening the details.

#include "task_fixture.h"

#include "core/theme/theme_color.h"
#include "desktop/features/tasks/circle_action_button.h"
#include "desktop/window/window_positions.h"
#include "desktop/features/tasks/task_colors.h"
#include "desktop/features/tasks/task_detail_dialog.h"
#include "desktop/features/tasks/task_item_widget.h"
#include "desktop/features/tasks/task_list_widget.h"
#include "desktop/widgets/expandable_tile.h"
#include "desktop/widgets/image_viewer.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"
#include "desktop/widgets/shimmer.h"

#include <QApplication>
#include <QBuffer>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;
using namespace std::chrono_literals;


// Registers std::optional<QPoint> so openResolver_data can put it in a column and openResolver can
// QFETCH it.
Q_DECLARE_METATYPE(std::optional<QPoint>)

namespace {

// A window of the fixture's scope holding one task list.
struct ListWindow
{
    // The scope is attached before the list is built, so the list reads the fixture's tasks. A
    // std::nullopt compact lets the list pick its form from the width. The stretch keeps the list
    // at the top, and settle() lets the first layout finish.
    ListWindow(Scope &scope, QSize size, std::optional<bool> compact = std::nullopt)
    {
        scope.attachTo(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        list = new TaskListWidget(compact, &window);
        layout->addWidget(list);
        layout->addStretch();
        window.resize(size);
        window.show();
        settle();
    }

    QWidget window;
    // Owned by window, which deletes it with itself.
    TaskListWidget *list;
};

// Circle buttons contribute their tooltip in the order identify, resolve, cancel. The plain retry
// and cancel buttons contribute the words "retry" and "cancel", and absent buttons are skipped. An
// error row thus yields {"retry", "cancel"}, and a waiting row yields its three tooltips.
QStringList actionsOf(const TaskItemWidget *row)
{
    QStringList actions;
    for (CircleActionButton *button : {row->identifyButton(), row->resolveButton(), row->cancelCircleButton()}) {
        if (button)
            actions << button->tooltipText();
    }
    if (row->retryButton())
        actions << QStringLiteral("retry");
    if (row->cancelButton())
        actions << QStringLiteral("cancel");
    return actions;
}

// Collects every visible TaskDetailDialog among top-level widgets. Tests use it to check how many
// clicks opened details.
QList<TaskDetailDialog *> openDetails()
{
    QList<TaskDetailDialog *> dialogs;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<TaskDetailDialog *>(widget); dialog && dialog->isVisible())
            dialogs << dialog;
    }
    return dialogs;
}

void closeDetails()
{
    for (TaskDetailDialog *dialog : openDetails())
        dialog->close();
    // Settling after close lets the dialogs go away before anything else is checked.
    settle();
}

} // namespace

class TestTaskList : public QObject
{
    Q_OBJECT

private slots:
    void statusLook_data()
    {
        QTest::addColumn<TaskStatus>("status");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("icon"); // "spinner" for the progress spinner
        QTest::addColumn<QColor>("iconColor");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<bool>("redName");
        QTest::addColumn<bool>("shimmers");
        QTest::addColumn<QStringList>("actions");

        using namespace taskcolors;
        // An invalid QColor, meaning "no colour": the processing spinner has no icon colour, and
        // most rows have no border.
        const QColor none;
        const QColor quiet = withOpacity(grey, 0.05);
        const QStringList waiting{"Create patient from screenshot", "Enter patient details or add to existing patient",
                                  "Cancel task"};
        // Six statuses in two forms give twelve rows. The row name says which status and form
        // failed.
        for (bool compact : {false, true}) {
            const char *form = compact ? "compact" : "wide";
            QTest::addRow("awaitingPatient %s", form)
                << TaskStatus::awaitingPatient << compact << "person_search" << amber << withOpacity(amber, 0.12)
                << withOpacity(amber, 0.5) << false << false << waiting;
            QTest::addRow("pending %s", form) << TaskStatus::pending << compact << "schedule" << orange << quiet << none
                                              << false << false << QStringList{"cancel"};
            QTest::addRow("processing %s", form) << TaskStatus::processing << compact << "spinner" << none << quiet << none
                                                 << false << true << QStringList{"cancel"};
            // The shimmers column is the compact flag itself, so a completed row shimmers only in
            // the compact form.
            QTest::addRow("completed %s", form) << TaskStatus::completed << compact << "check_circle" << green << quiet
                                                << none << false << compact << QStringList{};
            QTest::addRow("error %s", form) << TaskStatus::error << compact << "error" << red << withOpacity(red, 0.10)
                                            << withOpacity(red, 0.3) << true << false << QStringList{"retry", "cancel"};
            QTest::addRow("canceled %s", form) << TaskStatus::canceled << compact << "cancel" << grey << quiet << none
                                               << false << false << QStringList{};
        }
    }

    // Each status has its icon, tint, name colour, shimmer and actions; a completed task
    // shimmers (green) only in a compact row, a processing one (grey) in both.
    void statusLook()
    {
        QFETCH(TaskStatus, status);
        QFETCH(bool, compact);
        QFETCH(QString, icon);
        QFETCH(QColor, iconColor);
        QFETCH(QColor, background);
        QFETCH(QColor, border);
        QFETCH(bool, redName);
        QFETCH(bool, shimmers);
        QFETCH(QStringList, actions);

        // Each data row gets its own fixture and window, so state from one status cannot leak into
        // the next.
        TaskFixture f;
        QWidget window;
        f.scope->attachTo(&window);
        auto *row = new TaskItemWidget(task(QStringLiteral("t1"), status), compact, &window);
        // The form is passed explicitly here; the width only gives the row room (260 for compact,
        // 400 for wide).
        window.resize(compact ? 260 : 400, 60);
        window.show();
        settle();

        // A processing row shows a ProgressSpinner instead of an IconView, so the icon name and
        // colour are not checked there.
        if (icon == QLatin1String("spinner")) {
            auto *spinner = qobject_cast<ProgressSpinner *>(row->statusIndicator());
            QVERIFY(spinner);
            QCOMPARE(spinner->diameter(), 16);
            QCOMPARE(spinner->strokeWidth(), 2);
        } else {
            auto *view = qobject_cast<IconView *>(row->statusIndicator());
            QVERIFY(view);
            QCOMPARE(view->iconName(), icon);
            QVERIFY(materialicon::exists(icon));
            QCOMPARE(view->iconSize(), 16);
            QCOMPARE(view->color(), iconColor);
        }
        QCOMPARE(row->background(), background);
        QCOMPARE(row->border(), border);
        QCOMPARE(row->nameLabel()->text(), QStringLiteral("Doe, Jane"));
        // The name is red exactly when redName is set, which only the error rows do.
        QCOMPARE(row->nameLabel()->palette().color(QPalette::WindowText) == taskcolors::red, redName);
        QCOMPARE(row->nameLabel()->font().pixelSize(), compact ? 12 : 13);
        QCOMPARE(row->shimmer()->isActive(), shimmers);
        QCOMPARE(actionsOf(row), actions);
        // Only compact rows have a fixed height.
        if (compact)
            QCOMPARE(row->height(), TaskItemWidget::kCompactHeight);
        // Every circle button that is present must use an icon known to materialicon.
        for (CircleActionButton *button : {row->identifyButton(), row->resolveButton(), row->cancelCircleButton()}) {
            if (button)
                QVERIFY(materialicon::exists(button->iconView()->iconName()));
        }
    }

    void leadingIcon_data()
    {
        QTest::addColumn<QList<TaskStatus>>("statuses");
        QTest::addColumn<QString>("leading");
        using S = TaskStatus;
        // The order of statuses in a row does not matter: error_outline wins over pending or
        // processing, spinner wins over finished tasks, and history appears only when nothing is
        // open.
        QTest::newRow("error and pending") << QList<S>{S::pending, S::error} << "error_outline";
        QTest::newRow("waiting and processing") << QList<S>{S::processing, S::awaitingPatient} << "error_outline";
        QTest::newRow("pending") << QList<S>{S::completed, S::pending} << "spinner";
        QTest::newRow("processing") << QList<S>{S::processing} << "spinner";
        QTest::newRow("done") << QList<S>{S::completed, S::canceled} << "history";
    }

    // A failed task or a waiting recording wins over running work; nothing open: history.
    void leadingIcon()
    {
        QFETCH(QList<TaskStatus>, statuses);
        QFETCH(QString, leading);

        TaskFixture f;
        QList<AITask> tasks;
        for (qsizetype i = 0; i < statuses.size(); ++i)
            tasks << task(QStringLiteral("t%1").arg(i), statuses[i]);
        f.setTasks(tasks);
        // A width of 300 is above the 261 limit, so the list is wide and has a tile with a leading
        // icon.
        ListWindow w(*f.scope, QSize(300, 600));
        QVERIFY(!w.list->isCompactForm());
        QCOMPARE(w.list->leadingKind(), leading);
        QWidget *icon = w.list->tile()->leading();
        if (leading == QLatin1String("spinner")) {
            QVERIFY(qobject_cast<ProgressSpinner *>(icon));
        } else {
            QCOMPARE(qobject_cast<IconView *>(icon)->iconName(), leading);
            // Only error_outline has its colour checked, which must be amber.
            if (leading == QLatin1String("error_outline"))
                QCOMPARE(qobject_cast<IconView *>(icon)->color(), taskcolors::amber);
        }
        QCOMPARE(w.list->tile()->titleLabel()->text(), QStringLiteral("Tasks"));
        QCOMPARE(w.list->tile()->titleLabel()->font().pixelSize(), 12);
        // The tile starts collapsed, yet one row per task is already built.
        QVERIFY(!w.list->tile()->isExpanded());
        QCOMPARE(w.list->rows().size(), tasks.size());
    }

    void formByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        // 260, 261 and 262 bracket the boundary, and 800 is far above it.
        QTest::newRow("260") << 260 << true;
        QTest::newRow("261") << 261 << true;
        QTest::newRow("262") << 262 << false;
        QTest::newRow("800") << 800 << false;
    }

    // Without a form given, the list is compact exactly up to 261 wide, and follows the window.
    void formByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);

        TaskFixture f;
        f.setTasks({task(QStringLiteral("t1"), TaskStatus::pending)});
        ListWindow w(*f.scope, QSize(width, 400));
        QCOMPARE(w.list->isCompactForm(), compact);
        QCOMPARE(w.list->tile()->isVisible(), !compact);
        QCOMPARE(w.list->rows().size(), 1);
        QCOMPARE(w.list->rows().first()->isCompact(), compact);

        // Resizing across the boundary (261 ↔ 262) flips the form, and every row follows it.
        w.window.resize(compact ? 262 : 261, 400);
        settle();
        QCOMPARE(w.list->isCompactForm(), !compact);
        QCOMPARE(w.list->rows().first()->isCompact(), !compact);
    }

    // The form given wins over the width; no tasks at all shows nothing in either form, and the
    // compact form nothing without recent tasks.
    void emptyForms()
    {
        TaskFixture f;
        // The explicit forms contradict the widths (200 would be compact, 800 wide), so this
        // checks that the given form wins.
        ListWindow wide(*f.scope, QSize(200, 400), false);
        ListWindow compact(*f.scope, QSize(800, 400), true);
        QVERIFY(wide.list->showsNothing());
        QVERIFY(compact.list->showsNothing());
        // An empty list claims no height at all.
        QCOMPARE(wide.list->sizeHint().height(), 0);
        QCOMPARE(compact.list->sizeHint().height(), 0);

        // A task completed long ago is listed but not recent.
        AITask old = task(QStringLiteral("t1"), TaskStatus::completed);
        AITaskFields fields = old.fields();
        // Completed an hour ago: listed in the wide form but too old for the compact one.
        fields.completedAt = LocalDateTime::fromQDateTime(LocalDateTime::now().toQDateTime().addSecs(-3600));
        f.setTasks({AITask(fields)});
        QVERIFY(!wide.list->showsNothing());
        QVERIFY(!wide.list->isCompactForm());
        QVERIFY(compact.list->showsNothing());
        QVERIFY(compact.list->isCompactForm());

        // With a pending t2 added, the compact form shows only t2 while the wide form shows both
        // tasks.
        f.setTasks({AITask(fields), task(QStringLiteral("t2"), TaskStatus::pending, QStringLiteral("Roe, Sam"))});
        QCOMPARE(compact.list->rows().size(), 1);
        QCOMPARE(compact.list->rows().first()->task().id(), QStringLiteral("t2"));
        QCOMPARE(wide.list->rows().size(), 2);
    }

    // The open tile is as high as its rows, at most a third of the window, then scrolls.
    void tileHeight()
    {
        TaskFixture f;
        QList<AITask> tasks;
        for (int i = 0; i < 12; ++i)
            tasks << task(QStringLiteral("t%1").arg(i), TaskStatus::completed);
        f.setTasks(tasks.mid(0, 2));
        ListWindow w(*f.scope, QSize(300, 900));
        // Expands the tile so its content height can be read.
        w.list->tile()->setExpanded(true, false);
        settle();
        const int two = w.list->tile()->content()->height();
        // Two rows take some height, but less than a third of the 900-pixel window.
        QVERIFY(two > 0 && two < 300);
        f.setTasks(tasks);
        // Twelve rows are capped at 900 / 3 = 300 pixels.
        QCOMPARE(w.list->tile()->content()->height(), 300);
        w.window.resize(300, 600);
        settle();
        // The cap follows the window: 600 / 3 = 200 once it shrinks.
        QCOMPARE(w.list->tile()->content()->height(), 200);
    }

    // Retry and cancel of a row start the task actions without waiting; a failure is told in
    // a snackbar and never reaches the error hook.
    void rowActions()
    {
        TaskFixture f;
        f.setTasks({task(QStringLiteral("t1"), TaskStatus::error), task(QStringLiteral("t2"), TaskStatus::pending)});
        ListWindow w(*f.scope, QSize(400, 600), false);
        const QList<TaskItemWidget *> rows = w.list->rows();
        QCOMPARE(rows.size(), 2);

        // The fixture's pipeline now fails retries, so the snackbar path is taken.
        f.pipeline->retryFails = true;
        QTest::mouseClick(rows[0]->retryButton(), Qt::LeftButton);
        settle();
        // Exactly one retry was issued for t1.
        QCOMPARE(f.pipeline->calls, QStringList{"retry t1"});
        QCOMPARE(f.messages(), QStringList{"Could not retry the task."});
        // Clicking an action button does not also count as a row click that opens details.
        QVERIFY(openDetails().isEmpty());

        QTest::mouseClick(rows[1]->cancelButton(), Qt::LeftButton);
        settle();
        // Cancel is written as a status transition of t2 to canceled.
        QVERIFY(f.ports->writes.contains(QStringLiteral("transition t2 canceled")));

        f.ports->writesFail = true;
        QTest::mouseClick(w.list->rows()[0]->cancelButton(), Qt::LeftButton);
        settle();
        QCOMPARE(f.messages().last(), QStringLiteral("Could not cancel the task."));
        // Failures reach the user only through snackbars; the error hook stays empty.
        QCOMPARE(f.hookErrors, QStringList());
    }

    // The round actions of a waiting recording: identify is busy (a spinner, clicks ignored)
    // while it runs, and the row keeps its flag across a new value of the task; cancel
    // discards the placeholder, and a failed cancel clears its busy state and is told.
    void waitingRowActions()
    {
        TaskFixture f;
        f.setTasks({task(QStringLiteral("t1"), TaskStatus::awaitingPatient, QStringLiteral("Unidentified patient"),
                         QStringLiteral("placeholder-1"))});
        ListWindow w(*f.scope, QSize(400, 600), false);
        TaskItemWidget *row = w.list->rows().first();

        // Identify now takes one second on the fixture clock, so the busy state can be observed.
        f.pipeline->identifyDuration = 1s;
        QTest::mouseClick(row->identifyButton(), Qt::LeftButton);
        settle();
        QVERIFY(row->isIdentifying());
        QVERIFY(row->identifyButton()->isBusy());
        QVERIFY(row->identifyButton()->spinner()->isVisibleTo(row->identifyButton()));
        QVERIFY(!row->identifyButton()->iconView()->isVisibleTo(row->identifyButton()));
        // A second click while identify is busy is ignored, so the pipeline still records only one
        // identify call.
        QTest::mouseClick(row->identifyButton(), Qt::LeftButton);
        settle();
        QCOMPARE(f.pipeline->calls, QStringList{"identify t1"});
        QVERIFY(!row->cancelCircleButton()->isBusy()); // the other actions stay usable

        // Setting a renamed copy of the same task keeps the same row object, and it keeps its busy
        // identify state.
        AITaskFields renamed = f.ports->tasks.first().fields();
        renamed.patientName = QStringLiteral("Still waiting");
        f.setTasks({AITask(renamed)});
        QCOMPARE(w.list->rows().first(), row);
        QVERIFY(row->identifyButton()->isBusy());
        // Advancing the fixture clock by the identify duration ends it and clears the busy state.
        f.clock.advance(1s);
        settle();
        QVERIFY(!row->isIdentifying());
        QVERIFY(!row->identifyButton()->isBusy());

        f.ports->writesFail = true;
        QTest::mouseClick(row->cancelCircleButton(), Qt::LeftButton);
        settle();
        // A failed cancel leaves neither the row nor its button busy, so the user can try again.
        QVERIFY(!row->isCancelling());
        QVERIFY(!row->cancelCircleButton()->isBusy());
        QCOMPARE(f.messages().last(), QStringLiteral("Could not cancel the task."));
        f.ports->writesFail = false;
        QTest::mouseClick(row->cancelCircleButton(), Qt::LeftButton);
        settle();
        QCOMPARE(f.ports->discarded, QStringList{"placeholder-1"});
        QCOMPARE(f.hookErrors, QStringList());
        QVERIFY(openDetails().isEmpty());
    }

    // A row that goes away while its action runs is not touched afterwards.
    void rowGoneDuringAction()
    {
        TaskFixture f;
        f.setTasks({task(QStringLiteral("t1"), TaskStatus::awaitingPatient)});
        ListWindow w(*f.scope, QSize(400, 600), false);
        f.pipeline->identifyDuration = 1s;
        QTest::mouseClick(w.list->rows().first()->identifyButton(), Qt::LeftButton);
        settle();
        // Removing every task deletes the row while identify is still running. When the clock
        // later completes the action, nothing must reach the error hook.
        f.setTasks({});
        QVERIFY(w.list->rows().isEmpty());
        f.clock.advance(1s);
        settle();
        QCOMPARE(f.hookErrors, QStringList());
    }

    // The identify button of a waiting recording takes the route to the resolver; from the
    // compact panel the window becomes the large window first.
    void openResolver_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::addColumn<std::optional<QPoint>>("largePosition");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("calls");
        // In a wide window the resolver opens in place: fromMini=false, and no window calls are
        // made.
        QTest::newRow("wide") << QSize(600, 500) << std::optional<QPoint>() << "/resolveTask/t1?fromMini=false"
                              << QStringList{};
        // From the 260x85 panel with no remembered place, the window is resized to 800x600 and
        // centred, then restyled.
        QTest::newRow("panel, no position")
            << QSize(260, 85) << std::optional<QPoint>() << "/resolveTask/t1?fromMini=true"
            << QStringList{"setSize 800x600", "center", "setTitleBarStyle normal buttons", "setMinimumSize 700x500"};
        // The remembered place as it is when the large window fits there, else moved just onto
        // the screen (the test's screen is at most a few pixels wider than the large window).
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // 20 pixels below the top-left of the available area, where an 800-wide window fits
        // unchanged.
        const QPoint fits = area.topLeft() + QPoint(0, 20);
        QTest::newRow("panel, position")
            << QSize(260, 85) << std::optional<QPoint>(fits) << "/resolveTask/t1?fromMini=true"
            << QStringList{QStringLiteral("setBounds %1,%2 800x600").arg(fits.x()).arg(fits.y()),
                           "setTitleBarStyle normal buttons", "setMinimumSize 700x500"};
        // One full width to the right, past the screen edge. x is pulled back to area.right() + 1
        // - 800, so the window's right edge meets the screen edge. With an area at x=0 that is
        // 1920 wide, right() is 1919 and x becomes 1120. y is kept.
        const QPoint pastTheEdge = area.topLeft() + QPoint(area.width(), 20);
        QTest::newRow("panel, position past the screen's edge")
            << QSize(260, 85) << std::optional<QPoint>(pastTheEdge) << "/resolveTask/t1?fromMini=true"
            << QStringList{QStringLiteral("setBounds %1,%2 800x600").arg(area.right() + 1 - 800).arg(fits.y()),
                           "setTitleBarStyle normal buttons", "setMinimumSize 700x500"};
    }

    void openResolver()
    {
        QFETCH(QSize, windowSize);
        QFETCH(std::optional<QPoint>, largePosition);
        QFETCH(QString, location);
        QFETCH(QStringList, calls);

        TaskFixture f;
        f.setTasks({task(QStringLiteral("t1"), TaskStatus::awaitingPatient)});
        // The remembered large position is set before the list is built.
        if (largePosition)
            f.scope->notifier(largePositionProvider).set(*largePosition);
        // The rows differ only in this reported window size, while the ListWindow is 400x600 in
        // every row, so the panel-or-large choice comes from f.window.
        f.window->windowSize = windowSize;
        ListWindow w(*f.scope, QSize(400, 600), false);
        // Calls made during setup are dropped, so only those caused by the click are compared.
        f.window->calls.clear();
        QTest::mouseClick(w.list->rows().first()->resolveButton(), Qt::LeftButton);
        QTRY_COMPARE(f.location(), location);
        // Keeps only the sizing, placement and style calls, in order, ignoring any others.
        QTRY_COMPARE(f.window->calls.filter(QRegularExpression(QStringLiteral("^(setSize|center|setBounds|setTitleBarStyle|setMinimumSize)"))),
                     calls);
    }

    // A click on a row, beside its actions, opens the task's details as it was.
    void clickOpensDetails()
    {
        TaskFixture f;
        AITaskFields done = task(QStringLiteral("t1"), TaskStatus::completed, QStringLiteral("Smith, Anna")).fields();
        // Completed just now, so the task counts as recent and shows in the compact list at width
        // 260.
        done.completedAt = LocalDateTime::now();
        f.setTasks({AITask(done)});
        ListWindow w(*f.scope, QSize(260, 100));
        QCOMPARE(w.list->rows().size(), 1);
        TaskItemWidget *row = w.list->rows().first();
        // The click lands on the name label, away from the action buttons.
        QTest::mouseClick(row->nameLabel(), Qt::LeftButton);
        settle();
        QCOMPARE(openDetails().size(), 1);
        QCOMPARE(openDetails().first()->task().id(), QStringLiteral("t1"));
        QVERIFY(openDetails().first()->isModal());
        QVERIFY(openDetails().first()->texts().contains(QStringLiteral("Task Details: Smith, Anna")));
        closeDetails();
    }
    // The details: the information rows, the error box, the transcript (an empty one still in
    // its box), the note updates with their labels, and the screenshots, one opening zoomable.
    void details()
    {
        AITaskFields fields = task(QStringLiteral("t1"), TaskStatus::error, QStringLiteral("Smith, Anna")).fields();
        fields.createdAt = LocalDateTime::fromQDateTime(QDateTime(QDate(2026, 12, 15), QTime(13, 5, 9)));
        fields.errorMessage = QStringLiteral("Processing was interrupted.");
        // An empty transcript is still shown in its box, without the "No transcript available."
        // text.
        fields.transcript = QString();
        fields.noteUpdates = firestore::Map{{QStringLiteral("history"), QStringLiteral("54M, chest pain")},
                                            {QStringLiteral("ros"), firestore::Array{QStringLiteral("a"), QStringLiteral("b")}}};
        // A 320x200 image encoded as PNG; the zoom viewer must decode it back to this size.
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        fields.screenshots = QList<QByteArray>{png};
        TaskDetailDialog dialog{AITask(fields)};
        dialog.show();
        settle();
        const QStringList texts = dialog.texts();
        for (const QString &text : {QStringLiteral("Task Details: Smith, Anna"), QStringLiteral("Task ID: t1"),
                                    QStringLiteral("Created: 2026-12-15 13:05:09"), QStringLiteral("Task Error"),
                                    QStringLiteral("Processing was interrupted."), QStringLiteral("HPI: 54M, chest pain"),
                                    QStringLiteral("ROS: [a, b]")})
            QVERIFY2(texts.contains(text), qPrintable(text));
        QVERIFY(!texts.contains(QStringLiteral("No transcript available.")));
        QVERIFY(!texts.filter(QStringLiteral("Completed")).size());
        QCOMPARE(dialog.transcriptLabel()->text(), QString());
        QVERIFY(dialog.errorBox());
        QVERIFY(!dialog.audioPlayer());
        QCOMPARE(dialog.screenshotButtons().size(), 1);
        // Screenshot thumbnails are 250 pixels high.
        QCOMPARE(dialog.screenshotButtons().first()->height(), 250);

        QTest::mouseClick(dialog.screenshotButtons().first(), Qt::LeftButton);
        settle();
        ScreenshotDialog *zoom = dialog.findChild<ScreenshotDialog *>();
        QVERIFY(zoom);
        QCOMPARE(zoom->viewer()->image().size(), QSize(320, 200));
        // QRect::topRight() is the last pixel column, so width - 11 leaves a 10-pixel margin on
        // the right, matching the 10 at the top.
        QCOMPARE(zoom->closeButton()->geometry().topRight(), QPoint(zoom->width() - 11, 10));
        zoom->closeButton()->click();
        settle();
        // Closing the zoom removes it from the dialog's children.
        QVERIFY(!dialog.findChild<ScreenshotDialog *>());

        // A task of another machine, without a transcript: no player, nothing sent.
        TaskDetailDialog bare{task(QStringLiteral("t2"), TaskStatus::completed)};
        // Each empty section shows its own text instead of disappearing.
        QVERIFY(bare.texts().contains(QStringLiteral("No transcript available.")));
        QVERIFY(bare.texts().contains(QStringLiteral("No note updates made.")));
        QVERIFY(bare.texts().contains(QStringLiteral("No screenshots sent.")));
        QVERIFY(!bare.errorBox());
        QVERIFY(!bare.audioPlayer());
    }
};

QTEST_MAIN(TestTaskList)
#include "test_task_list.moc"
