/*
 * Reads and writes the patients collection for PatientDocuments, each public method handing off to
 * a free coroutine that gets the database, the shared cache and its arguments by value. Field maps
 * come from plain helper functions called outside the coroutine bodies. Reads fill the cache from
 * each parsed document; writes change the cache only after the database call returned, so a
 * failing write leaves it as it was. Naming a placeholder patient and releasing its task happen in
 * one transaction that first reads both documents.
 */
#include "core/repositories/patient_documents.h"

#include "core/models/task_status.h"
#include "core/repositories/document_ids.h"
#include "core/repositories/storage_documents.h"
#include "platform/log/console_log.h"

namespace kelvo {

using firestore::DocumentSnapshot;
using firestore::Map;
using firestore::SetOptions;
using firestore::Value;
using namespace storage;

namespace {

// The maps written below are built here, outside the coroutines: GCC 12 mishandles braced
// initializer lists inside coroutine bodies.

// A server updatedAt, then the given fields (a given updatedAt replaces the server time).
Map patientWrite(const Map &data)
{
    // The server updatedAt goes in first so that the insert of data can overwrite it.
    Map write{{QStringLiteral("updatedAt"), Value::serverTimestamp()}};
    write.insert(data);
    return write;
}

Map completion(bool completed)
{
    return {{QStringLiteral("completed"), completed}, {QStringLiteral("updatedAt"), Value::serverTimestamp()}};
}

// The findings a new placeholder patient starts with.
firestore::Array defaultPhysicalExam()
{
    return {
        QStringLiteral("General: Alert, No Apparent Distress."),
        QStringLiteral("HEENT: Normocephalic, Atraumatic."),
        QStringLiteral("Cardiovascular: Regular Rate and Rhythm, Normal Peripheral Perfusion."),
        QStringLiteral("Respiratory: Unlaboured, normal rate."),
        QStringLiteral("Abdomen: Soft, Non-Distended."),
        QStringLiteral("Extremities: No Edema, Full Range of Motion, No Deformity or Evidence of Trauma."),
        QStringLiteral("Neurological: Alert and Oriented x3, No Focal Deficits."),
    };
}

Map placeholderPatient(const QString &uid)
{
    // attachedProviders holds only the creating physician, which is what allPatients matches with
    // array-contains.
    return {
        {QStringLiteral("createdAt"), Value::serverTimestamp()},
        {QStringLiteral("updatedAt"), Value::serverTimestamp()},
        {QStringLiteral("deleted"), false},
        {QStringLiteral("isUnidentified"), true},
        {QStringLiteral("firstName"), QStringLiteral("Unidentified")},
        {QStringLiteral("lastName"), QStringLiteral("Patient")},
        {QStringLiteral("attachedProviders"), firestore::Array{uid}},
        {QStringLiteral("ros"), firestore::Array{QStringLiteral("Otherwise negative")}},
        {QStringLiteral("physicalExam"), defaultPhysicalExam()},
    };
}

// The named placeholder: an empty record number leaves the stored one.
Map namedPatientUpdate(const QString &firstName, const QString &lastName, const QString &mrn)
{
    Map update{
        {QStringLiteral("firstName"), firstName},
        {QStringLiteral("lastName"), lastName},
        {QStringLiteral("isUnidentified"), false},
        {QStringLiteral("updatedAt"), Value::serverTimestamp()},
    };
    // The caller trims before this check, so an mrn of only spaces also leaves the stored number.
    if (!mrn.isEmpty())
        update.insert(QStringLiteral("mrn"), mrn);
    return update;
}

// Its waiting task, released for processing under the given name.
Map releasedTaskUpdate(const QString &firstName, const QString &lastName)
{
    // patientName is "Last, First", e.g. "Doe, Jane"; errorMessage is cleared to null and the task
    // goes back to pending.
    return {
        {QStringLiteral("status"), taskStatusName(TaskStatus::pending)},
        {QStringLiteral("patientName"), lastName + QStringLiteral(", ") + firstName},
        {QStringLiteral("errorMessage"), Value()},
        {QStringLiteral("updatedAt"), Value::serverTimestamp()},
    };
}

// The coroutines below take everything by value and never touch the object that started them,
// which may be gone before they end.

QCoro::Task<Patient> readPatient(firestore::Firestore db, std::shared_ptr<PatientCache> cache, QString id)
{
    // Only identified patients are served from the cache; a placeholder is always read again.
    const std::optional<Patient> cached = cache->find(id);
    if (cached && !cached->isUnidentified()) {
        consoleLog(QStringLiteral("Using cached data for patient ID: ") + id);
        co_return *cached;
    }
    // Every failure below, the refused id included, is printed and ends in Patient::empty(), so
    // the caller never sees an exception.
    try {
        if (!isDocumentId(id))
            throw RefusedDocumentIdError("the patient id is not a document id");
        QCoro::Task<DocumentSnapshot> read = db.collection(patientsCollection).doc(id).get();
        const DocumentSnapshot snapshot = co_await std::move(read);
        // A missing document is not cached, so the next call reads it again.
        if (!snapshot.exists())
            co_return Patient::empty();
        const Patient patient = Patient::fromDocument(snapshot);
        cache->store(snapshot.id(), patient);
        co_return patient;
    } catch (...) {
        consoleLog(QStringLiteral("getPatientData error for ") + id + QStringLiteral(": ") + currentError());
    }
    co_return Patient::empty();
}

QCoro::Task<firestore::DocumentReference> writePatient(firestore::Firestore db, std::shared_ptr<PatientCache> cache, QString id, Map data)
{
    // A bad or neutral patient id is refused here, before anything is written.
    const firestore::DocumentReference document = writablePatientDoc(db, id);
    const Map write = patientWrite(data);
    // Only the field names are printed, never their values.
    consoleLog(QStringLiteral("Updating patient ") + id + QStringLiteral(" with data: ") + fieldNames(write));
    // Merge keeps the fields not in write; the read that follows caches the document as stored.
    QCoro::Task<> writing = document.set(write, SetOptions::merge());
    co_await std::move(writing);
    QCoro::Task<DocumentSnapshot> reading = document.get();
    const DocumentSnapshot snapshot = co_await std::move(reading);
    // If the write or the read throws, the cache keeps its old entry and the exception reaches the
    // caller.
    cache->store(id, Patient::fromDocument(snapshot));
    co_return document;
}

QCoro::Task<QString> createPlaceholder(firestore::Firestore db, UidSource signedInUid)
{
    // Fails before any document is made when nobody is signed in.
    const QString uid = requireSignedIn(signedInUid);
    // doc() with no id picks a new id on the client, known before the write, and that id is
    // returned.
    const firestore::DocumentReference document = db.collection(patientsCollection).doc();
    QCoro::Task<> write = document.set(placeholderPatient(uid));
    co_await std::move(write);
    co_return document.id();
}

QCoro::Task<> writeCompleted(firestore::Firestore db, std::shared_ptr<PatientCache> cache, QString id, bool completed)
{
    // Merge keeps every other field of the patient.
    QCoro::Task<> write = writablePatientDoc(db, id).set(completion(completed), SetOptions::merge());
    co_await std::move(write);
    // Only a patient already in the cache is changed; an uncached one stays uncached.
    cache->setCompleted(id, completed);
}

// Inside the transaction: both documents are read first; both updates only when the placeholder
// is still unidentified and its task still waits.
QCoro::Task<bool> namePlaceholder(firestore::Transaction &transaction, firestore::DocumentReference patient,
                                  firestore::DocumentReference task, Map patientUpdate, Map taskUpdate)
{
    // Both reads come before either write, and before the check that decides whether to write.
    QCoro::Task<DocumentSnapshot> readPatient = transaction.get(patient);
    const DocumentSnapshot patientSnapshot = co_await std::move(readPatient);
    QCoro::Task<DocumentSnapshot> readTask = transaction.get(task);
    const DocumentSnapshot taskSnapshot = co_await std::move(readTask);
    // A placeholder already marked identified, or a task no longer awaitingPatient, means either
    // was resolved elsewhere; then neither update is made.
    if (!patientSnapshot.exists() || patientSnapshot.get(QStringLiteral("isUnidentified")) != Value(true) || !taskSnapshot.exists()
        || taskStatusFromValue(taskSnapshot.get(QStringLiteral("status"))) != TaskStatus::awaitingPatient)
        co_return false;
    transaction.update(patient, patientUpdate);
    transaction.update(task, taskUpdate);
    co_return true;
}

QCoro::Task<bool> nameAndRelease(firestore::Firestore db, std::shared_ptr<PatientCache> cache, QString firstName, QString lastName,
                                 QString mrn, QString placeholderId, QString taskId)
{
    // Both references are built before the transaction, so a bad id fails without reading
    // anything.
    const firestore::DocumentReference patientDoc = writablePatientDoc(db, placeholderId);
    const firestore::DocumentReference task = taskDoc(db, placeholderId, taskId);
    // Names are trimmed once for both maps, so patient and task get the same text, e.g. " Jane "
    // becomes "Jane" in both.
    const Map patientUpdate = namedPatientUpdate(firstName.trimmed(), lastName.trimmed(), mrn.trimmed());
    const Map taskUpdate = releasedTaskUpdate(firstName.trimmed(), lastName.trimmed());
    // The update maps are captured by value, so the body does not depend on this coroutine's
    // locals while the transaction runs it.
    const std::function<QCoro::Task<bool>(firestore::Transaction &)> body =
        [patientDoc, task, patientUpdate, taskUpdate](firestore::Transaction &transaction) {
            return namePlaceholder(transaction, patientDoc, task, patientUpdate, taskUpdate);
        };
    QCoro::Task<bool> transaction = db.runTransaction<bool>(body);
    const bool named = co_await std::move(transaction);
    // Dropped on true and on false, so the next getPatientData reads the document again.
    cache->remove(placeholderId);
    co_return named;
}

} // namespace

PatientDocuments::PatientDocuments(firestore::Firestore db, std::shared_ptr<PatientCache> cache, UidSource signedInUid)
    : m_db(std::move(db))
    , m_cache(std::move(cache))
    , m_signedInUid(std::move(signedInUid))
{
}

Stream<QList<Patient>> PatientDocuments::allPatients(const QString &uid) const
{
    const firestore::Query query = m_db.collection(patientsCollection)
                                       .whereArrayContains(QStringLiteral("attachedProviders"), uid)
                                       .orderBy(QStringLiteral("updatedAt"), firestore::Direction::Descending);
    // The lambdas capture the cache pointer, not this, so they keep working after PatientDocuments
    // is gone.
    const std::shared_ptr<PatientCache> cache = m_cache;
    return snapshotStream<QList<Patient>>(
        query,
        [cache](const StreamSink<QList<Patient>> &sink, const firestore::QuerySnapshot &snapshot) {
            QList<Patient> patients;
            for (const DocumentSnapshot &document : snapshot.docs) {
                try {
                    const Patient patient = Patient::fromDocument(document);
                    cache->store(document.id(), patient);
                    if (!patient.isUnidentified())
                        patients.append(patient);
                } catch (...) {
                    consoleLog(QStringLiteral("[Storage Repo][All Patients] skipping ") + document.id() + QStringLiteral(": ")
                               + currentError());
                }
            }
            // Sent even when empty or when every document failed, so the listener still sees each
            // change.
            sink.add(patients);
        },
        passError<QList<Patient>>);
}

Stream<Patient> PatientDocuments::getPatientDataStream(const QString &id) const
{
    if (!isDocumentId(id))
        return Stream<Patient>::value(Patient::empty());
    // Shared by parse failures and listen errors, so both print the same prefix with the id.
    const auto printError = [id](const QString &error) {
        consoleLog(QStringLiteral("getPatientDataStream error for patient ID ") + id + QStringLiteral(": ") + error);
    };
    const std::shared_ptr<PatientCache> cache = m_cache;
    return snapshotStream<Patient>(
        m_db.collection(patientsCollection).doc(id),
        [cache, id, printError](const StreamSink<Patient> &sink, const DocumentSnapshot &snapshot) {
            // A vanished document keeps its old cache entry; only the empty value is sent.
            if (!snapshot.exists()) {
                sink.add(Patient::empty());
                return;
            }
            // The patient leaves the try block only after it is cached, so a parse failure sends
            // nothing and the stream goes on.
            std::optional<Patient> patient;
            try {
                consoleLog(QStringLiteral("document stream updated for patient ID: ") + id);
                patient = Patient::fromDocument(snapshot);
                cache->store(snapshot.id(), *patient);
            } catch (...) {
                printError(currentError());
                return;
            }
            sink.add(*patient);
        },
        [printError](const StreamSink<Patient> &, const firestore::FirestoreException &error) { printError(error.toString()); });
}

QCoro::Task<Patient> PatientDocuments::getPatientData(QString id) const
{
    // The arguments are moved into the coroutine, which does not depend on this object.
    return readPatient(m_db, m_cache, std::move(id));
}

QCoro::Task<firestore::DocumentReference> PatientDocuments::updatePatient(QString id, Map data) const
{
    return writePatient(m_db, m_cache, std::move(id), std::move(data));
}

QCoro::Task<QString> PatientDocuments::createUnidentifiedPatient() const
{
    return createPlaceholder(m_db, m_signedInUid);
}

QCoro::Task<> PatientDocuments::setCompleted(QString id, bool completed) const
{
    return writeCompleted(m_db, m_cache, std::move(id), completed);
}

QCoro::Task<bool> PatientDocuments::identifyUnassignedManually(QString firstName, QString lastName, QString mrn,
                                                               QString unidentifiedPatientId, QString taskId) const
{
    return nameAndRelease(m_db, m_cache, std::move(firstName), std::move(lastName), std::move(mrn), std::move(unidentifiedPatientId),
                          std::move(taskId));
}

} // namespace kelvo
