/*
 * Maps TaskStatus to and from its stored names. Parsing walks allTaskStatuses and compares each
 * taskStatusName, so a new value needs both a list entry and a switch case.
 */
#include "core/models/task_status.h"

namespace kelvo {

const QList<TaskStatus> &allTaskStatuses()
{
    static const QList<TaskStatus> statuses = {
        TaskStatus::awaitingPatient, TaskStatus::pending,   TaskStatus::processing,
        TaskStatus::completed,       TaskStatus::error,     TaskStatus::canceled,
    };
    return statuses;
}

QString taskStatusName(TaskStatus status)
{
    switch (status) {
    case TaskStatus::awaitingPatient: return QStringLiteral("awaitingPatient");
    case TaskStatus::pending: return QStringLiteral("pending");
    case TaskStatus::processing: return QStringLiteral("processing");
    case TaskStatus::completed: return QStringLiteral("completed");
    case TaskStatus::error: return QStringLiteral("error");
    case TaskStatus::canceled: return QStringLiteral("canceled");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("error");
}

TaskStatus taskStatusFromName(const QString &name)
{
    for (TaskStatus status : allTaskStatuses()) {
        if (taskStatusName(status) == name)
            return status;
    }
    // A name that matches nothing, such as "Pending" with a capital letter, reads as error.
    return TaskStatus::error;
}

TaskStatus taskStatusFromValue(const firestore::Value &value)
{
    // A non-text reads as error without any name comparison.
    return value.isString() ? taskStatusFromName(value.toString()) : TaskStatus::error;
}

QString textForm(TaskStatus status)
{
    return QStringLiteral("TaskStatus.") + taskStatusName(status);
}

} // namespace kelvo
