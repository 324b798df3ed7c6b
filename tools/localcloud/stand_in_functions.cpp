/*
 * Answers four callable functions against the database with deterministic results: run picks the
 * handler by name, and each handler returns a JSON answer or throws FunctionError carrying a
 * status. Because writes go straight to the database, handlers confirm through attachedPatient
 * that the caller is attached to each patient they name and, inside transactions, that the task's
 * userId is the caller. processAiTaskV2 claims a task in one transaction, awaits the listener
 * outside any transaction, and finishes in a second transaction that gives up if the status
 * changed meanwhile. Moving a waiting task copies and deletes it in one transaction; deleting
 * patients and their tasks goes document by document, outside transactions.
 */
#include "stand_in_functions.h"

#include "core/models/patient.h"
#include "core/models/task_status.h"

#include <QJsonArray>

namespace kelvo::localcloud {

namespace {

using firestore::Array;
using firestore::DocumentReference;
using firestore::DocumentSnapshot;
using firestore::Map;
using firestore::Transaction;
using firestore::Value;

// A missing or non-string key gives an empty QString, since QJsonValue::toString returns an empty
// string for those.
QString text(const QJsonObject &data, const char *key)
{
    return data.value(QLatin1String(key)).toString();
}

// Passes the stored status through the TaskStatus enum, so the comparisons below are made against
// the canonical name.
QString statusOf(const DocumentSnapshot &task)
{
    return taskStatusName(taskStatusFromValue(task.get(QStringLiteral("status"))));
}

bool isAttached(const DocumentSnapshot &patient, const QString &uid)
{
    // Compares whole elements, so the uid must appear as its own string entry in the array.
    return patient.get(QStringLiteral("attachedProviders")).toArray().contains(Value(uid));
}

// One note section the stand-in writes: its key, the physician's instruction for it, its
// heading, and whether it is stored as a list of lines.
struct Section
{
    const char *key;
    const char *preference;
    const char *heading;
    bool isList;
};

// The order of this table is the order the sections are inserted into noteUpdates; sections with
// isList become arrays of lines, the others a single string.
const Section sections[] = {
    {"history", "historyPref", "History", false},
    {"ros", "rosPref", "Review of systems", true},
    {"physicalExam", "physicalExamPref", "Physical exam", true},
    {"procedures", "proceduresPref", "Procedures", false},
    {"reassessments", "reassessmentsPref", "Reassessments", false},
    {"assessmentAndPlan", "assessmentAndPlanPref", "Assessment and plan", false},
};

// What the stand-in makes of a task: the note sections are derived from the request only, so
// the same request always gives the same note; the transcript adds what was heard in the audio.
struct Processed
{
    QString transcript;
    Map noteUpdates;
};

Processed process(const QJsonObject &data, const HeardRecording &heard)
{
    // The base64 is decoded only to count bytes; for example, four base64 characters without
    // padding decode to 3 bytes.
    const qsizetype audioBytes = QByteArray::fromBase64(text(data, "audioBase64").toLatin1()).size();
    const qsizetype screenshots = data.value(QStringLiteral("imagesBase64")).toArray().size();
    const QJsonObject user = data.value(QStringLiteral("user")).toObject();
    // For example, 1200 bytes and 3 screenshots give "1200 bytes of <type> audio and 3
    // screenshot(s), recorded <timestamp>"; this same phrase appears in the transcript and in
    // every section line.
    const QString recording = QStringLiteral("%1 bytes of %2 audio and %3 screenshot(s), recorded %4")
                                  .arg(audioBytes)
                                  .arg(text(data, "audioMimeType"))
                                  .arg(screenshots)
                                  .arg(text(data, "timestamp"));

    Processed processed;
    // The transcript has three lines: the request summary, then the listener's audio line, then
    // its heard line.
    processed.transcript = QStringLiteral("Local transcript of ") + recording + QStringLiteral(".\n") + heard.audioLine +
                           QLatin1Char('\n') + heard.heardLine;
    for (const Section &section : sections) {
        const QString line = QStringLiteral("%1 from %2.").arg(QLatin1String(section.heading), recording);
        // A blank or whitespace-only preference counts as none, so no "Instructions:" text is
        // added for it.
        const QString instruction = user.value(QLatin1String(section.preference)).toString().trimmed();
        const QString instructionLine = instruction.isEmpty() ? QString() : QStringLiteral("Instructions: ") + instruction;
        // For ros with the preference "brief" this gives ["Review of systems from <recording>.",
        // "Instructions: brief"]; for history the same two parts are joined by one space into a
        // single string.
        if (section.isList) {
            Array lines{line};
            if (!instructionLine.isEmpty())
                lines.append(instructionLine);
            processed.noteUpdates.insert(QLatin1String(section.key), lines);
        } else {
            processed.noteUpdates.insert(QLatin1String(section.key),
                                         instructionLine.isEmpty() ? line : line + QLatin1Char(' ') + instructionLine);
        }
    }
    // The model is appended only to assessmentAndPlan, after its line is built, for example "...
    // from <recording>. Model: m1.".
    const QString model = user.value(QStringLiteral("modelName")).toString();
    if (!model.isEmpty()) {
        const QString plan = processed.noteUpdates.value(QStringLiteral("assessmentAndPlan")).toString();
        processed.noteUpdates.insert(QStringLiteral("assessmentAndPlan"), plan + QStringLiteral(" Model: ") + model + QLatin1Char('.'));
    }
    return processed;
}

} // namespace

StandInFunctions::StandInFunctions(firestore::Firestore database, ScreenReader reader, RecordingListener listener)
    : m_database(std::move(database))
    , m_reader(std::move(reader))
    , m_listener(std::move(listener))
{
}

QCoro::Task<QJsonObject> StandInFunctions::run(QString name, QString callerUid, QJsonObject data)
{
    // Names must match exactly; an unknown name throws NOT_FOUND, and errors thrown by the
    // handlers pass through unchanged.
    if (name == QLatin1String("processAiTaskV2"))
        co_return co_await processAiTaskV2(callerUid, data);
    if (name == QLatin1String("identifyPatient"))
        co_return co_await identifyPatient(callerUid, data);
    if (name == QLatin1String("resolveUnassignedTask"))
        co_return co_await resolveUnassignedTask(callerUid, data);
    if (name == QLatin1String("deletePatient"))
        co_return co_await deletePatient(callerUid, data);
    throw FunctionError(QStringLiteral("NOT_FOUND"), QStringLiteral("No function ") + name + QLatin1Char('.'));
}

// Existence is checked before attachment, so a missing patient gives NOT_FOUND rather than
// PERMISSION_DENIED; the snapshot is returned so callers can reuse its path and fields.
QCoro::Task<DocumentSnapshot> StandInFunctions::attachedPatient(QString callerUid, QString patientId)
{
    // (Every awaited call takes prepared values: GCC 12 cannot keep literals alive across co_await.)
    const DocumentReference patientDoc = m_database.collection(QStringLiteral("patients")).doc(patientId);
    const DocumentSnapshot patient = co_await patientDoc.get();
    if (!patient.exists())
        throw FunctionError(QStringLiteral("NOT_FOUND"), QStringLiteral("The patient does not exist."));
    if (!isAttached(patient, callerUid))
        throw FunctionError(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("The patient is not attached to the caller."));
    co_return patient;
}

QCoro::Task<QJsonObject> StandInFunctions::processAiTaskV2(QString callerUid, QJsonObject data)
{
    const QString patientId = text(data, "patientId");
    const DocumentSnapshot patient = co_await attachedPatient(callerUid, patientId);
    // Built from the snapshot's path, so the reference points at the very document that was just
    // checked.
    const DocumentReference patientDoc = m_database.doc(patient.path());
    const DocumentReference taskDoc = patientDoc.collection(QStringLiteral("tasks")).doc(text(data, "taskId"));

    // Pending (or already processing) → processing; anything else is left as it is.
    const QString startStatus = co_await m_database.runTransaction<QString>([&](Transaction &transaction) -> QCoro::Task<QString> {
        // Reading through the transaction ties this status check to the update written in the same
        // transaction.
        const DocumentSnapshot task = co_await transaction.get(taskDoc);
        if (!task.exists())
            throw FunctionError(QStringLiteral("NOT_FOUND"), QStringLiteral("The task does not exist."));
        if (task.get(QStringLiteral("userId")).toString() != callerUid)
            throw FunctionError(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("The task was recorded by another user."));
        const QString status = statusOf(task);
        // processing is accepted as well, so a repeated call for a task already being processed
        // goes on again and rewrites the same status.
        if (status == taskStatusName(TaskStatus::pending) || status == taskStatusName(TaskStatus::processing)) {
            transaction.update(taskDoc, {{QStringLiteral("status"), taskStatusName(TaskStatus::processing)},
                                         {QStringLiteral("updatedAt"), Value::serverTimestamp()}});
            co_return taskStatusName(TaskStatus::processing);
        }
        co_return status;
    });
    // A task that is, for example, completed or canceled returns here with success false and that
    // status, and its recording is never decoded.
    if (startStatus != taskStatusName(TaskStatus::processing))
        co_return QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("status"), startStatus}};

    const QByteArray audio = QByteArray::fromBase64(text(data, "audioBase64").toLatin1());
    // The listener runs outside any transaction because it awaits child processes; the task stays
    // processing meanwhile, which is why the closing transaction reads it again.
    const HeardRecording heard = co_await m_listener.listen(audio);
    const Processed processed = process(data, heard);
    // Completes the task and fills the patient's sections, unless the task was cancelled meanwhile.
    const QString endStatus = co_await m_database.runTransaction<QString>([&](Transaction &transaction) -> QCoro::Task<QString> {
        const DocumentSnapshot task = co_await transaction.get(taskDoc);
        // A task deleted meanwhile is treated as canceled, so nothing is written and the answer
        // reports canceled.
        const QString status = task.exists() ? statusOf(task) : taskStatusName(TaskStatus::canceled);
        if (status != taskStatusName(TaskStatus::processing))
            co_return status;
        transaction.update(taskDoc, {{QStringLiteral("status"), taskStatusName(TaskStatus::completed)},
                                     {QStringLiteral("transcript"), processed.transcript},
                                     {QStringLiteral("noteUpdates"), processed.noteUpdates},
                                     {QStringLiteral("completedAt"), Value::serverTimestamp()},
                                     {QStringLiteral("updatedAt"), Value::serverTimestamp()}});
        // The patient gets the same section values as the task, which overwrite those keys through
        // the merge, while transcripts grows by arrayUnion, so an identical transcript is not
        // added twice.
        Map patientUpdate = processed.noteUpdates;
        patientUpdate.insert(QStringLiteral("transcripts"), Value::arrayUnion({processed.transcript}));
        patientUpdate.insert(QStringLiteral("updatedAt"), Value::serverTimestamp());
        transaction.set(patientDoc, patientUpdate, firestore::SetOptions::merge());
        co_return taskStatusName(TaskStatus::completed);
    });
    // success is true only when this call wrote completed; otherwise the answer carries whichever
    // status stopped it.
    co_return QJsonObject{{QStringLiteral("success"), endStatus == taskStatusName(TaskStatus::completed)},
                          {QStringLiteral("status"), endStatus}};
}

