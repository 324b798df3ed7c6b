#pragma once

#include "platform/firebase/firestore/value.h"

#include <QStringList>

namespace kelvo {

// Repairs a stored patient map whose values have the wrong types, so that it can be read.
class PatientSanitizer
{
public:
    // A repaired copy of `json` (the caller's map is unchanged). Walks the patient's stored
    // keys in order: absent, null and well-typed values stay; "ros" or "physicalExam" stored
    // as one text is split into lines; any other bad value (a time stamp out of range too) is
    // removed. Each repair is
    // reported on the console under `patientId`. Keys the patient does not hold stay as they are.
    static firestore::Map sanitize(const firestore::Map &json, const QString &patientId);

    // Splits a text into its non-blank lines, each trimmed (line feed, optionally after a
    // carriage return, ends a line).
    static QStringList parseStringList(const QString &text);
};

} // namespace kelvo
