/*
 * Builds and refreshes one task row. The constructor lays a painted Frame inside a Shimmer, and
 * rebuild() recolours the fill, border, name and shimmer from the task's status on every call. It
 * recreates the indicator and actions only when the status differs from the one last built. The
 * identify and cancel coroutines set a busy flag before awaiting and clear it only if the row's
 * guard says the row still exists; rebuild() hands those flags to any recreated buttons. A left
 * press and release inside the row opens the details dialog.
 */
#include "desktop/features/tasks/task_item_widget.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/snackbar_provider.h"
#include "core/providers/task_actions.h"
#include "core/theme/theme_color.h"
#include "desktop/features/reported_action.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/features/tasks/circle_action_button.h"
#include "desktop/features/tasks/task_colors.h"
#include "desktop/features/tasks/task_detail_dialog.h"
#include "desktop/features/tasks/unassigned_task_screen.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"
#include "desktop/widgets/shimmer.h"
#include "platform/async/detached_task.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {

constexpr int kIconSize = 16;
constexpr int kIconButtonSize = 24;

// Makes the flat retry and cancel buttons: 24x24 with a 16px icon, taking no focus, so a click
// does not move keyboard focus.
QToolButton *iconButton(const QString &iconName, const QColor &color, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(materialicon::icon(iconName, color));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setFixedSize(kIconButtonSize, kIconButtonSize);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    // The 12px radius is half the button size, so the hover fill is a circle; its colour is the
    // icon colour at 12% opacity.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 12px; background: transparent; }"
                                         "QToolButton:hover { background: %1; }")
                              .arg(styleSheetColor(withOpacity(color, 0.12))));
    return button;
}

} // namespace

// The row itself: its rounded fill and border.
class TaskItemWidget::Frame final : public QWidget
{
public:
    using QWidget::QWidget;

