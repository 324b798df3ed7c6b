#pragma once

#include "core/models/patient.h"
#include "platform/firebase/firestore/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

// One of the six note sections of a patient as the patient view edits it: its title, the
// stored field, how the stored value is shown and how the field's text is written back.
struct NoteSectionField
{
    QString title; // "History:"
    QString field; // the patient's stored key, "history"
    bool isList;   // stored as a list of lines (Review of Systems, Physical Exam)

    // The six sections in display order.
    static const QList<NoteSectionField> &all();

    // The stored value as the section shows it: a text as it is, a list's lines joined with
    // "\n"; none when the patient has no value.
    std::optional<QString> storedText(const Patient &patient) const;

    // The one-key map that writes `text` back: the text, or for a list section the text split
    // at every "\n" (empty lines kept, nothing trimmed).
    firestore::Map writeOf(const QString &text) const;

    // The title without its colon, for messages ("History").
    QString name() const;
};

} // namespace kelvo
