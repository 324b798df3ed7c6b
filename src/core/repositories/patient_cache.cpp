/*
 * Looks up, flags and lists cached patients; a lookup returns a copy, and a completion change for
 * an uncached id does nothing.
 */
#include "core/repositories/patient_cache.h"

namespace kelvo {

std::optional<Patient> PatientCache::find(const QString &id) const
{
    const auto found = m_patients.constFind(id);
    if (found == m_patients.constEnd())
        return std::nullopt;
    return *found;
}

void PatientCache::setCompleted(const QString &id, bool completed)
{
    const auto cached = m_patients.find(id);
    if (cached != m_patients.end())
        *cached = cached->copyWith(std::nullopt, completed);
}

QMap<QString, firestore::Map> PatientCache::demographics() const
{
    QMap<QString, firestore::Map> demographics;
    // The QMap orders the result by patient id, unlike the hash it is read from.
    for (auto it = m_patients.cbegin(); it != m_patients.cend(); ++it)
        demographics.insert(it.key(), it->demographics());
    return demographics;
}

} // namespace kelvo
