#pragma once

#include "core/models/ai_task.h"
#include "core/models/task_status.h"
#include "core/repositories/uid_source.h"
#include "platform/async/stream.h"
#include "platform/firebase/firestore/firestore.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelvo {

// The AI tasks: patients/{patientId}/tasks/{taskId}, and all of a physician's tasks as the
// collection group "tasks". Writes and transactions pass their failures to the caller; in the
// streams an unreadable document is skipped with "[Storage Repo][Tasks] skipping ".
class TaskDocuments
{
public:
    // The most tasks the physician's task stream holds (the newest).
    static constexpr int watchedTaskCount = 20;

    TaskDocuments(firestore::Firestore db, UidSource signedInUid);

    // Writes a new task of the signed-in physician (the whole document). Fails with
    // "No authenticated user found" when nobody is signed in.
    QCoro::Task<> createTask(QString taskId, QString patientId, QString patientName, TaskStatus status, QString deviceId,
                             std::optional<QString> errorMessage) const;
    // Moves the task to `newStatus` when its current status is one of `allowed`, in one
    // transaction; false, with nothing written, when it is missing or has moved on. The error
    // message (kept to AITask::maxErrorMessageLength) is written for `error` only; every other
    // status clears it.
    QCoro::Task<bool> transitionTask(QString patientId, QString taskId, QList<TaskStatus> allowed, TaskStatus newStatus,
                                     std::optional<QString> errorMessage) const;
    // The physician's newest tasks over all patients (watchedTaskCount), newest first.
    Stream<QList<AITask>> watchTasks(const QString &uid) const;
    // All of the physician's tasks under one patient, newest first. An id that is no document
    // gives one empty list and no query.
    Stream<QList<AITask>> watchPatientTasks(const QString &patientId, const QString &uid) const;
    // Adds the task id to the patient's discontinuedTasks (the patient must exist).
    QCoro::Task<> discontinueTask(QString patientId, QString taskId) const;

private:
    firestore::Firestore m_db;
    UidSource m_signedInUid;
};

} // namespace kelvo
