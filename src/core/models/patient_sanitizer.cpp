/*
 * Makes a stored patient map readable before it is parsed. sanitize walks a fixed table of the 17
 * stored keys, each paired with the kind of value it must hold, and tests each present value with
 * passes. A failing value is either split from one text into a list or dropped, and each step is
 * logged under the patient id. parseStringList does the splitting and is public on its own. The
 * table's order sets the order of the console messages.
 */
#include "core/models/patient_sanitizer.h"

#include "core/models/record_fields.h"
#include "platform/log/console_log.h"

#include <QRegularExpression>

#include <array>

namespace kelvo {

namespace {

// The kind of value a stored key must hold; passes gives the type test for each.
enum class FieldKind { Text, TextList, Flag, Time };

struct Validator
{
    const char *key;
    FieldKind kind;
};

// The stored fields of a patient, in field order.
constexpr std::array<Validator, 17> validators = {{
    {"mrn", FieldKind::Text},
    {"firstName", FieldKind::Text},
    {"lastName", FieldKind::Text},
    {"birthdate", FieldKind::Text},
    {"phone", FieldKind::Text},
    {"pcp", FieldKind::Text},
    {"history", FieldKind::Text},
    {"ros", FieldKind::TextList},
    {"physicalExam", FieldKind::TextList},
    {"procedures", FieldKind::Text},
    {"reassessments", FieldKind::Text},
    {"assessmentAndPlan", FieldKind::Text},
    {"transcripts", FieldKind::TextList},
    {"completed", FieldKind::Flag},
    {"isUnidentified", FieldKind::Flag},
    {"createdAt", FieldKind::Time},
    {"updatedAt", FieldKind::Time},
}};

// A text list passes when empty and fails on any element that is not a text.
bool passes(FieldKind kind, const firestore::Value &value)
{
    switch (kind) {
    case FieldKind::Text: return value.isString();
    case FieldKind::TextList: return record_fields::isStringList(value);
    case FieldKind::Flag: return value.isBool();
    // A time stamp outside the database's range cannot be read as a date-time: as wrong as a
    // value of another type.
    case FieldKind::Time: return value.isTimestamp() && value.toTimestamp().isValid();
    }
    // Reached only by a value outside the declared kinds, which then fails the test.
    return false;
}

// Wraps a key in double quotes for the messages, so ros reads "ros".
QString quoted(const QString &key)
{
    return QLatin1Char('"') + key + QLatin1Char('"');
}

} // namespace

firestore::Map PatientSanitizer::sanitize(const firestore::Map &json, const QString &patientId)
{
    // Works on a copy so the caller's map is untouched; `it` points into this copy and is never
    // used after the copy changes.
    firestore::Map repaired = json;
    // Every message starts with this, e.g. "[Patient] abc: ...".
    const QString prefix = QStringLiteral("[Patient] ") + patientId;
    for (const Validator &validator : validators) {
        const QString key = QLatin1String(validator.key);
        const auto it = repaired.constFind(key);
        // Absent and null keys are left as they are, and so are values that pass. Keys outside the
        // table are never visited.
        if (it == repaired.cend() || it->isNull() || passes(validator.kind, *it))
            continue;
        // Only these two list fields are rescued from a single text; "transcripts" stored as a
        // text is removed like any other bad value.
        const bool splittable = (key == QLatin1String("ros") || key == QLatin1String("physicalExam"))
                                && it->isString();
        if (splittable) {
            consoleLog(prefix + QStringLiteral(": malformed field ") + quoted(key)
                       + QStringLiteral(" is String (not List), attempting to parse"));
            // The argument is built before insert runs, so `it` is read while still valid. For
            // example, " a\n b \n\n" becomes ["a", "b"], and a blank text gives an empty list.
            repaired.insert(key, record_fields::textListValue(parseStringList(it->toString())));
            consoleLog(prefix + QStringLiteral(": successfully parsed ") + quoted(key)
                       + QStringLiteral(" from String to List"));
        } else {
            // The message names the key and the stored type, never the value, since the value may
            // be patient data.
            consoleLog(prefix + QStringLiteral(": ignoring malformed field ") + quoted(key) + QStringLiteral(" (")
                       + it->typeName() + QLatin1Char(')'));
            // Once removed, the key reads as absent to the readers.
            repaired.remove(key);
        }
    }
    return repaired;
}

QStringList PatientSanitizer::parseStringList(const QString &text)
{
    // Trimming first drops leading and trailing blank lines; an all-blank text returns the empty
    // list at once.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Static, so it is built once and shared by all calls. A lone carriage return does not end a
    // line.
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    QStringList lines;
    for (const QString &part : trimmed.split(lineBreak)) {
        const QString line = part.trimmed();
        // Blank lines in the middle are skipped, so "x\n\n y" gives ["x", "y"].
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

} // namespace kelvo
