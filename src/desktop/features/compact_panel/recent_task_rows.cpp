/*
 * Lists the recent AI tasks as fixed-height rows, one per task of recentTasksProvider. Each row
 * has a status icon, the patient's name and the status text. build() re-runs whenever the provider
 * changes and replaces every row with new ones.
 */
#include "desktop/features/compact_panel/recent_task_rows.h"

#include "core/providers/ai_tasks.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/window/compact_panel_geometry.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelvo {

namespace {

QString statusText(TaskStatus status)
{
    switch (status) {
    case TaskStatus::awaitingPatient:
        return QStringLiteral("Waiting for patient");
    case TaskStatus::pending:
        return QStringLiteral("Pending");
    case TaskStatus::processing:
        return QStringLiteral("Processing");
    case TaskStatus::completed:
        return QStringLiteral("Completed");
    case TaskStatus::error:
        return QStringLiteral("Error");
    case TaskStatus::canceled:
        return QStringLiteral("Canceled");
    }
    // A status outside the listed cases gets empty text.
    return QString();
}

QString iconOf(TaskStatus status)
{
    switch (status) {
    case TaskStatus::completed:
        return QStringLiteral("check_circle");
    case TaskStatus::error:
        return QStringLiteral("error");
    case TaskStatus::awaitingPatient:
        return QStringLiteral("person_search");
    default:
        // Pending, processing, canceled and any other unlisted status share the hourglass icon.
        return QStringLiteral("hourglass_top");
    }
}

QWidget *taskRow(const AITask &task)
{
    auto *row = new QWidget;
    row->setFixedHeight(compactpanel::taskRowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);
    auto *icon = new IconView(iconOf(task.status()), 16, row);
    // Only error tasks take the error colour; every other status is tinted with the primary
    // colour.
    icon->setColorRole(task.status() == TaskStatus::error ? &ColorScheme::error : &ColorScheme::primary);
    auto *name = new PlainLabel(task.patientName().isEmpty() ? QStringLiteral("Unidentified Patient") : task.patientName(), row);
    name->setElideMode(Qt::ElideRight);
    name->setTextStyle(13, 600);
    // An Ignored horizontal policy lets the name shrink below its text width, so long names are
    // cut with an ellipsis instead of widening the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *status = new PlainLabel(statusText(task.status()), row);
    status->setTextStyle(11);
    layout->addWidget(icon);
    layout->addWidget(name, 1);
    layout->addWidget(status);
    return row;
}

} // namespace

RecentTaskRows::RecentTaskRows(QWidget *parent)
    : QWidget(parent)
    , m_rows(new QVBoxLayout(this))
    , m_ref(this)
{
    setObjectName(QStringLiteral("recentTaskRows"));
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_ref.setBuild([this] { build(); });
}

int RecentTaskRows::rowCount() const
{
    // Since build() adds one widget per task, this equals the number of tasks in the last build.
    return m_rows->count();
}

void RecentTaskRows::build()
{
    const QList<AITask> tasks = m_ref.watch(recentTasksProvider);
    // takeAt(0) returns null once the layout is empty. Each item's widget and the item itself are
    // deleted, so old rows never pile up.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const AITask &task : tasks)
        m_rows->addWidget(taskRow(task));
}

} // namespace kelvo
