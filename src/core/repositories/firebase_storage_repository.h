#pragma once

#include "core/models/ai_task.h"
#include "core/models/patient.h"
#include "core/models/task_status.h"
#include "core/models/user_model.h"
#include "core/repositories/uid_source.h"
#include "platform/async/stream.h"
#include "platform/firebase/firestore/firestore.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace kelvo {

class FirebaseCallableService;

// The one gateway to Cloud Firestore: the physicians' profiles (collection "users"), their
// patients ("patients") and the AI tasks under them ("patients/{id}/tasks").
//
// It is given its collaborators: the Firestore database, who is signed in, and the callable
// service for the three operations that run in the cloud.
// Reads of one user or patient never fail: they print the error and give the neutral value.
// Writes, transactions and cloud-function calls pass their failures to the caller. No write
// goes to an id that is not one path segment or to a neutral patient id (RefusedDocumentIdError).
// Console lines name documents and field names, never stored values.
class FirebaseStorageRepository : public std::enable_shared_from_this<FirebaseStorageRepository>
{
public:
    static inline const QString usersCollection = QStringLiteral("users");
    static inline const QString patientsCollection = QStringLiteral("patients");

    FirebaseStorageRepository(firestore::Firestore db, UidSource signedInUid,
                              std::shared_ptr<FirebaseCallableService> functions);

    // Users -------------------------------------------------------------------------------

    // One value per snapshot of users/{uid}: UserModel::empty() while the document is missing.
    // A snapshot that cannot be read, or an error of the listen, prints "listenToUser error: "
    // and gives no value.
    Stream<UserModel> listenToUser(const QString &uid) const;
    // users/{uid} once; UserModel::empty() for a missing or unreadable document or any failure.
    QCoro::Task<UserModel> getUser(QString uid) const;
    // The same read, telling a failure apart: UserModel::empty() for a missing document, none
    // when the read failed (network, permission) or the document cannot be read.
    QCoro::Task<std::optional<UserModel>> readUser(QString uid) const;
    // Merges the sign-in fields (email, names, debugMode, onBoardingCompleted, photoURL, a server
    // updatedAt) into users/{uid}; nothing else is touched.
    QCoro::Task<> saveUser(UserModel user) const;
    // Merges `data` and a server updatedAt into users/{uid}.
    QCoro::Task<> updateUser(QString uid, firestore::Map data) const;

    // Patients ----------------------------------------------------------------------------

    // The physician's patients without placeholder patients, newest updatedAt first, a new
    // list on every change. Every document read is cached, placeholders included. Errors of
    // the query reach the listener.
    Stream<QList<Patient>> allPatients(const QString &uid);
    // The same for the physician signed in when the stream is made. Nobody signed in: nothing
    // is delivered and no query made.
    Stream<QList<Patient>> allPatients();
    // One value per snapshot of patients/{id}: Patient::empty() while it is missing (not
    // cached), else the patient (cached). Errors are printed and give no value. An id that is
    // not one path segment gives Patient::empty() and no listen.
    Stream<Patient> getPatientDataStream(const QString &id);
    // The cached patient unless it is a placeholder; otherwise read once (and cached).
    // Patient::empty() for a missing document, an id that is no document, or any failure.
    QCoro::Task<Patient> getPatientData(QString id);
    // Merges a server updatedAt and then `data` into patients/{id}, reads it back into the
    // cache and returns its reference.
    QCoro::Task<firestore::DocumentReference> updatePatient(QString id, firestore::Map data);
    // A new placeholder patient attached to the signed-in physician; its id. Fails with
    // "No authenticated user found" when nobody is signed in.
    QCoro::Task<QString> createUnidentifiedPatient();
    // Has the cloud side cancel the placeholder's waiting task and patient (region: the
    // practice location's, or "us-central1"), then drops the placeholder from the cache.
    QCoro::Task<> discardUnidentifiedPatient(QString id, std::optional<QString> location = std::nullopt);
    QCoro::Task<> completePatient(QString id);
    QCoro::Task<> uncompletePatient(QString id);
    // Has the cloud side delete the patient, then drops it from the cache. A failed call passes
    // to the caller (the patient actions report it) and leaves the cache.
    QCoro::Task<> deletePatient(QString id, QString region);
    // Every cached patient's demographics by id.
    QMap<QString, firestore::Map> patientDemographicsMap() const;
    // Names the placeholder patient and releases its waiting task in one transaction; false,
    // with nothing written, when the cloud side already resolved either. The placeholder leaves
    // the cache whatever the result (not when the transaction failed).
    QCoro::Task<bool> identifyUnassignedManually(QString firstName, QString lastName, QString mrn,
                                                 QString unidentifiedPatientId, QString taskId);
    // Has the cloud side move the waiting task to an existing patient; then drops the
    // placeholder from the cache.
    QCoro::Task<> assignUnassignedTaskToPatient(QString region, QString targetPatientId, QString taskId,
                                                QString unidentifiedPatientId);