QCoro::Task<QJsonObject> StandInFunctions::identifyPatient(QString callerUid, QJsonObject data)
{
    // Only a ScreenReadError from the reader is mapped to INVALID_ARGUMENT with its message; any
    // other exception propagates as it is.
    const QByteArray screenshot = QByteArray::fromBase64(text(data, "screenshot").toLatin1());
    QString screenText;
    try {
        screenText = co_await m_reader.readText(screenshot);
    } catch (const ScreenReadError &error) {
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"), QString::fromUtf8(error.what()));
    }

    // Only patients that list the caller in attachedProviders are searched, so a number belonging
    // to another physician's patient is not found.
    const firestore::Query attachedQuery =
        m_database.collection(QStringLiteral("patients")).whereArrayContains(QStringLiteral("attachedProviders"), callerUid);
    const auto attached = co_await attachedQuery.get();
    QList<MrnCandidate> candidates;
    for (const DocumentSnapshot &patient : attached.docs) {
        // Placeholders and patients without a string mrn are left out of the candidates.
        if (patient.get(QStringLiteral("isUnidentified")).toBool() || !patient.get(QStringLiteral("mrn")).isString())
            continue;
        candidates.append({patient.id(), patient.get(QStringLiteral("mrn")).toString()});
    }
    const std::optional<QString> found = findPatientByMrn(screenText, candidates);
    if (!found)
        co_return QJsonObject{{QStringLiteral("identified"), false}};

    // The move is triggered only by the presence of taskId; the answer names the found patient
    // either way.
    if (data.contains(QStringLiteral("taskId"))) {
        const QString placeholderId = text(data, "unidentifiedPatientId");
        const QString taskId = text(data, "taskId");
        co_await moveWaitingTask(callerUid, placeholderId, taskId, *found);
    }
    co_return QJsonObject{{QStringLiteral("identified"), true}, {QStringLiteral("patientId"), *found}};
}

