#pragma once

#include "core/models/patient.h"
#include "platform/input/clipboard_writer.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace kelvo {

// The six note sections of a patient as they are typed into the record system: an absent
// section is the empty text, and the lines of the review of systems and of the physical exam
// are joined with a line feed.
struct NoteSections
{
    QString history;
    QString ros;
    QString physicalExam;
    QString procedures;
    QString reassessments;
    QString assessmentAndPlan;

    static NoteSections of(const Patient &patient);

    // The section a token of the insertion sequence names ("history", "ros", "physicalExam",
    // "procedures", "reassessment", "assessmentAndPlan"); none for any other token.
    std::optional<QString> forToken(const QString &token) const;
};

// The whole note: each section as its heading, a line feed and its content, two line feeds
// between one section's content and the next heading, one line feed at the end.
QString wholeNoteText(const NoteSections &sections);

// Puts the patient's whole note on the clipboard; completes when the clipboard holds it.
// A clipboard that could not be taken passes its InputError to the caller.
QCoro::Task<> copyNote(std::shared_ptr<ClipboardWriter> clipboard, Patient patient);

} // namespace kelvo