    // Set by rebuild() from the status style; an invalid line paints no border.
    QColor fill;
    QColor line;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(fill);
        if (line.isValid())
            painter.setPen(QPen(line, 1));
        else
            painter.setPen(Qt::NoPen);
        // The half-pixel inset puts the 1px pen on whole pixels inside the widget, so the border
        // is not clipped at its edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

TaskItemWidget::TaskItemWidget(const AITask &task, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_task(task)
    , m_compact(compact)
    , m_frame(new Frame)
    , m_shimmer(new Shimmer(m_frame, taskcolors::grey, taskcolors::white, this))
    , m_row(new QHBoxLayout(m_frame))
    , m_name(new PlainLabel(m_frame))
    , m_ref(this)
{
    setObjectName(QStringLiteral("taskItem"));
    setCursor(Qt::PointingHandCursor);
    auto *outer = new QVBoxLayout(this);
    // The bottom margin is the gap between rows; in a compact row it counts toward kCompactHeight.
    outer->setContentsMargins(0, 0, 0, kSpaceBelow);
    outer->setSpacing(0);
    outer->addWidget(m_shimmer);

    if (compact) {
        // 4 above and below the tallest part (a round action, 24): 31 with the space below.
        m_frame->setFixedHeight(kCompactHeight - kSpaceBelow);
        m_row->setContentsMargins(8, 3, 8, 4);
    } else {
        m_row->setContentsMargins(12, 8, 12, 8);
    }
    m_row->setSpacing(0);
    m_name->setElideMode(Qt::ElideRight);
    m_name->setTextStyle(compact ? 12 : 13, 500);
    // Presses on the name fall through to the row, so clicking the name opens the details too.
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    // An ignored horizontal policy lets a long name shrink and elide instead of widening the row.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // Re-run on theme changes; an error task keeps its red name whatever the theme.
    ThemeFollower::attach(this, [this] {
        setTextColor(m_name, m_task.status() == TaskStatus::error ? taskcolors::red : activeTheme().colors.onSurface);
    });
    rebuild();
}

void TaskItemWidget::setTask(const AITask &task)
{
    // An unchanged task leaves every child as it is.
    if (task == m_task)
        return;
    m_task = task;
    rebuild();
}

QColor TaskItemWidget::background() const
{
    return m_frame->fill;
}

QColor TaskItemWidget::border() const
{
    return m_frame->line;
}

void TaskItemWidget::clearActions()
{
    for (QWidget *action : std::as_const(m_actions))
        delete action;
    m_actions.clear();
    m_identify = m_resolve = m_cancelCircle = nullptr;
    m_retry = m_cancel = nullptr;
    // Emptying the row from the front also drops the indicator and name entries, which is why
    // rebuild() adds both again.
    while (QLayoutItem *item = m_row->takeAt(0))
        delete item; // the spacers; widgets are deleted above or kept
}

// m_builtStatus starts empty, so the first call always builds the indicator and actions.
void TaskItemWidget::rebuild()
{
    const TaskStatus status = m_task.status();
    const TaskStatusStyle style = TaskStatusStyle::of(status);
    m_name->setText(m_task.patientName());
    setTextColor(m_name, status == TaskStatus::error ? taskcolors::red : activeTheme().colors.onSurface);
    m_frame->fill = style.background;
    m_frame->line = style.border;
    m_frame->update();

    // A processing task shimmers in either form; a completed one only in a compact row, and in
    // green.
    const bool shimmers = status == TaskStatus::processing || (m_compact && status == TaskStatus::completed);
    if (status == TaskStatus::completed)
        m_shimmer->setColors(taskcolors::green, taskcolors::white);
    else
        m_shimmer->setColors(taskcolors::grey, taskcolors::white);
    m_shimmer->setActive(shimmers);

    if (m_builtStatus == status) {
        // Same actions; only the busy states may have changed.
        if (m_identify)
            m_identify->setBusy(m_identifying);
        if (m_cancelCircle)
            m_cancelCircle->setBusy(m_cancelling);
        return;
    }
    m_builtStatus = status;

    clearActions();
    // Deleting a null indicator on the first build is harmless; a processing task gets a spinner,
    // any other status its style's icon.
    delete m_indicator;
    if (status == TaskStatus::processing) {
        auto *spinner = new ProgressSpinner(kIconSize, 2, m_frame);
        spinner->setFixedSize(kIconSize, kIconSize);
        m_indicator = spinner;
    } else {
        auto *icon = new IconView(style.iconName, kIconSize, m_frame);
        icon->setColor(style.iconColor);
        m_indicator = icon;
    }
    m_indicator->setObjectName(QStringLiteral("statusIndicator"));
    m_indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->addWidget(m_indicator, 0, Qt::AlignVCenter);
    m_row->addSpacing(8);
    m_row->addWidget(m_name, 1, Qt::AlignVCenter);

    // Captured by value into each action's callback below.
    const QString id = m_task.id();
    if (status == TaskStatus::awaitingPatient) {
        m_row->addSpacing(4);
        m_identify = new CircleActionButton(QStringLiteral("image"), QStringLiteral("Create patient from screenshot"),
                                            taskcolors::blue, [this] { runDetached(identifyFromScreenshot()); }, m_frame);
        m_identify->setBusy(m_identifying);
        m_resolve = new CircleActionButton(
            QStringLiteral("assignment_ind"), QStringLiteral("Enter patient details or add to existing patient"),
            taskcolors::blue,
            [this, id] {
                // Without a scope there are no providers to reach, so the click does nothing.
                if (m_ref.hasScope())
                    runDetached(openUnassignedTaskResolver(m_ref.scope(), id));
            },
            m_frame);
        m_cancelCircle = new CircleActionButton(QStringLiteral("close"), QStringLiteral("Cancel task"), taskcolors::grey,
                                                [this] { runDetached(cancelWaitingTask()); }, m_frame);
        m_cancelCircle->setBusy(m_cancelling);
        m_actions = {m_identify, m_resolve, m_cancelCircle};
        m_row->addWidget(m_identify, 0, Qt::AlignVCenter);
        m_row->addSpacing(4);
        m_row->addWidget(m_resolve, 0, Qt::AlignVCenter);
        m_row->addSpacing(4);
        m_row->addWidget(m_cancelCircle, 0, Qt::AlignVCenter);
    }
    if (status == TaskStatus::error) {
        m_retry = iconButton(QStringLiteral("refresh"), taskcolors::blue, QStringLiteral("retryTask"), m_frame);
        connect(m_retry, &QToolButton::clicked, this, [this, id] {
            if (m_ref.hasScope())
                runDetached(m_ref.notifier(taskActionsProvider).retryTask(id));
        });
        m_actions << m_retry;
        m_row->addWidget(m_retry, 0, Qt::AlignVCenter);
        m_row->addSpacing(8);
    }
    // A task awaiting a patient is cancelled through its circle button instead. A failed task gets
    // retry, 8 of spacing, then cancel.
    if (status == TaskStatus::error || status == TaskStatus::pending || status == TaskStatus::processing) {
        m_cancel = iconButton(QStringLiteral("close"), taskcolors::grey, QStringLiteral("cancelTask"), m_frame);
        connect(m_cancel, &QToolButton::clicked, this, [this, id] {
            if (m_ref.hasScope())
                runDetached(m_ref.notifier(taskActionsProvider).cancelTask(id));
        });
        m_actions << m_cancel;
        m_row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    }
    // On an already visible frame the new widgets are shown here at once; on a hidden one they
    // appear with the frame.
    if (m_frame->isVisible()) {
        for (QWidget *action : std::as_const(m_actions))
            action->show();
        m_indicator->show();
    }
}

// A second click while one is running, or one without a scope, is ignored. Providers are read
// before the first await.
QCoro::Task<> TaskItemWidget::identifyFromScreenshot()
{
    if (m_identifying || !m_ref.hasScope())
        co_return;
    auto alive = m_ref.guard();
    const std::shared_ptr<AIRepository> pipeline = m_ref.read(aiRepositoryProvider);
    const std::shared_ptr<SnackbarMessenger> snackbar = m_ref.read(snackbarMessageProvider);
    m_identifying = true;
    if (m_identify)
        m_identify->setBusy(true);
    // The pipeline shows its own messages; what it cannot handle is still told, never thrown.
    QCoro::Task<> identify = [](std::shared_ptr<AIRepository> pipeline, QString id) -> QCoro::Task<> {
        // The repository and id arrive as parameters, not captures, so they live in the coroutine
        // frame and outlast this call's locals.
        QCoro::Task<bool> call = pipeline->identifyUnassignedTask(id);
        co_await std::move(call);
    }(pipeline, m_task.id());
    // The snackbar and the log prefix and user message go to awaitReportingFailure; its bool
    // result is awaited but not checked.
    QCoro::Task<bool> reported = awaitReportingFailure(
        std::move(identify), snackbar,
        {QStringLiteral("[AiTasks] identify failed: "), QStringLiteral("Could not identify the patient from the screenshot.")});
    co_await std::move(reported);
    // If the row was deleted during the await, its members must not be touched.
    if (!alive)
        co_return;
    m_identifying = false;
    if (m_identify)
        m_identify->setBusy(false);
}

// Same pattern as identifyFromScreenshot(): m_cancelling blocks repeat clicks, and is cleared only
// while the row still exists.
QCoro::Task<> TaskItemWidget::cancelWaitingTask()
{
    if (m_cancelling || !m_ref.hasScope())
        co_return;
    auto alive = m_ref.guard();
    m_cancelling = true;
    if (m_cancelCircle)
        m_cancelCircle->setBusy(true);
    // The task actions show a failure; the task then stays as it was.
    QCoro::Task<> cancel = m_ref.notifier(taskActionsProvider).cancelTask(m_task.id());
    co_await std::move(cancel);
    if (!alive)
        co_return;
    m_cancelling = false;
    if (m_cancelCircle)
        m_cancelCircle->setBusy(false);
}

void TaskItemWidget::openDetails()
{
    // Opened over the top-level window rather than the row.
    showTaskDetails(m_task, window());
}

void TaskItemWidget::mousePressEvent(QMouseEvent *event)
{
    // Remembers whether a left press began here; accepting keeps the press from reaching parent
    // widgets.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TaskItemWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press and a left release inside the row, so dragging out before release
    // opens nothing; m_pressed is reset either way.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        openDetails();
}

} // namespace kelvo
