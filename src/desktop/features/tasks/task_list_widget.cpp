/*
 * Shows the tasks in one of two forms: a compact column of recent tasks, or a collapsible "Tasks"
 * tile with a scrolling list of all tasks. build() is the ref's build callback. It chooses the
 * form from the fixed setting or from the window width, and syncRows() reuses rows by task id. The
 * widget filters its top-level window's events. A resize that crosses kCompactMaxWindowWidth marks
 * a rebuild; any other resize only refits the tile list.
 */
#include "desktop/features/tasks/task_list_widget.h"

#include "core/providers/ai_tasks.h"
#include "desktop/features/tasks/task_colors.h"
#include "desktop/features/tasks/task_item_widget.h"
#include "desktop/widgets/expandable_tile.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// Makes `items` show `tasks` in order: a row per task, kept by task id (with its busy flags)
// while the task stays listed.
void syncRows(QList<TaskItemWidget *> &items, const QList<AITask> &tasks, bool compact, QWidget *host,
              QVBoxLayout *layout, int insertAt)
{
    // Rows are taken out by id, so whatever remains afterwards belongs to tasks no longer listed.
    // Example: rows A, B, C and tasks C, D: C is updated, D is created, A and B are deleted, and
    // the order becomes C, D.
    QHash<QString, TaskItemWidget *> byId;
    for (TaskItemWidget *item : std::as_const(items))
        byId.insert(item->task().id(), item);
    QList<TaskItemWidget *> next;
    for (const AITask &task : tasks) {
        TaskItemWidget *item = byId.take(task.id());
        if (!item)
            item = new TaskItemWidget(task, compact, host);
        else
            item->setTask(task);
        next << item;
    }
    for (TaskItemWidget *gone : std::as_const(byId))
        delete gone;
    // Removing and reinserting each row at insertAt + i puts reused rows in the new order; at 0
    // they stay ahead of the tile's trailing stretch.
    for (qsizetype i = 0; i < next.size(); ++i) {
        layout->removeWidget(next[i]);
        layout->insertWidget(int(insertAt + i), next[i]);
        next[i]->show();
    }
    items = next;
}

} // namespace

TaskListWidget::TaskListWidget(std::optional<bool> compact, QWidget *parent)
    : QWidget(parent)
    , m_compactField(compact)
    , m_column(new QWidget(this))
    , m_columnLayout(new QVBoxLayout(m_column))
    , m_tile(new ExpandableTile(QStringLiteral("Tasks"), this))
    , m_scroll(new QScrollArea)
    , m_tileRows(new QWidget)
    , m_tileLayout(new QVBoxLayout(m_tileRows))
    , m_ref(this)
{
    setObjectName(QStringLiteral("taskList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_column);
    layout->addWidget(m_tile);

    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);

    m_tile->setDense(true);
    PlainLabel *title = m_tile->titleLabel();
    title->setTextStyle(12, 700);
    m_tileLayout->setContentsMargins(8, 0, 8, 0);
    m_tileLayout->setSpacing(0);
    // Rows are inserted before this stretch, so they pack at the top of the scroll area.
    m_tileLayout->addStretch();
    m_tileRows->setAutoFillBackground(false);
    m_scroll->setWidget(m_tileRows);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent backgrounds let the tile's colour show behind the rows.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_tile->setContent(m_scroll);

    // Both forms stay hidden until build() chooses one.
    m_column->hide();
    m_tile->hide();
    m_ref.setBuild([this] { build(); });
}

TaskListWidget::~TaskListWidget()
{
    // The window can outlive this widget, so its filter is removed here.
    if (m_window)
        m_window->removeEventFilter(this);
}

QList<TaskItemWidget *> TaskListWidget::rows() const
{
    // Rows of the form not shown are kept but never returned.
    if (m_showsNothing)
        return {};
    return m_compactForm ? m_columnItems : m_tileItems;
}

void TaskListWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followWindow();
}

void TaskListWidget::followWindow()
{
    QWidget *top = window();
    // A widget that is its own window has nothing to follow.
    if (top == m_window || top == this)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = top;
    m_window->installEventFilter(this);
    // The form depends on the window's width, so a new window needs a rebuild.
    m_ref.markNeedsBuild();
}

bool TaskListWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        // Only a width change that flips the form needs a rebuild; other resizes just refit the
        // tile's height.
        if (!m_compactField && (m_window->width() <= kCompactMaxWindowWidth) != m_compactForm)
            m_ref.markNeedsBuild();
        else
            fitTileList();
    }
    return QWidget::eventFilter(watched, event);
}

void TaskListWidget::build()
{
    followWindow();
    const QList<AITask> tasks = m_ref.watch(aiTasksProvider);
    const QList<AITask> recent = m_ref.watch(recentTasksProvider);
    m_compactForm = m_compactField ? *m_compactField : window()->width() <= kCompactMaxWindowWidth;

    // Nothing shows without any tasks, or in the compact form without recent ones.
    if (tasks.isEmpty() || (m_compactForm && recent.isEmpty())) {
        m_showsNothing = true;
        m_column->hide();
        m_tile->hide();
        return;
    }
    m_showsNothing = false;

    if (m_compactForm) {
        m_tile->hide();
        syncRows(m_columnItems, recent, true, m_column, m_columnLayout, 0);
        m_column->show();
        return;
    }

    // Compact rows stay alive while hidden, ready if the form switches back.
    m_column->hide();
    const auto anyIn = [&tasks](std::initializer_list<TaskStatus> statuses) {
        for (const AITask &task : tasks) {
            for (TaskStatus status : statuses) {
                if (task.status() == status)
                    return true;
            }
        }
        return false;
    };
    // Priority: an error or waiting task gives the amber alert icon, else an open task gives a
    // spinner, else history.
    QString kind = QStringLiteral("history");
    if (anyIn({TaskStatus::error, TaskStatus::awaitingPatient}))
        kind = QStringLiteral("error_outline");
    else if (anyIn({TaskStatus::pending, TaskStatus::processing}))
        kind = QStringLiteral("spinner");
    // The leading widget is replaced only when its kind changes, so a running spinner is not
    // restarted.
    if (kind != m_leadingKind) {
        m_leadingKind = kind;
        if (kind == QLatin1String("spinner")) {
            auto *spinner = new ProgressSpinner(16, 2);
            spinner->setFixedSize(16, 16);
            m_tile->setLeading(spinner);
        } else {
            auto *icon = new IconView(kind, 16);
            if (kind == QLatin1String("error_outline"))
                icon->setColor(taskcolors::amber);
            else
                icon->setColorRole(&ColorScheme::onSurfaceVariant);
            m_tile->setLeading(icon);
        }
        m_tile->leading()->setObjectName(QStringLiteral("tasksLeading"));
        m_tile->leading()->show();
    }
    syncRows(m_tileItems, tasks, false, m_tileRows, m_tileLayout, 0);
    m_tile->show();
    fitTileList();
}

void TaskListWidget::fitTileList()
{
    if (m_compactForm || m_showsNothing)
        return;
    // Example: five 50-high rows in a 600-high window give 250 against a limit of 200, so the list
    // is 200 high and scrolls.
    int content = m_tileLayout->contentsMargins().top() + m_tileLayout->contentsMargins().bottom();
    for (TaskItemWidget *item : std::as_const(m_tileItems))
        content += item->sizeHint().height();
    const int limit = window()->height() / 3;
    m_scroll->setFixedHeight(std::min(content, limit));
}

} // namespace kelvo
