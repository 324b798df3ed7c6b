/*
 * Builds Patient values from documents or maps, and writes them back as maps, demographics and a
 * text form. fromDocument first reads the data as it is. On a RecordFormatError it repairs the
 * data with PatientSanitizer and reads again. If that also fails, it logs the error and returns an
 * unreadable placeholder, so no RecordFormatError escapes it. fromJson sets the fixed
 * uninstantiatedId as the id, and readWithId replaces it with the document's id. visitFields gives
 * toString and qHash the same field order.
 */
#include "core/models/patient.h"

#include "core/models/patient_sanitizer.h"
#include "core/models/record_fields.h"
#include "core/models/record_format_error.h"
#include "core/models/record_hash.h"
#include "core/models/record_text.h"
#include "platform/log/console_log.h"

namespace kelvo {

namespace {

// The id that fromJson gives; it stays until copyWith sets the document's id.
const QString uninstantiatedId = QStringLiteral("uninstantiatedId");

Patient readWithId(const firestore::Map &json, const QString &id)
{
    // copyWith with only an id changes the id and keeps completed as fromJson read it.
    return Patient::fromJson(json).copyWith(id);
}

// A placeholder whose id and mrn are `id`, named `firstName`, made now.
Patient timedPlaceholder(const QString &id, const QString &firstName)
{
    const LocalDateTime now = LocalDateTime::now();
    // createdAt and updatedAt share one instant. Every other field keeps its default: absent text,
    // and false for the flags.
    return Patient({.id = id, .mrn = id, .firstName = firstName, .lastName = QString(), .createdAt = now, .updatedAt = now});
}

QString nameOrNull(const std::optional<QString> &part)
{
    // A missing part shows as the text "null". A present but empty part shows as nothing, so
    // empty() is named ", Unknown".
    return part.value_or(QStringLiteral("null"));
}

// Every field in order, as (name, value): the text form and the hash both walk it.
template<typename Visitor>
void visitFields(const PatientFields &f, Visitor &visit)
{
    visit("id", f.id);
    visit("mrn", f.mrn);
    visit("firstName", f.firstName);
    visit("lastName", f.lastName);
    visit("birthdate", f.birthdate);
    visit("phone", f.phone);
    visit("pcp", f.pcp);
    visit("history", f.history);
    visit("ros", f.ros);
    visit("physicalExam", f.physicalExam);
    visit("procedures", f.procedures);
    visit("reassessments", f.reassessments);
    visit("assessmentAndPlan", f.assessmentAndPlan);
    visit("transcripts", f.transcripts);
    visit("completed", f.completed);
    visit("isUnidentified", f.isUnidentified);
    visit("createdAt", f.createdAt);
    visit("updatedAt", f.updatedAt);
}

} // namespace

Patient::Patient(PatientFields fields)
    : m_fields(std::move(fields))
{
}

Patient Patient::fromDocument(const firestore::DocumentSnapshot &document)
{
    // A missing document gives the placeholder whose id is "not found", not the document's own id.
    if (!document.exists())
        return notFound();
    const firestore::Map json = document.data();
    const QString id = document.id();
    try {
        // Well-formed data returns here; only a RecordFormatError falls through to the repair.
        return readWithId(json, id);
    } catch (const RecordFormatError &) {
        // Repaired and read again below.
    }
    try {
        // The sanitizer is given the id as well, and its output is read again with that same id.
        return readWithId(PatientSanitizer::sanitize(json, id), id);
    } catch (const RecordFormatError &error) {
        // The log line holds only the id and the error message, no field values.
        consoleLog(QStringLiteral("[Patient] Could not parse patient ") + id + QStringLiteral(": ") + error.message());
        // The unreadable placeholder keeps the document's id, so callers can still refer to the
        // record.
        return unreadable(id);
    }
}

Patient Patient::fromJson(const firestore::Map &json)
{
    using namespace record_fields;
    PatientFields f;
    f.id = uninstantiatedId;
    f.mrn = readText(json, QStringLiteral("mrn"));
    f.firstName = readText(json, QStringLiteral("firstName"));
    f.lastName = readText(json, QStringLiteral("lastName"));
    f.birthdate = readText(json, QStringLiteral("birthdate"));
    f.phone = readText(json, QStringLiteral("phone"));
    f.pcp = readText(json, QStringLiteral("pcp"));
    f.history = readText(json, QStringLiteral("history"));
    f.ros = readTextList(json, QStringLiteral("ros"));
    f.physicalExam = readTextList(json, QStringLiteral("physicalExam"));
    f.procedures = readText(json, QStringLiteral("procedures"));
    f.reassessments = readText(json, QStringLiteral("reassessments"));
    f.assessmentAndPlan = readText(json, QStringLiteral("assessmentAndPlan"));
    f.transcripts = readTextList(json, QStringLiteral("transcripts"));
    // An absent flag reads as false. Unlike AITask's createdAt, the times below stay absent when
    // the map has none.
    f.completed = readFlag(json, QStringLiteral("completed")).value_or(false);
    f.isUnidentified = readFlag(json, QStringLiteral("isUnidentified")).value_or(false);
    f.createdAt = readTime(json, QStringLiteral("createdAt"));
    f.updatedAt = readTime(json, QStringLiteral("updatedAt"));
    return Patient(std::move(f));
}

Patient Patient::empty()
{
    return timedPlaceholder(QStringLiteral("empty"), QStringLiteral("Unknown"));
}

Patient Patient::notFound()
{
    return timedPlaceholder(QStringLiteral("not found"), QStringLiteral("Patient not found"));
}

Patient Patient::unreadable(const QString &id)
{
    // Unlike empty() and notFound(), this placeholder has no mrn and no times.
    return Patient({.id = id, .firstName = QStringLiteral("Unreadable record"), .lastName = QString()});
}

QString Patient::name() const
{
    // The unidentified flag takes precedence over any stored name parts.
    if (m_fields.isUnidentified)
        return QStringLiteral("Unidentified patient");
    return nameOrNull(m_fields.lastName) + QStringLiteral(", ") + nameOrNull(m_fields.firstName);
}

firestore::Map Patient::demographics() const
{
    using record_fields::textValue;
    return {
        {QStringLiteral("mrn"), textValue(m_fields.mrn)},
        {QStringLiteral("name"), name()},
        {QStringLiteral("birthdate"), textValue(m_fields.birthdate)},
        {QStringLiteral("phone"), textValue(m_fields.phone)},
        {QStringLiteral("pcp"), textValue(m_fields.pcp)},
    };
}

Patient Patient::copyWith(std::optional<QString> id, std::optional<bool> completed) const
{
    PatientFields f = m_fields;
    // An empty optional keeps the current value; a given one replaces it.
    if (id)
        f.id = std::move(*id);
    if (completed)
        f.completed = *completed;
    return Patient(std::move(f));
}

firestore::Map Patient::toJson() const
{
    using namespace record_fields;
    const PatientFields &f = m_fields;
    // Seventeen keys and no id: the id belongs to the document, not its data.
    return {
        {QStringLiteral("mrn"), textValue(f.mrn)},
        {QStringLiteral("firstName"), textValue(f.firstName)},
        {QStringLiteral("lastName"), textValue(f.lastName)},
        {QStringLiteral("birthdate"), textValue(f.birthdate)},
        {QStringLiteral("phone"), textValue(f.phone)},
        {QStringLiteral("pcp"), textValue(f.pcp)},
        {QStringLiteral("history"), textValue(f.history)},
        {QStringLiteral("ros"), textListValue(f.ros)},
        {QStringLiteral("physicalExam"), textListValue(f.physicalExam)},
        {QStringLiteral("procedures"), textValue(f.procedures)},
        {QStringLiteral("reassessments"), textValue(f.reassessments)},
        {QStringLiteral("assessmentAndPlan"), textValue(f.assessmentAndPlan)},
        {QStringLiteral("transcripts"), textListValue(f.transcripts)},
        {QStringLiteral("completed"), f.completed},
        {QStringLiteral("isUnidentified"), f.isUnidentified},
        {QStringLiteral("createdAt"), timeValue(f.createdAt)},
        {QStringLiteral("updatedAt"), timeValue(f.updatedAt)},
    };
}

QString Patient::toString() const
{
    RecordText text("Patient");
    visitFields(m_fields, text);
    return text.toString();
}

size_t qHash(const Patient &patient, size_t seed) noexcept
{
    // The hash is seeded with the type name and folds in the same fields, in the same order, as
    // toString.
    RecordHash hash("Patient", seed);
    visitFields(patient.fields(), hash);
    return hash.value();
}

} // namespace kelvo
