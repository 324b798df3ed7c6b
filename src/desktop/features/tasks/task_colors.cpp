/*
 * Maps each task status to the icon, icon colour, fill and border a task row uses. Only
 * awaitingPatient and error get a stronger tint and a border; the other statuses share a 5 % grey
 * fill.
 */
#include "desktop/features/tasks/task_colors.h"

#include "core/theme/theme_color.h"

namespace kelvo {

TaskStatusStyle TaskStatusStyle::of(TaskStatus status)
{
    using namespace taskcolors;
    const QColor quiet = withOpacity(grey, 0.05);
    switch (status) {
    case TaskStatus::awaitingPatient:
        return {QStringLiteral("person_search"), amber, withOpacity(amber, 0.12), withOpacity(amber, 0.5)};
    case TaskStatus::pending:
        return {QStringLiteral("schedule"), orange, quiet, QColor()};
    case TaskStatus::processing:
        // An empty icon name marks the status that shows a spinner instead.
        return {QString(), grey, quiet, QColor()};
    case TaskStatus::completed:
        return {QStringLiteral("check_circle"), green, quiet, QColor()};
    case TaskStatus::error:
        return {QStringLiteral("error"), red, withOpacity(red, 0.10), withOpacity(red, 0.3)};
    case TaskStatus::canceled:
        return {QStringLiteral("cancel"), grey, quiet, QColor()};
    }
    // Reached only for a value that matches none of the cases, which is then shown as an error.
    return {QStringLiteral("error"), red, withOpacity(red, 0.10), withOpacity(red, 0.3)};
}

} // namespace kelvo
