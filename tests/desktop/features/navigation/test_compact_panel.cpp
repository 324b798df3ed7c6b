// The compact panel on a window manager in memory: what the strip says for the route's patient
// (loading, failed, missing, placeholder, named), the avatar's forms and its four gestures, the
// label that opens the patient list and a pick that brings the strip back, the strip still shown
// with seven recent tasks, the size effect with its bottom edge kept (or only a size when the top
// would leave the screen), and the double-click restore.

#include "navigation_fixture.h"

#include "core/providers/ai_session_state.h"
#include "core/providers/ai_tasks.h"
#include "desktop/features/compact_panel/mini_app.h"
#include "desktop/features/compact_panel/mini_patient_list.h"
#include "desktop/features/compact_panel/try_resize_upwards.h"
#include "desktop/features/tasks/task_item_widget.h"
#include "desktop/features/tasks/task_list_widget.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/window/compact_panel_geometry.h"
#include "desktop/widgets/tap_gestures.h"
#include "desktop/window/window_positions.h"

#include "coro_wait.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

Q_DECLARE_METATYPE(std::optional<QPoint>)

using namespace kelvo;
using namespace kelvo::test;
using namespace std::chrono_literals;

namespace {

Patient named(const QString &id, bool unidentified = false)
{
    PatientFields fields;
    fields.id = id;
    fields.lastName = QStringLiteral("Lane");
    fields.firstName = QStringLiteral("Lois");
    fields.isUnidentified = unidentified;
    return Patient(fields);
}

void click(QWidget *widget, Qt::MouseButton button)
{
    QTest::mousePress(widget, button, {}, widget->rect().center());
    QTest::mouseRelease(widget, button, {}, widget->rect().center());
}

} // namespace

class TestCompactPanel : public QObject
{
    Q_OBJECT

    // The panel as the window observers leave it: 260 × 50 near the bottom right.
    static void asPanel(NavigationFixture &f, int height = 50)
    {
        f.windowManager->windowPosition = QPoint(1150, 775);
        f.windowManager->windowSize = QSize(260, height);
        f.resize(QSize(260, height));
    }

private slots:
    void stripPatient_data()
    {
        QTest::addColumn<QString>("routeId");
        QTest::addColumn<int>("state"); // 0 none, 1 loading, 2 failed, 3 value
        QTest::addColumn<QString>("record"); // empty, placeholder, named, no id
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("startable");
        const QString none = QStringLiteral("empty");
        QTest::newRow("no patient") << "0" << 0 << none << "Start / Select Patient" << false << false;
        QTest::newRow("loading") << "p1" << 1 << none << "Start / Select Patient" << true << false;
        QTest::newRow("failed") << "p1" << 2 << none << "Start / Select Patient" << false << false;
        QTest::newRow("missing patient") << "p1" << 3 << none << "Start / Select Patient" << false << false;
        QTest::newRow("placeholder") << "p1" << 3 << "placeholder" << "Unidentified Patient" << false << true;
        QTest::newRow("named") << "p1" << 3 << "named" << "Lane, Lois" << false << true;
        QTest::newRow("no id") << "p1" << 3 << "no id" << "Start / Select Patient" << false << false;
    }

    void stripPatient()
    {
        QFETCH(QString, routeId);
        QFETCH(int, state);
        QFETCH(QString, record);
        QFETCH(QString, label);
        QFETCH(bool, loading);
        QFETCH(bool, startable);
        std::optional<AsyncValue<Patient>> value;
        if (state == 1)
            value = AsyncValue<Patient>::loading();
        else if (state == 2)
            value = AsyncValue<Patient>::error(AsyncError::fromMessage(QStringLiteral("unavailable")));
        else if (state == 3)
            value = AsyncValue<Patient>::data(record == QLatin1String("empty")         ? Patient::empty()
                                              : record == QLatin1String("placeholder") ? named(QStringLiteral("p1"), true)
                                              : record == QLatin1String("named")       ? named(QStringLiteral("p1"))
                                                                                       : named(QString()));
        const MiniApp::StripPatient strip = MiniApp::stripPatient(routeId, value ? &*value : nullptr);
        QCOMPARE(strip.label, label);
        QCOMPARE(strip.loading, loading);
        QCOMPARE(strip.patient.has_value(), startable);
    }

