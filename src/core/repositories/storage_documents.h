#pragma once

#include "platform/async/async_error.h"
#include "platform/async/stream.h"
#include "platform/firebase/firestore/firestore.h"

#include <QString>

#include <memory>

// What the parts of the storage repository share: the collections, the document references a
// write may go to, the console forms of documents, and live snapshots as a Stream.
namespace kelvo::storage {

inline const QString usersCollection = QStringLiteral("users");
inline const QString patientsCollection = QStringLiteral("patients");
inline const QString tasksCollection = QStringLiteral("tasks");

// "{a, b}": the field names of a document or a write, for console lines that must not show
// stored values.
QString fieldNames(const firestore::Map &data);
// "users/u1 {email, firstName}", or "users/u1 null" for a missing document.
QString describeDocument(const firestore::DocumentSnapshot &snapshot);
// The text of the exception being handled (call from inside a catch block).
QString currentError();

// patients/{id} for a write; RefusedDocumentIdError for an id that is no document or neutral.
firestore::DocumentReference writablePatientDoc(const firestore::Firestore &db, const QString &id);
// patients/{patientId}/tasks/{taskId}; RefusedDocumentIdError for ids that are no document or
// a neutral patient id.
firestore::DocumentReference taskDoc(const firestore::Firestore &db, const QString &patientId, const QString &taskId);

// The live snapshots of `source` (a document or a query) as a stream of T: each snapshot goes
// to `onSnapshot(sink, snapshot)`, an error of the listen to `onError(sink, error)`. Each listen
// of the stream registers a listener; cancelling removes it.
template<typename T, typename Source, typename OnSnapshot, typename OnError>
Stream<T> snapshotStream(Source source, OnSnapshot onSnapshot, OnError onError)
{
    return Stream<T>([source, onSnapshot, onError](StreamSink<T> sink) -> std::function<void()> {
        auto registration = std::make_shared<firestore::ListenerRegistration>(source.addSnapshotListener(
            [sink, onSnapshot](const auto &snapshot) { onSnapshot(sink, snapshot); },
            [sink, onError](const firestore::FirestoreException &error) { onError(sink, error); }));
        return [registration] { registration->remove(); };
    });
}

// The error of a listen as a stream error (for the streams whose listeners see errors).
template<typename T>
void passError(const StreamSink<T> &sink, const firestore::FirestoreException &error)
{
    sink.addError(AsyncError::fromException(std::make_exception_ptr(error)));
}

} // namespace kelvo::storage
