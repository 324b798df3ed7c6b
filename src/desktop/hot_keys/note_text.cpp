/*
 * Turns a patient's optional sections into NoteSections, maps insertion tokens to sections, and
 * builds the whole-note text that copyNote puts on the clipboard.
 */
#include "desktop/hot_keys/note_text.h"

#include <QStringList>

namespace kelvo {

namespace {

QString textOf(const std::optional<QString> &value)
{
    // An absent section becomes the empty text, so every field is always set.
    return value.value_or(QString());
}

QString linesOf(const std::optional<QStringList> &value)
{
    // For example, the lines "a" and "b" become "a\nb"; an absent list becomes empty.
    return value ? value->join(QLatin1Char('\n')) : QString();
}

} // namespace

NoteSections NoteSections::of(const Patient &patient)
{
    return NoteSections{textOf(patient.history()),    linesOf(patient.ros()),
                        linesOf(patient.physicalExam()), textOf(patient.procedures()),
                        textOf(patient.reassessments()), textOf(patient.assessmentAndPlan())};
}

std::optional<QString> NoteSections::forToken(const QString &token) const
{
    // Matches are exact and case-sensitive; note the singular "reassessment" maps to
    // reassessments.
    if (token == QLatin1String("history"))
        return history;
    if (token == QLatin1String("ros"))
        return ros;
    if (token == QLatin1String("physicalExam"))
        return physicalExam;
    if (token == QLatin1String("procedures"))
        return procedures;
    if (token == QLatin1String("reassessment"))
        return reassessments;
    if (token == QLatin1String("assessmentAndPlan"))
        return assessmentAndPlan;
    return std::nullopt;
}

QString wholeNoteText(const NoteSections &sections)
{
    // Empty sections keep their heading: with history "H" and everything else empty, the text
    // starts "History:\nH\n\nReview of Systems:\n\n\nPhysical Exam:".
    const QList<std::pair<QString, QString>> parts{
        {QStringLiteral("History:"), sections.history},
        {QStringLiteral("Review of Systems:"), sections.ros},
        {QStringLiteral("Physical Exam:"), sections.physicalExam},
        {QStringLiteral("Procedures:"), sections.procedures},
        {QStringLiteral("Reassessment:"), sections.reassessments},
        {QStringLiteral("Assessment and Plan:"), sections.assessmentAndPlan},
    };
    QStringList written;
    for (const auto &[heading, content] : parts)
        written << heading + QLatin1Char('\n') + content;
    return written.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
}

QCoro::Task<> copyNote(std::shared_ptr<ClipboardWriter> clipboard, Patient patient)
{
    // Built from the patient as passed; nothing is cached between calls.
    const QString note = wholeNoteText(NoteSections::of(patient));
    QCoro::Task<> write = clipboard->writeText(note);
    co_await std::move(write);
}

} // namespace kelvo
