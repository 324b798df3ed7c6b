/*
 * Checks ids before writes. Any document id must be one path segment, and a patient id must also
 * not be a neutral placeholder.
 */
#include "core/repositories/document_ids.h"

namespace kelvo {

bool isDocumentId(const QString &id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('/')) && id != QLatin1String(".") && id != QLatin1String("..");
}

bool isNeutralPatientId(const QString &id)
{
    return id == QLatin1String("empty") || id == QLatin1String("not found") || id == QLatin1String("0");
}

void requireDocumentId(const QString &id, const char *what)
{
    if (!isDocumentId(id))
        throw RefusedDocumentIdError(std::string("Refused a write: the ") + what + " id is not a document id");
}

void requireWritablePatientId(const QString &id)
{
    requireDocumentId(id, "patient");
    // The order of the checks decides which error is reported: "a/b" fails as not a document id,
    // and "0" fails as a neutral id.
    if (isNeutralPatientId(id))
        throw RefusedDocumentIdError("Refused a write to the neutral patient id \"" + id.toStdString() + "\"");
}

} // namespace kelvo
