#pragma once

#include "core/models/patient.h"
#include "platform/firebase/firestore/value.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <optional>

namespace kelvo {

// The last parsed patient of each id the storage repository has seen. It serves
// getPatientData and the developer view's demographics list; the patient operations keep it
// (each changes it only after the database or the cloud function succeeded).
class PatientCache
{
public:
    void store(const QString &id, const Patient &patient) { m_patients.insert(id, patient); }
    void remove(const QString &id) { m_patients.remove(id); }
    std::optional<Patient> find(const QString &id) const;
    // The cached patient of `id`, if there is one, becomes its copy with `completed`.
    void setCompleted(const QString &id, bool completed);

    // Every cached patient's demographics by id.
    QMap<QString, firestore::Map> demographics() const;
    const QHash<QString, Patient> &patients() const { return m_patients; }

private:
    QHash<QString, Patient> m_patients;
};

} // namespace kelvo
