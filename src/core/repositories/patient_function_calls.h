#pragma once

#include "core/repositories/patient_cache.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace kelvo {

class FirebaseCallableService;

// The patient changes the cloud functions carry out: cancelling or assigning a placeholder
// patient's waiting task, and deleting a patient. Each drops the patient from the cache once the
// function returned; a failed call passes to the caller and leaves the cache.
class PatientFunctionCalls
{
public:
    PatientFunctionCalls(std::shared_ptr<FirebaseCallableService> functions, std::shared_ptr<PatientCache> cache);

    // resolveUnassignedTask "cancel" in `location`, or the default region ("us-central1") when
    // none is given (a waiting task cancelled from a task list).
    QCoro::Task<> discardUnidentifiedPatient(QString id, std::optional<QString> location) const;
    // deletePatient in `region`.
    QCoro::Task<> deletePatient(QString id, QString region) const;
    // resolveUnassignedTask "assign" in `region`: the waiting task moves to the target patient.
    QCoro::Task<> assignUnassignedTaskToPatient(QString region, QString targetPatientId, QString taskId,
                                                QString unidentifiedPatientId) const;

private:
    std::shared_ptr<FirebaseCallableService> m_functions;
    std::shared_ptr<PatientCache> m_cache;
};

} // namespace kelvo
