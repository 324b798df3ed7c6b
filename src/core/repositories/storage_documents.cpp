/*
 * Shared storage helpers: console descriptions that show field names but no values, the text of
 * the exception being handled, and document references whose ids are checked before a write.
 */
#include "core/repositories/storage_documents.h"

#include "core/repositories/document_ids.h"
#include "platform/async/async_error.h"

#include <QStringList>

namespace kelvo::storage {

QString fieldNames(const firestore::Map &data)
{
    // An empty map gives "{}".
    return QLatin1Char('{') + QStringList(data.keys()).join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString describeDocument(const firestore::DocumentSnapshot &snapshot)
{
    return snapshot.path() + QLatin1Char(' ') + (snapshot.exists() ? fieldNames(snapshot.data()) : QStringLiteral("null"));
}

QString currentError()
{
    return describeException(std::current_exception());
}

firestore::DocumentReference writablePatientDoc(const firestore::Firestore &db, const QString &id)
{
    requireWritablePatientId(id);
    return db.collection(patientsCollection).doc(id);
}

firestore::DocumentReference taskDoc(const firestore::Firestore &db, const QString &patientId, const QString &taskId)
{
    requireDocumentId(taskId, "task");
    // The task id is checked first and the patient id second, inside writablePatientDoc, so a bad
    // task id is reported even when the patient id would also be refused.
    return writablePatientDoc(db, patientId).collection(tasksCollection).doc(taskId);
}

} // namespace kelvo::storage
