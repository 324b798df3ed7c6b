#pragma once

#include "platform/firebase/firestore/value.h"

#include <QList>
#include <QString>

namespace kelvo {

// Where an AI task stands; stored in a task document as the value's name.
enum class TaskStatus {
    awaitingPatient,
    pending,
    processing,
    completed,
    error,
    canceled,
};

// Every value, in declaration order.
const QList<TaskStatus> &allTaskStatuses();

// The stored text: "awaitingPatient", "pending", ..., "canceled".
QString taskStatusName(TaskStatus status);

// The value whose name equals `name`; any other text reads as `error`.
TaskStatus taskStatusFromName(const QString &name);

// A stored status: a text naming a value gives it; any other value (another text, null, a
// number) reads as `error`.
TaskStatus taskStatusFromValue(const firestore::Value &value);

// The text form: "TaskStatus." and the name.
QString textForm(TaskStatus status);

} // namespace kelvo
