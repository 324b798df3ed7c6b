#include "core/repositories/firebase_storage_repository.h"

#include "core/repositories/document_ids.h"
#include "core/services/cloud_function_requests.h"
#include "core/services/firebase_callable_service.h"
#include "platform/async/async_error.h"
#include "platform/log/console_log.h"

#include <QStringList>

namespace kelvo {

using firestore::DocumentSnapshot;
using firestore::FirestoreException;
using firestore::Map;
using firestore::SetOptions;
using firestore::Value;

namespace {

// "{a, b}": the field names of a document or a write, for console lines that must not show
// stored values.
QString fieldNames(const Map &data)
{
    return QLatin1Char('{') + QStringList(data.keys()).join(QStringLiteral(", ")) + QLatin1Char('}');
}

// "users/u1 {email, firstName}", or "users/u1 null" for a missing document.
QString describeDocument(const DocumentSnapshot &snapshot)
{
    return snapshot.path() + QLatin1Char(' ') + (snapshot.exists() ? fieldNames(snapshot.data()) : QStringLiteral("null"));
}

QString currentError()
{
    return describeException(std::current_exception());
}

// The uid of a write to users/{uid}: one path segment, and not the neutral user's "null".
void requireWritableUid(const QString &uid)
{
    requireDocumentId(uid, "user");
    if (uid == QLatin1String("null"))
        throw RefusedDocumentIdError("Refused a write to the neutral user id \"null\"");
}

// The maps written below are built here, outside the coroutines: GCC 12 mishandles braced
// initializer lists inside coroutine bodies.

Map signInProfile(const UserModel &user)
{
    return {
        {QStringLiteral("email"), user.email()},
        {QStringLiteral("firstName"), user.firstName()},
        {QStringLiteral("lastName"), user.lastName()},
        {QStringLiteral("debugMode"), user.debugMode()},
        {QStringLiteral("onBoardingCompleted"), user.onBoardingCompleted()},
        {QStringLiteral("photoURL"), user.photoURL() ? Value(*user.photoURL()) : Value()},
        {QStringLiteral("updatedAt"), Value::serverTimestamp()},
    };
}

// A server updatedAt, then the given fields (a given updatedAt replaces the server time).
Map patientWrite(const Map &data)
{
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
    if (!mrn.isEmpty())
        update.insert(QStringLiteral("mrn"), mrn);
    return update;
}

// Its waiting task, released for processing under the given name.
Map releasedTaskUpdate(const QString &firstName, const QString &lastName)
{
    return {
        {QStringLiteral("status"), taskStatusName(TaskStatus::pending)},
        {QStringLiteral("patientName"), lastName + QStringLiteral(", ") + firstName},
        {QStringLiteral("errorMessage"), Value()},
        {QStringLiteral("updatedAt"), Value::serverTimestamp()},
    };
}

} // namespace

FirebaseStorageRepository::FirebaseStorageRepository(firestore::Firestore db, UidSource signedInUid,
                                                     std::shared_ptr<FirebaseCallableService> functions)
    : m_db(std::move(db))
    , m_signedInUid(std::move(signedInUid))
    , m_functions(std::move(functions))
{
}

firestore::DocumentReference FirebaseStorageRepository::writablePatientDoc(const QString &id) const
{
    requireWritablePatientId(id);
    return db().collection(patientsCollection).doc(id);
}

QString FirebaseStorageRepository::signedInUid() const
{
    const std::optional<QString> uid = m_signedInUid ? m_signedInUid() : std::nullopt;
    if (!uid)
        throw std::runtime_error("No authenticated user found");
    return *uid;
}

// Users ------------------------------------------------------------------------------------

Stream<UserModel> FirebaseStorageRepository::listenToUser(const QString &uid) const
{
    if (!isDocumentId(uid))
        return Stream<UserModel>::value(UserModel::empty());
    const firestore::DocumentReference document = db().collection(usersCollection).doc(uid);
    return Stream<UserModel>([document](StreamSink<UserModel> sink) -> std::function<void()> {
        auto registration = std::make_shared<firestore::ListenerRegistration>(document.addSnapshotListener(
            [sink](const DocumentSnapshot &snapshot) {
                consoleLog(QStringLiteral("listenToUser data changed: ") + describeDocument(snapshot));
                std::optional<UserModel> user;
                try {
                    user = UserModel::fromDocument(snapshot);
                } catch (...) {
                    consoleLog(QStringLiteral("listenToUser error: ") + currentError());
                    return;
                }
                sink.add(*user);
            },
            [](const FirestoreException &error) { consoleLog(QStringLiteral("listenToUser error: ") + error.toString()); }));
        return [registration] { registration->remove(); };
    });
}

QCoro::Task<UserModel> FirebaseStorageRepository::getUser(QString uid) const
{
    const std::optional<UserModel> user = co_await readUser(uid);
    co_return user.value_or(UserModel::empty());
}

QCoro::Task<std::optional<UserModel>> FirebaseStorageRepository::readUser(QString uid) const
{
    const auto self = shared_from_this();
    try {
        if (!isDocumentId(uid))
            throw RefusedDocumentIdError("the user id is not a document id");
        QCoro::Task<DocumentSnapshot> read = db().collection(usersCollection).doc(uid).get();
        const DocumentSnapshot snapshot = co_await std::move(read);
        consoleLog(QStringLiteral("getUser data: ") + describeDocument(snapshot));
        co_return UserModel::fromDocument(snapshot);
    } catch (...) {
        consoleLog(QStringLiteral("getUser error: ") + currentError());
    }
    co_return std::nullopt;
}

QCoro::Task<> FirebaseStorageRepository::saveUser(UserModel user) const
{
    const auto self = shared_from_this();
    requireWritableUid(user.uid());
    QCoro::Task<> write = db().collection(usersCollection).doc(user.uid()).set(signInProfile(user), SetOptions::merge());
    co_await std::move(write);
}

QCoro::Task<> FirebaseStorageRepository::updateUser(QString uid, Map data) const
{
    const auto self = shared_from_this();
    requireWritableUid(uid);
    data.insert(QStringLiteral("updatedAt"), Value::serverTimestamp());
    QCoro::Task<> write = db().collection(usersCollection).doc(uid).set(data, SetOptions::merge());
    co_await std::move(write);
}

// Patients ---------------------------------------------------------------------------------

Stream<QList<Patient>> FirebaseStorageRepository::allPatients()
{
    const std::optional<QString> uid = m_signedInUid ? m_signedInUid() : std::nullopt;
    if (!uid)
        return Stream<QList<Patient>>();
    return allPatients(*uid);
}

Stream<QList<Patient>> FirebaseStorageRepository::allPatients(const QString &uid)
{
    const firestore::Query query = db().collection(patientsCollection)
                                       .whereArrayContains(QStringLiteral("attachedProviders"), uid)
                                       .orderBy(QStringLiteral("updatedAt"), firestore::Direction::Descending);
    const std::weak_ptr<FirebaseStorageRepository> weak = weak_from_this();
    return Stream<QList<Patient>>([query, weak](StreamSink<QList<Patient>> sink) -> std::function<void()> {
        auto registration = std::make_shared<firestore::ListenerRegistration>(query.addSnapshotListener(
            [sink, weak](const firestore::QuerySnapshot &snapshot) {
                const auto self = weak.lock();
                QList<Patient> patients;
                for (const DocumentSnapshot &document : snapshot.docs) {
                    try {
                        const Patient patient = Patient::fromDocument(document);
                        if (self)
                            self->m_patientCache.insert(document.id(), patient);
                        if (!patient.isUnidentified())
                            patients.append(patient);
                    } catch (...) {
                        consoleLog(QStringLiteral("[Storage Repo][All Patients] skipping ") + document.id() + QStringLiteral(": ")
                                   + currentError());
                    }
                }
                sink.add(patients);
            },
            [sink](const FirestoreException &error) { sink.addError(AsyncError::fromException(std::make_exception_ptr(error))); }));
        return [registration] { registration->remove(); };
    });
}

Stream<Patient> FirebaseStorageRepository::getPatientDataStream(const QString &id)
{
    if (!isDocumentId(id))
        return Stream<Patient>::value(Patient::empty());
    const firestore::DocumentReference document = db().collection(patientsCollection).doc(id);
    const std::weak_ptr<FirebaseStorageRepository> weak = weak_from_this();
    return Stream<Patient>([document, weak, id](StreamSink<Patient> sink) -> std::function<void()> {
        const auto printError = [id](const QString &error) {
            consoleLog(QStringLiteral("getPatientDataStream error for patient ID ") + id + QStringLiteral(": ") + error);
        };
        auto registration = std::make_shared<firestore::ListenerRegistration>(document.addSnapshotListener(
            [sink, weak, id, printError](const DocumentSnapshot &snapshot) {
                if (!snapshot.exists()) {
                    sink.add(Patient::empty());
                    return;
                }
                std::optional<Patient> patient;
                try {
                    consoleLog(QStringLiteral("document stream updated for patient ID: ") + id);
                    patient = Patient::fromDocument(snapshot);
                    if (const auto self = weak.lock())
                        self->m_patientCache.insert(snapshot.id(), *patient);
                } catch (...) {
                    printError(currentError());
                    return;
                }
                sink.add(*patient);
            },
            [printError](const FirestoreException &error) { printError(error.toString()); }));
        return [registration] { registration->remove(); };
    });
}

QCoro::Task<Patient> FirebaseStorageRepository::getPatientData(QString id)
{
    const auto self = shared_from_this();
    const auto cached = m_patientCache.constFind(id);
    if (cached != m_patientCache.constEnd() && !cached->isUnidentified()) {
        consoleLog(QStringLiteral("Using cached data for patient ID: ") + id);
        co_return *cached;
    }
    try {
        if (!isDocumentId(id))
            throw RefusedDocumentIdError("the patient id is not a document id");
        QCoro::Task<DocumentSnapshot> read = db().collection(patientsCollection).doc(id).get();
        const DocumentSnapshot snapshot = co_await std::move(read);
        if (!snapshot.exists())
            co_return Patient::empty();
        const Patient patient = Patient::fromDocument(snapshot);
        m_patientCache.insert(snapshot.id(), patient);
        co_return patient;
    } catch (...) {
        consoleLog(QStringLiteral("getPatientData error for ") + id + QStringLiteral(": ") + currentError());
    }
    co_return Patient::empty();
}

QCoro::Task<firestore::DocumentReference> FirebaseStorageRepository::updatePatient(QString id, Map data)
{
    const auto self = shared_from_this();
    const firestore::DocumentReference document = writablePatientDoc(id);
    const Map write = patientWrite(data);
    consoleLog(QStringLiteral("Updating patient ") + id + QStringLiteral(" with data: ") + fieldNames(write));
    QCoro::Task<> writing = document.set(write, SetOptions::merge());
    co_await std::move(writing);
    QCoro::Task<DocumentSnapshot> reading = document.get();
    const DocumentSnapshot snapshot = co_await std::move(reading);
    m_patientCache.insert(id, Patient::fromDocument(snapshot));
    co_return document;
}

QCoro::Task<QString> FirebaseStorageRepository::createUnidentifiedPatient()
{
    const auto self = shared_from_this();
    const QString uid = signedInUid();
    const firestore::DocumentReference document = db().collection(patientsCollection).doc();
    QCoro::Task<> write = document.set(placeholderPatient(uid));
    co_await std::move(write);
    co_return document.id();
}

QCoro::Task<> FirebaseStorageRepository::discardUnidentifiedPatient(QString id, std::optional<QString> location)
{
    const auto self = shared_from_this();
    requireWritablePatientId(id);
    QCoro::Task<QVariantMap> call = m_functions->call(cloud_functions::resolveUnassignedTask, cloud_functions::cancelUnassignedTaskData(id),
                                                      location.value_or(QStringLiteral("us-central1")));
    co_await std::move(call);
    m_patientCache.remove(id);
}

QCoro::Task<> FirebaseStorageRepository::completePatient(QString id)
{
    QCoro::Task<> write = setCompleted(std::move(id), true);
    co_await std::move(write);
}

QCoro::Task<> FirebaseStorageRepository::uncompletePatient(QString id)
{
    QCoro::Task<> write = setCompleted(std::move(id), false);
    co_await std::move(write);
}

QCoro::Task<> FirebaseStorageRepository::setCompleted(QString id, bool completed)
{
    const auto self = shared_from_this();
    QCoro::Task<> write = writablePatientDoc(id).set(completion(completed), SetOptions::merge());
    co_await std::move(write);
    const auto cached = m_patientCache.find(id);
    if (cached != m_patientCache.end())
        *cached = cached->copyWith(std::nullopt, completed);
}

QCoro::Task<> FirebaseStorageRepository::deletePatient(QString id, QString region)
{
    const auto self = shared_from_this();
    requireWritablePatientId(id);
    QCoro::Task<QVariantMap> call = m_functions->call(cloud_functions::deletePatient, cloud_functions::deletePatientData(id), region);
    co_await std::move(call);
    m_patientCache.remove(id);
}

QMap<QString, Map> FirebaseStorageRepository::patientDemographicsMap() const
{
    QMap<QString, Map> demographics;
    for (auto it = m_patientCache.cbegin(); it != m_patientCache.cend(); ++it)
        demographics.insert(it.key(), it->demographics());
    return demographics;
}

QCoro::Task<bool> FirebaseStorageRepository::identifyUnassignedManually(QString firstName, QString lastName, QString mrn,
                                                                         QString unidentifiedPatientId, QString taskId)
{
    const auto self = shared_from_this();
    const firestore::DocumentReference patientDoc = writablePatientDoc(unidentifiedPatientId);
    const firestore::DocumentReference task = taskDoc(unidentifiedPatientId, taskId);
    const Map patientUpdate = namedPatientUpdate(firstName.trimmed(), lastName.trimmed(), mrn.trimmed());
    const Map taskUpdate = releasedTaskUpdate(firstName.trimmed(), lastName.trimmed());
    const std::function<QCoro::Task<bool>(firestore::Transaction &)> body =
        [patientDoc, task, patientUpdate, taskUpdate](firestore::Transaction &transaction) {
            return namePlaceholder(transaction, patientDoc, task, patientUpdate, taskUpdate);
        };
    QCoro::Task<bool> transaction = db().runTransaction<bool>(body);
    const bool named = co_await std::move(transaction);
    m_patientCache.remove(unidentifiedPatientId);
    co_return named;
}

QCoro::Task<bool> FirebaseStorageRepository::namePlaceholder(firestore::Transaction &transaction, firestore::DocumentReference patient,
                                                             firestore::DocumentReference task, Map patientUpdate, Map taskUpdate)
{
    QCoro::Task<DocumentSnapshot> readPatient = transaction.get(patient);
    const DocumentSnapshot patientSnapshot = co_await std::move(readPatient);
    QCoro::Task<DocumentSnapshot> readTask = transaction.get(task);
    const DocumentSnapshot taskSnapshot = co_await std::move(readTask);
    if (!patientSnapshot.exists() || patientSnapshot.get(QStringLiteral("isUnidentified")) != Value(true) || !taskSnapshot.exists()
        || parseTaskStatus(taskSnapshot.get(QStringLiteral("status"))) != TaskStatus::awaitingPatient)
        co_return false;
    transaction.update(patient, patientUpdate);
    transaction.update(task, taskUpdate);
    co_return true;
}

QCoro::Task<> FirebaseStorageRepository::assignUnassignedTaskToPatient(QString region, QString targetPatientId, QString taskId,
                                                                       QString unidentifiedPatientId)
{
    const auto self = shared_from_this();
    requireWritablePatientId(unidentifiedPatientId);
    requireWritablePatientId(targetPatientId);
    requireDocumentId(taskId, "task");
    QCoro::Task<QVariantMap> call = m_functions->call(
        cloud_functions::resolveUnassignedTask, cloud_functions::assignUnassignedTaskData(unidentifiedPatientId, taskId, targetPatientId),
        region);
    co_await std::move(call);
    m_patientCache.remove(unidentifiedPatientId);
}

} // namespace kelvo