    // The last parsed patient of each id seen.
    const QHash<QString, Patient> &patientCache() const { return m_patientCache; }

    // Tasks -------------------------------------------------------------------------------

    // The longest error message stored on a task, in UTF-16 code units.
    static constexpr qsizetype maxErrorMessageLength = 500;

    // patients/{patientId}/tasks/{taskId}. Throws RefusedDocumentIdError for ids that are no
    // document or a neutral patient id.
    firestore::DocumentReference taskDoc(const QString &patientId, const QString &taskId) const;
    // Writes a new task of the signed-in physician (the whole document). Fails with
    // "No authenticated user found" when nobody is signed in.
    QCoro::Task<> createTask(QString taskId, QString patientId, QString patientName, TaskStatus status, QString deviceId,
                             std::optional<QString> errorMessage = std::nullopt);
    // Moves the task to `newStatus` when its current status is one of `allowed`, in one
    // transaction; false, with nothing written, when it is missing or has moved on. The error
    // message (kept to maxErrorMessageLength) is written for `error` only; every other status
    // clears it.
    QCoro::Task<bool> transitionTask(QString patientId, QString taskId, QList<TaskStatus> allowed, TaskStatus newStatus,
                                     std::optional<QString> errorMessage = std::nullopt);
    // The physician's 20 newest tasks over all patients, newest first.
    Stream<QList<AITask>> watchTasks(const QString &uid) const;
    // All of the physician's tasks under one patient, newest first. An id that is no document
    // gives one empty list and no query.
    Stream<QList<AITask>> watchPatientTasks(const QString &patientId, const QString &uid) const;
    // Adds the task id to the patient's discontinuedTasks (the patient must exist).
    QCoro::Task<> discontinueTask(QString patientId, QString taskId);

    // A task document as a record. Throws RecordFormatError when a field holds a value of the
    // wrong kind.
    static AITask taskFromDoc(const firestore::DocumentSnapshot &document);
    static TaskStatus parseTaskStatus(const firestore::Value &value);

private:
    QCoro::Task<> setCompleted(QString id, bool completed);
    static QCoro::Task<bool> namePlaceholder(firestore::Transaction &transaction, firestore::DocumentReference patient,
                                             firestore::DocumentReference task, firestore::Map patientUpdate,
                                             firestore::Map taskUpdate);
    static QCoro::Task<bool> applyTransition(firestore::Transaction &transaction, firestore::DocumentReference document,
                                             QList<TaskStatus> allowed, firestore::Map update);

    // patients/{id} for a write (RefusedDocumentIdError for ids that are no document or neutral).
    firestore::DocumentReference writablePatientDoc(const QString &id) const;
    // The signed-in physician's uid; "No authenticated user found" when nobody is signed in.
    QString signedInUid() const;
    const firestore::Firestore &db() const { return m_db; }

    firestore::Firestore m_db;
    UidSource m_signedInUid;
    std::shared_ptr<FirebaseCallableService> m_functions;
    QHash<QString, Patient> m_patientCache;
};

} // namespace kelvo