    // The avatar: a spinner while pending, the star when idle, the recording avatar while
    // recording or while a session has a patient.
    void avatarForms()
    {
        NavigationFixture f;
        asPanel(f);
        auto *panel = f.find<MiniApp>();
        QVERIFY(panel);
        QCOMPARE(panel->labelText(), QStringLiteral("Start / Select Patient"));
        QCOMPARE(panel->avatarForm(), QStringLiteral("star"));
        f.scope->notifier(aiIsRecordingProvider).set(true);
        f.frames();
        QCOMPARE(panel->avatarForm(), QStringLiteral("recording"));
        f.scope->notifier(aiIsPendingProvider).set(true);
        f.frames();
        QCOMPARE(panel->avatarForm(), QStringLiteral("spinner"));
    }

    // Click: start or stop by the recording flag at that moment; right click only for a loaded
    // patient (none on "/0"); middle click without a session patient; a long right press stops.
    void fourGestures()
    {
        NavigationFixture f;
        asPanel(f);
        auto *panel = f.find<MiniApp>();
        QWidget *avatar = panel->avatar();

        click(avatar, Qt::LeftButton);
        f.clock.advance(TapGestures::kDoubleTapTimeout + 10ms);
        f.frames();
        QCOMPARE(f.pipeline->calls, QStringList{"handlePositiveButtonPress"});

        f.scope->notifier(aiIsRecordingProvider).set(true);
        click(avatar, Qt::LeftButton);
        f.clock.advance(TapGestures::kDoubleTapTimeout + 10ms);
        f.frames();
        QCOMPARE(f.pipeline->calls.last(), QStringLiteral("handleNegativeButtonPress"));

        f.pipeline->calls.clear();
        click(avatar, Qt::RightButton); // no patient on the route
        click(avatar, Qt::MiddleButton);
        f.frames();
        QCOMPARE(f.pipeline->calls, QStringList{"startUnassigned"});

        QTest::mousePress(avatar, Qt::RightButton, {}, avatar->rect().center());
        f.clock.advance(TapGestures::kLongPressTimeout + 10ms);
        QTest::mouseRelease(avatar, Qt::RightButton, {}, avatar->rect().center());
        f.frames();
        QCOMPARE(f.pipeline->calls, (QStringList{"startUnassigned", "stopProcessing"}));

        // A session with a patient: no middle-click start, and the label is disabled.
        f.pipeline->calls.clear();
        f.scope->notifier(aISelectedPatientIdProvider).setState(QStringLiteral("p9"));
        f.frames();
        click(avatar, Qt::MiddleButton);
        f.frames();
        QCOMPARE(f.pipeline->calls, QStringList{});
        QVERIFY(!panel->label()->isEnabled());
    }

    // Pressing the label raises the window to 300 with its bottom edge kept and shows the list;
    // a pick opens the patient and hands the window back to the strip.
    void labelOpensListAndPickReturns()
    {
        NavigationFixture f;
        f.patients.add({named(QStringLiteral("p1")), named(QStringLiteral("p2"))});
        asPanel(f);
        auto *panel = f.find<MiniApp>();
        f.windowManager->calls.clear();
        QTest::mouseClick(panel->label(), Qt::LeftButton);
        f.frames();
        QVERIFY(panel->showsList());
        QCOMPARE(f.windowManager->calls.mid(0, 3),
                 (QStringList{"setMinimumSize 260x300", "setBounds 1150,525 260x300", "setAsFrameless"}));
        MiniPatientList *list = panel->patientList();
        QVERIFY(list && list->isVisibleTo(f.window.get()));
        QCOMPARE(list->list()->count(), 2);

        f.windowManager->calls.clear();
        list->pick(1);
        f.frames();
        QCOMPARE(f.route(), QStringLiteral("/p2"));
        QVERIFY(f.windowManager->calls.contains(QStringLiteral("setSize 260x50")));
    }

    // The list's chip: the check box writes the holder, the list then shows completed patients.
    void showCompletedChip()
    {
        NavigationFixture f;
        Patient done = named(QStringLiteral("p2"));
        PatientFields fields = done.fields();
        fields.completed = true;
        f.patients.add({named(QStringLiteral("p1")), Patient(fields)});
        asPanel(f);
        auto *panel = f.find<MiniApp>();
        QTest::mouseClick(panel->label(), Qt::LeftButton);
        f.resize(QSize(260, 300));
        MiniPatientList *list = panel->patientList();
        QCOMPARE(list->list()->count(), 1);
        list->showCompleted()->click();
        f.frames();
        QVERIFY(f.scope->read(viewCompletedProvider));
        QCOMPARE(list->list()->count(), 2);
        QCOMPARE(list->chip()->geometry().right(), 260 - 1 - MiniPatientList::kChipMargin);
        f.scope->notifier(viewCompletedProvider).setState(false);
    }