QCoro::Task<QJsonObject> StandInFunctions::resolveUnassignedTask(QString callerUid, QJsonObject data)
{
    const QString placeholderId = text(data, "unidentifiedPatientId");
    // Any action other than "assign" is handled as a cancel.
    if (text(data, "action") == QLatin1String("assign")) {
        const QString taskId = text(data, "taskId");
        const QString targetId = text(data, "targetPatientId");
        co_await moveWaitingTask(callerUid, placeholderId, taskId, targetId);
        co_return QJsonObject{{QStringLiteral("success"), true}};
    }

    const DocumentReference placeholderDoc = m_database.collection(QStringLiteral("patients")).doc(placeholderId);
    const DocumentSnapshot placeholder = co_await placeholderDoc.get();
    if (!placeholder.exists()) // already dropped
        co_return QJsonObject{{QStringLiteral("success"), true}};
    if (!isAttached(placeholder, callerUid))
        throw FunctionError(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("The patient is not attached to the caller."));
    // Cancelling can delete only placeholders; a real patient named here is refused.
    if (!placeholder.get(QStringLiteral("isUnidentified")).toBool())
        throw FunctionError(QStringLiteral("FAILED_PRECONDITION"), QStringLiteral("Only an unidentified patient can be cancelled."));
    // Tasks are removed before the patient document, so no tasks subcollection is left under a
    // deleted parent.
    co_await deleteTasks(placeholderDoc);
    co_await placeholderDoc.deleteDocument();
    co_return QJsonObject{{QStringLiteral("success"), true}};
}

