#pragma once

#include "core/models/patient.h"
#include "core/repositories/patient_cache.h"
#include "core/repositories/uid_source.h"
#include "platform/async/stream.h"
#include "platform/firebase/firestore/firestore.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace kelvo {

// The patients: the collection "patients", read into the shared patient cache. Reads of one
// patient never fail (errors are printed and give Patient::empty(), or no value on the live
// stream); writes and the transaction pass their failures to the caller, and the cache changes
// only after the database succeeded.
class PatientDocuments
{
public:
    PatientDocuments(firestore::Firestore db, std::shared_ptr<PatientCache> cache, UidSource signedInUid);

    // The physician's patients without placeholder patients, newest updatedAt first, a new list
    // on every change. Every document read is cached, placeholders included; an unreadable one
    // is skipped with "[Storage Repo][All Patients] skipping ". Errors of the query reach the
    // listener.
    Stream<QList<Patient>> allPatients(const QString &uid) const;
    // One value per snapshot of patients/{id}: Patient::empty() while it is missing (not
    // cached), else the patient (cached). Errors are printed and give no value. An id that is
    // not one path segment gives Patient::empty() and no listen.
    Stream<Patient> getPatientDataStream(const QString &id) const;
    // The cached patient unless it is a placeholder; otherwise read once (and cached).
    // Patient::empty() for a missing document, an id that is no document, or any failure.
    QCoro::Task<Patient> getPatientData(QString id) const;
    // Merges a server updatedAt and then `data` into patients/{id}, reads it back into the
    // cache and returns its reference.
    QCoro::Task<firestore::DocumentReference> updatePatient(QString id, firestore::Map data) const;
    // A new placeholder patient attached to the signed-in physician; its id. Fails with
    // "No authenticated user found" when nobody is signed in.
    QCoro::Task<QString> createUnidentifiedPatient() const;
    // Merges completed (true or false) and a server updatedAt; then the cached copy follows.
    QCoro::Task<> setCompleted(QString id, bool completed) const;
    // Names the placeholder patient and releases its waiting task in one transaction; false,
    // with nothing written, when the cloud side already resolved either. The placeholder leaves
    // the cache whatever the result (not when the transaction failed).
    QCoro::Task<bool> identifyUnassignedManually(QString firstName, QString lastName, QString mrn,
                                                 QString unidentifiedPatientId, QString taskId) const;

private:
    firestore::Firestore m_db;
    std::shared_ptr<PatientCache> m_cache;
    UidSource m_signedInUid;
};

} // namespace kelvo