    // With seven recent tasks the strip is 295 high: it still shows the strip (tasks, avatar and
    // label), not the list; the window was asked for 295 with the bottom edge kept.
    void sevenTasksKeepTheStrip()
    {
        NavigationFixture f;
        asPanel(f);
        f.windowManager->windowPosition = QPoint(1150, 500);
        f.windowManager->calls.clear();
        setRecentTasks(*f.scope, 7);
        f.frames();
        f.resize(QSize(260, 295));
        auto *panel = f.find<MiniApp>();
        QVERIFY(!panel->showsList());
        QVERIFY(panel->strip()->isVisibleTo(f.window.get()));
        QVERIFY(panel->avatar()->isVisibleTo(f.window.get()));
        QCOMPARE(f.windowManager->calls.mid(0, 3),
                 (QStringList{"setMinimumSize 260x295", "setBounds 1150,255 260x295", "setAsFrameless"}));
    }

    // Three recent tasks stack above the control row, newest on top, each 35 high, whether the
    // window was already tall when they came or grew after them.
    void threeTasksAboveTheControlRow_data()
    {
        QTest::addColumn<bool>("tallFirst");
        QTest::newRow("window grown after the tasks") << false;
        QTest::newRow("window tall before the tasks") << true;
    }

    void threeTasksAboveTheControlRow()
    {
        QFETCH(bool, tallFirst);
        NavigationFixture f;
        asPanel(f, tallFirst ? compactpanel::height(3) : compactpanel::height(0));
        QList<AITask> tasks;
        const QList<TaskStatus> statuses{TaskStatus::processing, TaskStatus::completed, TaskStatus::awaitingPatient};
        for (int i = 0; i < statuses.size(); ++i) {
            AITaskFields fields;
            fields.id = QStringLiteral("task-%1").arg(i);
            fields.patientName = QStringLiteral("Patient %1").arg(i);
            fields.status = statuses[i];
            tasks << AITask(fields);
        }
        f.scope->notifier(aiTasksProvider).setState(tasks);
        f.scope->notifier(recentTasksProvider).setState(tasks);
        f.frames();
        f.resize(QSize(260, compactpanel::height(3)));

        auto *panel = f.find<MiniApp>();
        auto *list = qobject_cast<TaskListWidget *>(panel->taskRows());
        QVERIFY(list);
        const QList<TaskItemWidget *> rows = list->rows();
        QCOMPARE(rows.size(), 3);
        QWidget *control = panel->findChild<QWidget *>(QStringLiteral("miniAppControlRow"));
        QVERIFY(control);
        const QRect controlRect(control->mapTo(panel, QPoint()), control->size());
        for (int i = 0; i < rows.size(); ++i) {
            const QRect row(rows[i]->mapTo(panel, QPoint()), rows[i]->size());
            QCOMPARE(rows[i]->task().id(), tasks[i].id());
            QCOMPARE(row.top(), i * TaskItemWidget::kCompactHeight);
            QCOMPARE(row.height(), TaskItemWidget::kCompactHeight);
            QVERIFY2(row.bottom() < controlRect.top(), qPrintable(QStringLiteral("row %1 is not above the control row").arg(i)));
        }
        QCOMPARE(controlRect.top(), 3 * TaskItemWidget::kCompactHeight);
        QCOMPARE(controlRect.bottom(), panel->height() - 1);

        // And drawn there: the waiting row's fill in its own place, the control row's foot
        // plain surface (the rows draw through effects, inside the panel's rounded clip).
        const QImage shot = panel->grab().toImage();
        const QColor surface = activeTheme().colors.surface;
        const int x = panel->width() / 2 + 20;
        const QRect waiting(rows[2]->mapTo(panel, QPoint()), rows[2]->size());
        QVERIFY(shot.pixelColor(x, waiting.center().y()) != surface);
        QCOMPARE(shot.pixelColor(x, controlRect.bottom() - 2), surface);
    }