QCoro::Task<> StandInFunctions::moveWaitingTask(QString callerUid, QString placeholderId, QString taskId, QString targetId)
{
    // Checked before any read, because copying a task onto its own path and then deleting the
    // source would lose the task.
    if (placeholderId == targetId)
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("The task already lies under that patient."));
    // Both patients must be attached to the caller; the target's snapshot is discarded here and
    // read again inside the transaction.
    const DocumentSnapshot placeholder = co_await attachedPatient(callerUid, placeholderId);
    co_await attachedPatient(callerUid, targetId);
    const DocumentReference placeholderDoc = m_database.doc(placeholder.path());
    const DocumentReference targetDoc = m_database.collection(QStringLiteral("patients")).doc(targetId);
    const DocumentReference from = placeholderDoc.collection(QStringLiteral("tasks")).doc(taskId);
    const DocumentReference to = targetDoc.collection(QStringLiteral("tasks")).doc(taskId);

    // Makes at most the 5 attempts passed here; the task and target reads and the copy-then-delete
    // commit together, so the task never ends up under both patients or neither.
    co_await m_database.runTransactionAttempts(
        [&](Transaction &transaction) -> QCoro::Task<> {
            const DocumentSnapshot task = co_await transaction.get(from);
            const DocumentSnapshot target = co_await transaction.get(targetDoc);
            if (!task.exists())
                throw FunctionError(QStringLiteral("NOT_FOUND"), QStringLiteral("The task does not exist."));
            if (task.get(QStringLiteral("userId")).toString() != callerUid)
                throw FunctionError(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("The task was recorded by another user."));
            if (statusOf(task) != taskStatusName(TaskStatus::awaitingPatient))
                throw FunctionError(QStringLiteral("FAILED_PRECONDITION"), QStringLiteral("The task is not waiting for a patient."));
            if (!target.exists())
                throw FunctionError(QStringLiteral("NOT_FOUND"), QStringLiteral("The patient does not exist."));
            // The copy keeps every field of the task, then points it at the target, gives it the
            // target's name and resets it to pending so it can be processed there.
            Map moved = task.data();
            moved.insert(QStringLiteral("patientId"), targetId);
            moved.insert(QStringLiteral("patientName"), Patient::fromDocument(target).name());
            moved.insert(QStringLiteral("status"), taskStatusName(TaskStatus::pending));
            moved.insert(QStringLiteral("updatedAt"), Value::serverTimestamp());
            // A set without merge writes exactly this map, replacing any document already at that
            // task id under the target.
            transaction.set(to, moved);
            transaction.deleteDocument(from);
            // Touching updatedAt also changes the target patient's own document, not just its
            // tasks subcollection.
            transaction.update(targetDoc, {{QStringLiteral("updatedAt"), Value::serverTimestamp()}});
            co_return;
        },
        5);

    // The placeholder stood only for the recording; drop it once it holds no task.
    const firestore::Query remainingQuery = placeholderDoc.collection(QStringLiteral("tasks")).limit(1);
    const auto remaining = co_await remainingQuery.get();
    // Uses the placeholder snapshot read before the move, so a real patient passed as
    // placeholderId is never deleted; limit(1) is enough to tell whether any task remains.
    if (remaining.empty() && placeholder.get(QStringLiteral("isUnidentified")).toBool())
        co_await placeholderDoc.deleteDocument();
}

