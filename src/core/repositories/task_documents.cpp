/*
 * Reads and writes AI task documents kept under each patient's tasks subcollection. Public methods
 * copy the database handle and their arguments into free coroutines, so a call may outlive the
 * TaskDocuments that started it. Write maps are built by plain helper functions before any
 * coroutine awaits them. Status changes run as a transaction that reads the task and only queues
 * an update when the stored status is allowed. Both watch methods share taskListStream, which
 * turns each query snapshot into a list and logs documents that fail to parse.
 */
#include "core/repositories/task_documents.h"

#include "core/models/truncate_utf16.h"
#include "core/repositories/document_ids.h"
#include "core/repositories/storage_documents.h"
#include "platform/log/console_log.h"

namespace kelvo {

using firestore::DocumentSnapshot;
using firestore::Map;
using firestore::Value;
using namespace storage;

namespace {

// The maps written below are built here, outside the coroutines: GCC 12 mishandles braced
// initializer lists inside coroutine bodies.

Map newTaskDocument(const QString &uid, const QString &patientId, const QString &patientName, TaskStatus status,
                    const QString &deviceId, const std::optional<QString> &errorMessage)
{
    // transcript and noteUpdates are written as the empty Value(). errorMessage is added only when
    // given, and it is written in full, without the truncation that transitionUpdate applies.
    Map data{
        {QStringLiteral("userId"), uid},
        {QStringLiteral("patientId"), patientId},
        {QStringLiteral("patientName"), patientName},
        {QStringLiteral("status"), taskStatusName(status)},
        {QStringLiteral("createdAt"), Value::serverTimestamp()},
        {QStringLiteral("deviceId"), deviceId},
        {QStringLiteral("transcript"), Value()},
        {QStringLiteral("noteUpdates"), Value()},
    };
    if (errorMessage)
        data.insert(QStringLiteral("errorMessage"), *errorMessage);
    // A task created directly in the error state has already ended, so it gets completedAt just as
    // a transition to error would.
    if (status == TaskStatus::error)
        data.insert(QStringLiteral("completedAt"), Value::serverTimestamp());
    return data;
}

// The message is written for `error` only (kept to its longest length); every other status
// clears it. Only an ended task gets completedAt.
Map transitionUpdate(TaskStatus newStatus, const std::optional<QString> &errorMessage)
{
    // Example: error with message m writes status, updatedAt, m cut to maxErrorMessageLength, and
    // completedAt. Error with no message writes the empty value instead of m. Completed writes an
    // empty errorMessage plus completedAt. Any other status writes only status, updatedAt and the
    // empty errorMessage.
    const bool failed = newStatus == TaskStatus::error;
    Map update{
        {QStringLiteral("status"), taskStatusName(newStatus)},
        {QStringLiteral("updatedAt"), Value::serverTimestamp()},
        {QStringLiteral("errorMessage"),
         failed && errorMessage ? Value(truncateUtf16(*errorMessage, AITask::maxErrorMessageLength)) : Value()},
    };
    if (newStatus == TaskStatus::completed || failed)
        update.insert(QStringLiteral("completedAt"), Value::serverTimestamp());
    return update;
}

Map discontinuedUpdate(const QString &taskId)
{
    // arrayUnion adds the id only if it is not already present, so discontinuing the same task
    // twice leaves a single entry.
    return {{QStringLiteral("discontinuedTasks"), Value::arrayUnion(firestore::Array{taskId})}};
}

// A stream of task lists over a query's live results; unreadable documents are left out.
Stream<QList<AITask>> taskListStream(const firestore::Query &query)
{
    return snapshotStream<QList<AITask>>(
        query,
        [](const StreamSink<QList<AITask>> &sink, const firestore::QuerySnapshot &snapshot) {
            QList<AITask> tasks;
            // Each document is parsed on its own, so one bad document does not hide the rest; the
            // list keeps the query's order.
            for (const DocumentSnapshot &document : snapshot.docs) {
                try {
                    tasks.append(AITask::fromDocument(document));
                } catch (...) {
                    consoleLog(QStringLiteral("[Storage Repo][Tasks] skipping ") + document.id() + QStringLiteral(": ") + currentError());
                }
            }
            // A snapshot with no readable tasks still emits an empty list.
            sink.add(tasks);
        },
        passError<QList<AITask>>);
}

// The coroutines below take everything by value and never touch the object that started them.

QCoro::Task<> writeNewTask(firestore::Firestore db, UidSource signedInUid, QString taskId, QString patientId, QString patientName,
                           TaskStatus status, QString deviceId, std::optional<QString> errorMessage)
{
    // The uid is read when the task runs. With nobody signed in, this throws before any id check
    // or write.
    const QString uid = requireSignedIn(signedInUid);
    const firestore::DocumentReference document = taskDoc(db, patientId, taskId);
    QCoro::Task<> write = document.set(newTaskDocument(uid, patientId, patientName, status, deviceId, errorMessage));
    co_await std::move(write);
}

QCoro::Task<bool> applyTransition(firestore::Transaction &transaction, firestore::DocumentReference document, QList<TaskStatus> allowed,
                                  Map update)
{
    QCoro::Task<DocumentSnapshot> read = transaction.get(document);
    const DocumentSnapshot snapshot = co_await std::move(read);
    // A missing document, or a stored status not in `allowed`, returns false with no update
    // queued, so the transaction commits nothing.
    if (!snapshot.exists() || !allowed.contains(taskStatusFromValue(snapshot.get(QStringLiteral("status")))))
        co_return false;
    // The update is only queued here; it takes effect when the transaction commits.
    transaction.update(document, update);
    co_return true;
}

QCoro::Task<bool> runTransition(firestore::Firestore db, QString patientId, QString taskId, QList<TaskStatus> allowed,
                                TaskStatus newStatus, std::optional<QString> errorMessage)
{
    // taskDoc throws on refused ids before any transaction is started.
    const firestore::DocumentReference document = taskDoc(db, patientId, taskId);
    const Map update = transitionUpdate(newStatus, errorMessage);
    // The body holds copies because a Firestore transaction body may run more than once. Each run
    // reads the status again before deciding.
    const std::function<QCoro::Task<bool>(firestore::Transaction &)> body = [document, allowed, update](firestore::Transaction &transaction) {
        return applyTransition(transaction, document, allowed, update);
    };
    QCoro::Task<bool> transaction = db.runTransaction<bool>(body);
    const bool moved = co_await std::move(transaction);
    co_return moved;
}

QCoro::Task<> addDiscontinued(firestore::Firestore db, QString patientId, QString taskId)
{
    // Both ids are checked before the write. update, unlike set, fails when the patient document
    // does not exist.
    requireDocumentId(taskId, "task");
    QCoro::Task<> write = writablePatientDoc(db, patientId).update(discontinuedUpdate(taskId));
    co_await std::move(write);
}

} // namespace

TaskDocuments::TaskDocuments(firestore::Firestore db, UidSource signedInUid)
    : m_db(std::move(db))
    , m_signedInUid(std::move(signedInUid))
{
}

QCoro::Task<> TaskDocuments::createTask(QString taskId, QString patientId, QString patientName, TaskStatus status, QString deviceId,
                                        std::optional<QString> errorMessage) const
{
    return writeNewTask(m_db, m_signedInUid, std::move(taskId), std::move(patientId), std::move(patientName), status,
                        std::move(deviceId), std::move(errorMessage));
}

QCoro::Task<bool> TaskDocuments::transitionTask(QString patientId, QString taskId, QList<TaskStatus> allowed, TaskStatus newStatus,
                                                std::optional<QString> errorMessage) const
{
    return runTransition(m_db, std::move(patientId), std::move(taskId), std::move(allowed), newStatus, std::move(errorMessage));
}

Stream<QList<AITask>> TaskDocuments::watchTasks(const QString &uid) const
{
    // A collection-group query over every tasks subcollection, filtered by userId, newest
    // createdAt first, and capped at watchedTaskCount (20).
    return taskListStream(m_db.collectionGroup(tasksCollection)
                              .whereEqualTo(QStringLiteral("userId"), uid)
                              .orderBy(QStringLiteral("createdAt"), firestore::Direction::Descending)
                              .limit(watchedTaskCount));
}

Stream<QList<AITask>> TaskDocuments::watchPatientTasks(const QString &patientId, const QString &uid) const
{
    // Only isDocumentId is checked here, not the writable-id rule used by writes. A failing id
    // yields a single empty list and no Firestore listener.
    if (!isDocumentId(patientId))
        return Stream<QList<AITask>>::value({});
    return taskListStream(m_db.collection(patientsCollection)
                              .doc(patientId)
                              .collection(tasksCollection)
                              .whereEqualTo(QStringLiteral("userId"), uid)
                              .orderBy(QStringLiteral("createdAt"), firestore::Direction::Descending));
}

QCoro::Task<> TaskDocuments::discontinueTask(QString patientId, QString taskId) const
{
    return addDiscontinued(m_db, std::move(patientId), std::move(taskId));
}

} // namespace kelvo
