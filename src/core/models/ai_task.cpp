/*
 * Converts a task document into the immutable AITask value and gives that value its JSON map, text
 * form and hash. fromDocument reads each stored field through the record_fields helpers and fills
 * in defaults where the document has no value. copyWith copies the fields and applies an
 * AITaskChanges on top. visitFields walks the fields in one fixed order for both RecordText and
 * RecordHash, so the text form and the hash always cover the same fields. toJson writes eleven
 * keys and leaves out the note updates and the screenshots.
 */
#include "core/models/ai_task.h"

#include "core/models/record_fields.h"
#include "core/models/record_hash.h"
#include "core/models/record_text.h"

namespace kelvo {

namespace {

// Every field in order, as (name, value): the text form and the hash both walk it.
template<typename Visitor>
void visitFields(const AITaskFields &f, Visitor &visit)
{
    // A field added to AITaskFields needs a line here as well, or toString and qHash will leave it
    // out.
    visit("id", f.id);
    visit("patientId", f.patientId);
    visit("patientName", f.patientName);
    visit("status", f.status);
    visit("createdAt", f.createdAt);
    visit("completedAt", f.completedAt);
    visit("errorMessage", f.errorMessage);
    visit("deviceId", f.deviceId);
    visit("transcript", f.transcript);
    visit("noteUpdates", f.noteUpdates);
    visit("screenshots", f.screenshots);
    visit("audioPath", f.audioPath);
    visit("imagePaths", f.imagePaths);
}

// The id of the patient document holding a task ("patients/p1/tasks/t1" → "p1").
QString holdingPatientId(const firestore::DocumentSnapshot &document)
{
    // The second-last segment of the parent path is taken, so "patients/p1/tasks" gives "p1". A
    // parent path with fewer than two segments gives an empty string.
    const QStringList segments = document.parentPath().split(QLatin1Char('/'));
    return segments.size() >= 2 ? segments.at(segments.size() - 2) : QString();
}

} // namespace

AITask AITask::fromDocument(const firestore::DocumentSnapshot &document)
{
    using namespace record_fields;
    const firestore::Map &data = document.data();
    AITaskFields fields;
    fields.id = document.id();
    // value_or returns a plain QString, so patientId is always present after a read, possibly
    // empty. holdingPatientId is evaluated even when the document names a patient.
    fields.patientId = readText(data, QStringLiteral("patientId")).value_or(holdingPatientId(document));
    fields.patientName = readText(data, QStringLiteral("patientName")).value_or(QString());
    fields.status = taskStatusFromValue(document.get(QStringLiteral("status")));
    // A createdAt that readTime does not return, as while the server's time is pending, falls back
    // to the clock's current time.
    fields.createdAt = readTime(data, QStringLiteral("createdAt")).value_or(LocalDateTime::now());
    fields.completedAt = readTime(data, QStringLiteral("completedAt"));
    fields.errorMessage = readText(data, QStringLiteral("errorMessage"));
    fields.deviceId = readText(data, QStringLiteral("deviceId"));
    fields.transcript = readText(data, QStringLiteral("transcript"));
    // A noteUpdates of any kind other than a map is ignored, whereas the readText fields above
    // throw on a wrong kind.
    const firestore::Value noteUpdates = document.get(QStringLiteral("noteUpdates"));
    if (noteUpdates.isMap())
        fields.noteUpdates = noteUpdates.toMap();
    // screenshots, audioPath and imagePaths are never read from a document and stay absent.
    return AITask(std::move(fields));
}

AITask::AITask(AITaskFields fields)
    : m_fields(std::move(fields))
{
}

AITask AITask::copyWith(const AITaskChanges &changes) const
{
    AITaskFields f = m_fields;
    // A given patientId replaces the current one, even when it is an empty string. copyWith has no
    // way to clear patientId.
    if (changes.patientId)
        f.patientId = changes.patientId;
    if (changes.patientName)
        f.patientName = *changes.patientName;
    // FieldUpdate keeps the current value when nothing is given, clears it on `absent`, and
    // otherwise replaces it.
    f.screenshots = changes.screenshots.applyTo(f.screenshots);
    f.audioPath = changes.audioPath.applyTo(f.audioPath);
    return AITask(std::move(f));
}

firestore::Map AITask::toJson() const
{
    using record_fields::textListValue;
    using record_fields::textValue;
    const AITaskFields &f = m_fields;
    // An absent completedAt becomes a null Value, so the key is written in every case.
    const firestore::Value completedAt = f.completedAt ? firestore::Value(f.completedAt->toIso8601()) : firestore::Value();
    return {
        {QStringLiteral("id"), f.id},
        {QStringLiteral("patientId"), textValue(f.patientId)},
        {QStringLiteral("patientName"), f.patientName},
        {QStringLiteral("status"), taskStatusName(f.status)},
        {QStringLiteral("createdAt"), f.createdAt.toIso8601()},
        {QStringLiteral("completedAt"), completedAt},
        {QStringLiteral("errorMessage"), textValue(f.errorMessage)},
        {QStringLiteral("deviceId"), textValue(f.deviceId)},
        {QStringLiteral("transcript"), textValue(f.transcript)},
        {QStringLiteral("audioPath"), textValue(f.audioPath)},
        {QStringLiteral("imagePaths"), textListValue(f.imagePaths)},
    };
}

QString AITask::toString() const
{
    RecordText text("AITask");
    visitFields(m_fields, text);
    return text.toString();
}

// The hash is seeded with the type name and folds in the same fields, in the same order, as
// toString.
size_t qHash(const AITask &task, size_t seed) noexcept
{
    RecordHash hash("AITask", seed);
    visitFields(task.fields(), hash);
    return hash.value();
}

} // namespace kelvo