QCoro::Task<QJsonObject> StandInFunctions::deletePatient(QString callerUid, QJsonObject data)
{
    const QString patientId = text(data, "patientId");
    const DocumentSnapshot patient = co_await attachedPatient(callerUid, patientId);
    const DocumentReference patientDoc = m_database.doc(patient.path());
    Array others;
    // Collects every other provider; each entry equal to the caller is dropped, duplicates
    // included.
    for (const Value &provider : patient.get(QStringLiteral("attachedProviders")).toArray())
        if (provider.toString() != callerUid)
            others.append(provider);
    // When other providers remain, only the caller is detached and the patient and its tasks stay;
    // for example [A, B] called by A becomes [B].
    if (!others.isEmpty()) {
        const Map detached{{QStringLiteral("attachedProviders"), others}, {QStringLiteral("updatedAt"), Value::serverTimestamp()}};
        co_await patientDoc.update(detached);
        co_return QJsonObject{{QStringLiteral("success"), true}};
    }
    co_await deleteTasks(patientDoc);
    co_await patientDoc.deleteDocument();
    co_return QJsonObject{{QStringLiteral("success"), true}};
}

QCoro::Task<> StandInFunctions::deleteTasks(DocumentReference patient)
{
    const firestore::CollectionReference taskCollection = patient.collection(QStringLiteral("tasks"));
    // Deletes one task at a time, each awaited before the next; a failure partway stops the loop
    // and leaves the rest in place.
    const auto tasks = co_await taskCollection.get();
    for (const DocumentSnapshot &task : tasks.docs)
        co_await m_database.doc(task.path()).deleteDocument();
}

} // namespace kelvo::localcloud
