#pragma once

#include "core/providers/action_notifier.h"
#include "platform/firebase/firestore/value.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace kelvo {

// The patient actions that screens and keys start without waiting: complete and reopen (the
// Insert Note keys, the navigation column), delete (the navigation column) and a note section's
// save (the patient view). Each ends in the holder's state: idle, or the error that ended it.
class PatientActions final : public PhysicianActionNotifier
{
public:
    QCoro::Task<> completePatient(QString patientId);
    QCoro::Task<> uncompletePatient(QString patientId);
    // Has the cloud side delete the patient, in the practice location's region. A failed call
    // prints "error in delete patient: " and shows "Failed to delete patient".
    QCoro::Task<> deletePatient(QString patientId);
    // Writes the section's fields into the patient, then tells the AI pipeline.
    QCoro::Task<> saveSection(QString patientId, firestore::Map fields);
};

inline const auto patientActionsProvider = NotifierProvider<PatientActions>::keepAlive();

} // namespace kelvo
