#pragma once

#include <QString>

#include <stdexcept>

namespace kelvo {

// Ids that come from outside (a stored task's patient id, a route, a cloud function's answer)
// name a document only when they are one path segment: not empty, no "/", not "." or "..".
// Anything else could reach another collection or document.
bool isDocumentId(const QString &id);

// The neutral and placeholder patient ids: "empty" (the neutral patient), "not found" (a missing
// document) and "0" (no patient). They stand for no document and are never written, so that one
// physician's notes can never land in a document every client would share.
bool isNeutralPatientId(const QString &id);

// A write refused before it reached the database: its document id is not one path segment, or
// it is a neutral id.
class RefusedDocumentIdError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Throw RefusedDocumentIdError for an id that may not be written; `what` names it in the
// message ("patient", "task", "user").
void requireDocumentId(const QString &id, const char *what);
void requireWritablePatientId(const QString &id);

} // namespace kelvo