    void sizeEffect_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("room above") << 400 << 260 << QStringList{"setMinimumSize 260x85", "setBounds 1150,365 260x85", "setAsFrameless"};
        QTest::newRow("top would leave the screen") << 10 << 260 << QStringList{"setMinimumSize 260x85", "setSize 260x85"};
        // The resolver opened from the panel made the window large before the panel went away.
        QTest::newRow("window made large") << 100 << 800 << QStringList{};
    }

    // A new panel with no tasks keeps its size; a new task raises it by 35, its bottom fixed.
    void sizeEffect()
    {
        QFETCH(int, top);
        QFETCH(int, width);
        QFETCH(QStringList, calls);
        NavigationFixture f;
        asPanel(f);
        f.windowManager->windowPosition = QPoint(1150, top);
        f.windowManager->calls.clear();
        f.frames();
        QCOMPARE(f.windowManager->calls, QStringList{});
        f.windowManager->windowSize.setWidth(width);
        setRecentTasks(*f.scope, 1);
        f.frames();
        QCOMPARE(f.windowManager->calls, calls);
    }

    // A placeholder patient's route is left for "/0" once no AI session runs on it; a named
    // patient's route stays.
    void leavesAPlaceholderPatient_data()
    {
        QTest::addColumn<QString>("record"); // placeholder, no id, named
        QTest::addColumn<bool>("sessionOnIt");
        QTest::addColumn<QString>("whileRunning");
        QTest::addColumn<QString>("afterSession");
        QTest::newRow("placeholder, no session") << "placeholder" << false << "/0" << "/0";
        QTest::newRow("placeholder while its session runs") << "placeholder" << true << "/u1" << "/0";
        QTest::newRow("record without an id") << "no id" << false << "/0" << "/0";
        QTest::newRow("named patient") << "named" << true << "/u1" << "/u1";
    }

    void leavesAPlaceholderPatient()
    {
        QFETCH(QString, record);
        QFETCH(bool, sessionOnIt);
        QFETCH(QString, whileRunning);
        QFETCH(QString, afterSession);
        const QString id = QStringLiteral("u1");
        const Patient given = record == QLatin1String("placeholder") ? named(id, true)
                              : record == QLatin1String("no id")     ? named(QString())
                                                                     : named(id);
        NavigationFixture f(QSize(800, 600), {givenRecord(id, given)});
        asPanel(f);
        if (sessionOnIt)
            f.scope->notifier(aISelectedPatientIdProvider).setState(id);
        f.go(QStringLiteral("/") + id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the "/0" page
        f.frames();
        auto *panel = f.find<MiniApp>();
        QVERIFY(panel);
        QCOMPARE(f.route(), whileRunning);
        if (whileRunning != QLatin1String("/0"))
            QCOMPARE(panel->labelText(), record == QLatin1String("placeholder") ? MiniApp::kUnidentifiedLabel
                                                                                 : QStringLiteral("Lane, Lois"));

        // The session on it ends (stopped or abandoned).
        f.scope->notifier(aISelectedPatientIdProvider).setState(std::nullopt);
        f.frames();
        QCOMPARE(f.route(), afterSession);
    }

    // A double click on the strip gives the large window back at its last place, or centred.
    void doubleClickRestores_data()
    {
        QTest::addColumn<std::optional<QPoint>>("remembered");
        QTest::addColumn<QStringList>("calls");
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint fits = area.topLeft() + QPoint(0, 20);
        QTest::newRow("centred") << std::optional<QPoint>()
                                 << QStringList{"setSize 800x600", "center", "setTitleBarStyle normal buttons",
                                                "setMinimumSize 700x500"};
        QTest::newRow("last place") << std::optional<QPoint>(fits)
                                    << QStringList{QStringLiteral("setBounds %1,%2 800x600").arg(fits.x()).arg(fits.y()),
                                                   "setTitleBarStyle normal buttons", "setMinimumSize 700x500"};
        // A place remembered on another screen layout: moved just onto the screen.
        QTest::newRow("last place past the edge")
            << std::optional<QPoint>(QPoint(area.right() - 300, fits.y()))
            << QStringList{QStringLiteral("setBounds %1,%2 800x600").arg(area.right() + 1 - 800).arg(fits.y()),
                           "setTitleBarStyle normal buttons", "setMinimumSize 700x500"};
    }

    void doubleClickRestores()
    {
        QFETCH(std::optional<QPoint>, remembered);
        QFETCH(QStringList, calls);
        NavigationFixture f;
        asPanel(f);
        if (remembered)
            f.scope->notifier(largePositionProvider).set(*remembered);
        f.windowManager->calls.clear();
        auto *panel = f.find<MiniApp>();
        panel->stripGestures()->onDoubleTap();
        f.frames();
        QCOMPARE(f.windowManager->calls, calls);
        QCOMPARE(f.route(), QStringLiteral("/0"));
    }
};

QTEST_MAIN(TestCompactPanel)
#include "test_compact_panel.moc"
