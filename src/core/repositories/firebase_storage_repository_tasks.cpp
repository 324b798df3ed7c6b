/*
 * Writes, transitions and watches the AI task documents under patients/{patientId}/tasks. Creation
 * and transition build their field maps first and then write them. A transition reads the task
 * inside a transaction and updates it only when its current status is one of the allowed ones. The
 * watchers turn live query results into task lists through taskListStream, which parses each
 * document with taskFromDoc and drops those that fail. Writes check the task id and reach the
 * patient through writablePatientDoc.
 */
#include "core/repositories/firebase_storage_repository.h"

#include "core/models/record_fields.h"
#include "core/models/truncate_utf16.h"
#include "core/repositories/document_ids.h"
#include "platform/async/async_error.h"
#include "platform/log/console_log.h"

// The task half of the storage repository: patients/{patientId}/tasks/{taskId}, and all of a
// physician's tasks as the collection group "tasks".

namespace kelvo {

using firestore::DocumentSnapshot;
using firestore::FirestoreException;
using firestore::Map;
using firestore::Value;

namespace {

// Also the collection-group id, so watchTasks sees the task subcollection of every patient.
const QString tasksCollection = QStringLiteral("tasks");

// The id of the patient document holding a task ("patients/p1/tasks/t1" → "p1").
QString holdingPatientId(const DocumentSnapshot &document)
{
    // A task's parent path is its tasks collection, so the segment before the last is the patient
    // id; a path with fewer than two segments gives an empty id.
    const QStringList segments = document.parentPath().split(QLatin1Char('/'));
    return segments.size() >= 2 ? segments.at(segments.size() - 2) : QString();
}

// A stream of task lists over a query's live results; unreadable documents are left out.
Stream<QList<AITask>> taskListStream(const firestore::Query &query)
{
    // The listener registration is held in a shared_ptr so the copyable cancel function can remove
    // it when the stream is cancelled.
    return Stream<QList<AITask>>([query](StreamSink<QList<AITask>> sink) -> std::function<void()> {
        auto registration = std::make_shared<firestore::ListenerRegistration>(query.addSnapshotListener(
            [sink](const firestore::QuerySnapshot &snapshot) {
                QList<AITask> tasks;
                for (const DocumentSnapshot &document : snapshot.docs) {
                    // A document that fails to parse drops only itself; the list is still
                    // delivered, possibly empty.
                    try {
                        tasks.append(FirebaseStorageRepository::taskFromDoc(document));
                    } catch (...) {
                        consoleLog(QStringLiteral("[Storage Repo][Tasks] skipping ") + document.id() + QStringLiteral(": ")
                                   + describeException(std::current_exception()));
                    }
                }
                sink.add(tasks);
            },
            [sink](const FirestoreException &error) { sink.addError(AsyncError::fromException(std::make_exception_ptr(error))); }));
        return [registration] { registration->remove(); };
    });
}

} // namespace

firestore::DocumentReference FirebaseStorageRepository::taskDoc(const QString &patientId, const QString &taskId) const
{
    // A task id that is not one path segment is refused before any reference is built.
    requireDocumentId(taskId, "task");
    return writablePatientDoc(patientId).collection(tasksCollection).doc(taskId);
}

QCoro::Task<> FirebaseStorageRepository::createTask(QString taskId, QString patientId, QString patientName, TaskStatus status,
                                                    QString deviceId, std::optional<QString> errorMessage)
{
    // Holds the repository alive across the coroutine's awaits.
    const auto self = shared_from_this();
    const QString uid = signedInUid();
    const firestore::DocumentReference document = taskDoc(patientId, taskId);
    // transcript and noteUpdates start as null fields, and createdAt is a server time.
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
    // A task created already in the error state is finished, so it also gets a completedAt.
    if (status == TaskStatus::error)
        data.insert(QStringLiteral("completedAt"), Value::serverTimestamp());
    co_await document.set(data);
}

QCoro::Task<bool> FirebaseStorageRepository::transitionTask(QString patientId, QString taskId, QList<TaskStatus> allowed,
                                                            TaskStatus newStatus, std::optional<QString> errorMessage)
{
    const auto self = shared_from_this();
    const firestore::DocumentReference document = taskDoc(patientId, taskId);
    // errorMessage is written on every transition: null unless the new status is error and a
    // message was given, and then it is cut to maxErrorMessageLength UTF-16 units.
    Map update{
        {QStringLiteral("status"), taskStatusName(newStatus)},
        {QStringLiteral("updatedAt"), Value::serverTimestamp()},
        {QStringLiteral("errorMessage"),
         newStatus == TaskStatus::error && errorMessage ? Value(truncateUtf16(*errorMessage, maxErrorMessageLength)) : Value()},
    };
    if (newStatus == TaskStatus::completed || newStatus == TaskStatus::error)
        update.insert(QStringLiteral("completedAt"), Value::serverTimestamp());
    // The lambda captures copies of the reference, allowed list and update; the result is
    // applyTransition's, where false means nothing was written.
    co_return co_await db().runTransaction<bool>([document, allowed, update](firestore::Transaction &transaction) {
        return applyTransition(transaction, document, allowed, update);
    });
}

QCoro::Task<bool> FirebaseStorageRepository::applyTransition(firestore::Transaction &transaction, firestore::DocumentReference document,
                                                             QList<TaskStatus> allowed, Map update)
{
    const DocumentSnapshot snapshot = co_await transaction.get(document);
    // For example, allowed {pending} with a stored status of completed gives false and no write; a
    // missing task also gives false.
    if (!snapshot.exists() || !allowed.contains(parseTaskStatus(snapshot.get(QStringLiteral("status")))))
        co_return false;
    transaction.update(document, update);
    co_return true;
}

Stream<QList<AITask>> FirebaseStorageRepository::watchTasks(const QString &uid) const
{
    // Only the 20 newest tasks of uid by createdAt, across the tasks of every patient.
    return taskListStream(db().collectionGroup(tasksCollection)
                              .whereEqualTo(QStringLiteral("userId"), uid)
                              .orderBy(QStringLiteral("createdAt"), firestore::Direction::Descending)
                              .limit(20));
}

Stream<QList<AITask>> FirebaseStorageRepository::watchPatientTasks(const QString &patientId, const QString &uid) const
{
    // An id that is not one path segment gets a single empty list and no listen.
    if (!isDocumentId(patientId))
        return Stream<QList<AITask>>::value({});
    return taskListStream(db().collection(patientsCollection)
                              .doc(patientId)
                              .collection(tasksCollection)
                              .whereEqualTo(QStringLiteral("userId"), uid)
                              .orderBy(QStringLiteral("createdAt"), firestore::Direction::Descending));
}

QCoro::Task<> FirebaseStorageRepository::discontinueTask(QString patientId, QString taskId)
{
    const auto self = shared_from_this();
    requireDocumentId(taskId, "task");
    // arrayUnion adds the id only if it is absent, so discontinuing the same task twice leaves one
    // entry.
    const Map data{{QStringLiteral("discontinuedTasks"), Value::arrayUnion(firestore::Array{taskId})}};
    // The mark is kept on the patient document, not on the task.
    co_await writablePatientDoc(patientId).update(data);
}

AITask FirebaseStorageRepository::taskFromDoc(const DocumentSnapshot &document)
{
    using namespace record_fields;
    const Map &data = document.data();
    AITaskFields fields;
    fields.id = document.id();
    // Without a stored patientId, the id taken from the document's path is used.
    fields.patientId = readText(data, QStringLiteral("patientId")).value_or(holdingPatientId(document));
    fields.patientName = readText(data, QStringLiteral("patientName")).value_or(QString());
    fields.status = parseTaskStatus(document.get(QStringLiteral("status")));
    // A task with no readable createdAt gets the current local time, so it reads as just created.
    fields.createdAt = readTime(data, QStringLiteral("createdAt")).value_or(LocalDateTime::now());
    fields.completedAt = readTime(data, QStringLiteral("completedAt"));
    fields.errorMessage = readText(data, QStringLiteral("errorMessage"));
    fields.deviceId = readText(data, QStringLiteral("deviceId"));
    fields.transcript = readText(data, QStringLiteral("transcript"));
    // noteUpdates is set only when it is a map; the null written at creation leaves it unset.
    const Value noteUpdates = document.get(QStringLiteral("noteUpdates"));
    if (noteUpdates.isMap())
        fields.noteUpdates = noteUpdates.toMap();
    return AITask(std::move(fields));
}

TaskStatus FirebaseStorageRepository::parseTaskStatus(const Value &value)
{
    return taskStatusFromValue(value);
}

} // namespace kelvo
