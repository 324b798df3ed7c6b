/*
 * Holds the fixed table of the six note sections and converts each between the Patient model's
 * getters and a one-key Firestore write. For list sections the two directions mirror each other:
 * storedText() joins the stored lines with "\n", and writeOf() splits the text at "\n" again.
 */
#include "desktop/features/patient/note_section_field.h"

namespace kelvo {

const QList<NoteSectionField> &NoteSectionField::all()
{
    // A function-local static, built on the first call and shared by every caller afterwards.
    static const QList<NoteSectionField> sections{
        {QStringLiteral("History:"), QStringLiteral("history"), false},
        {QStringLiteral("Review of Systems:"), QStringLiteral("ros"), true},
        {QStringLiteral("Physical Exam:"), QStringLiteral("physicalExam"), true},
        {QStringLiteral("Procedures:"), QStringLiteral("procedures"), false},
        {QStringLiteral("Reassessment:"), QStringLiteral("reassessments"), false},
        {QStringLiteral("Assessment and Plan:"), QStringLiteral("assessmentAndPlan"), false},
    };
    return sections;
}

std::optional<QString> NoteSectionField::storedText(const Patient &patient) const
{
    if (isList) {
        // Only "ros" reads ros(); any other list field reads physicalExam().
        const std::optional<QStringList> &lines = field == QLatin1String("ros") ? patient.ros() : patient.physicalExam();
        if (!lines)
            return std::nullopt;
        return lines->join(QLatin1Char('\n'));
    }
    if (field == QLatin1String("history"))
        return patient.history();
    if (field == QLatin1String("procedures"))
        return patient.procedures();
    if (field == QLatin1String("reassessments"))
        return patient.reassessments();
    // Any key not matched above, "assessmentAndPlan" included, reads assessmentAndPlan().
    return patient.assessmentAndPlan();
}

firestore::Map NoteSectionField::writeOf(const QString &text) const
{
    if (!isList)
        return {{field, firestore::Value(text)}};
    firestore::Array lines;
    // Empty parts are kept: "a\n\nb" gives ["a", "", "b"], and an empty text gives one empty line.
    for (const QString &line : text.split(QLatin1Char('\n')))
        lines.append(firestore::Value(line));
    return {{field, firestore::Value(std::move(lines))}};
}

QString NoteSectionField::name() const
{
    // "History:" gives "History"; a title without a colon is returned unchanged.
    return title.endsWith(QLatin1Char(':')) ? title.chopped(1) : title;
}

} // namespace kelvo
