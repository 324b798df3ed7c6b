#pragma once

#include "core/models/ai_task.h"
#include "core/models/patient.h"
#include "core/models/task_status.h"
#include "core/models/user_model.h"
#include "core/repositories/patient_cache.h"
#include "core/repositories/patient_documents.h"
#include "core/repositories/patient_function_calls.h"
#include "core/repositories/task_documents.h"
#include "core/repositories/uid_source.h"
#include "core/repositories/user_documents.h"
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

// The one gateway to Cloud Firestore: the physicians' profiles (collection "users",
// UserDocuments), their patients ("patients", PatientDocuments, with the patient cache), the
// patient changes the cloud functions make (PatientFunctionCalls) and the AI tasks under the
// patients ("patients/{id}/tasks", TaskDocuments). Each operation is its part's; see there.
//
// It is given its collaborators: the Firestore database, who is signed in, and the callable
// service. Reads of one user or patient never fail: they print the error and give the neutral
// value. Writes, transactions and cloud-function calls pass their failures to the caller. No
// write goes to an id that is not one path segment or to a neutral patient id
// (RefusedDocumentIdError). Console lines name documents and field names, never stored values.
class FirebaseStorageRepository
{
public:
    FirebaseStorageRepository(firestore::Firestore db, UidSource signedInUid,
                              std::shared_ptr<FirebaseCallableService> functions);

    // Users.
    Stream<UserModel> listenToUser(const QString &uid) const { return m_users.listenToUser(uid); }
    QCoro::Task<UserModel> getUser(QString uid) const { return m_users.getUser(std::move(uid)); }
    QCoro::Task<std::optional<UserModel>> readUser(QString uid) const { return m_users.readUser(std::move(uid)); }
    QCoro::Task<> saveUser(UserModel user) const { return m_users.saveUser(std::move(user)); }
    QCoro::Task<> updateUser(QString uid, firestore::Map data) const { return m_users.updateUser(std::move(uid), std::move(data)); }

    // Patients.
    Stream<QList<Patient>> allPatients(const QString &uid) const { return m_patients.allPatients(uid); }
    // The same for the physician signed in when the stream is made. Nobody signed in: nothing
    // is delivered and no query made.
    Stream<QList<Patient>> allPatients() const;
    Stream<Patient> getPatientDataStream(const QString &id) const { return m_patients.getPatientDataStream(id); }
    QCoro::Task<Patient> getPatientData(QString id) const { return m_patients.getPatientData(std::move(id)); }
    QCoro::Task<firestore::DocumentReference> updatePatient(QString id, firestore::Map data) const
    {
        return m_patients.updatePatient(std::move(id), std::move(data));
    }
    QCoro::Task<QString> createUnidentifiedPatient() const { return m_patients.createUnidentifiedPatient(); }
    QCoro::Task<> completePatient(QString id) const { return m_patients.setCompleted(std::move(id), true); }
    QCoro::Task<> uncompletePatient(QString id) const { return m_patients.setCompleted(std::move(id), false); }
    QCoro::Task<bool> identifyUnassignedManually(QString firstName, QString lastName, QString mrn, QString unidentifiedPatientId,
                                                 QString taskId) const
    {
        return m_patients.identifyUnassignedManually(std::move(firstName), std::move(lastName), std::move(mrn),
                                                     std::move(unidentifiedPatientId), std::move(taskId));
    }
    // Every cached patient's demographics by id.
    QMap<QString, firestore::Map> patientDemographicsMap() const { return m_cache->demographics(); }
    // The last parsed patient of each id seen.
    const QHash<QString, Patient> &patientCache() const { return m_cache->patients(); }

    // Patient changes made by the cloud functions.
    QCoro::Task<> discardUnidentifiedPatient(QString id, std::optional<QString> location = std::nullopt) const
    {
        return m_calls.discardUnidentifiedPatient(std::move(id), std::move(location));
    }
    QCoro::Task<> deletePatient(QString id, QString region) const { return m_calls.deletePatient(std::move(id), std::move(region)); }
    QCoro::Task<> assignUnassignedTaskToPatient(QString region, QString targetPatientId, QString taskId,
                                                QString unidentifiedPatientId) const
    {
        return m_calls.assignUnassignedTaskToPatient(std::move(region), std::move(targetPatientId), std::move(taskId),
                                                     std::move(unidentifiedPatientId));
    }

    // Tasks.
    QCoro::Task<> createTask(QString taskId, QString patientId, QString patientName, TaskStatus status, QString deviceId,
                             std::optional<QString> errorMessage = std::nullopt) const
    {
        return m_tasks.createTask(std::move(taskId), std::move(patientId), std::move(patientName), status, std::move(deviceId),
                                  std::move(errorMessage));
    }
    QCoro::Task<bool> transitionTask(QString patientId, QString taskId, QList<TaskStatus> allowed, TaskStatus newStatus,
                                     std::optional<QString> errorMessage = std::nullopt) const
    {
        return m_tasks.transitionTask(std::move(patientId), std::move(taskId), std::move(allowed), newStatus, std::move(errorMessage));
    }
    Stream<QList<AITask>> watchTasks(const QString &uid) const { return m_tasks.watchTasks(uid); }
    Stream<QList<AITask>> watchPatientTasks(const QString &patientId, const QString &uid) const
    {
        return m_tasks.watchPatientTasks(patientId, uid);
    }
    QCoro::Task<> discontinueTask(QString patientId, QString taskId) const
    {
        return m_tasks.discontinueTask(std::move(patientId), std::move(taskId));
    }

private:
    UidSource m_signedInUid;
    std::shared_ptr<PatientCache> m_cache;
    UserDocuments m_users;
    PatientDocuments m_patients;
    PatientFunctionCalls m_calls;
    TaskDocuments m_tasks;
};

} // namespace kelvo
