#pragma once

#include "core/models/local_date_time.h"
#include "core/models/patient.h"
#include "core/providers/storage_repository_provider.h"
#include "platform/state/state.h"

#include <QList>
#include <QString>

namespace kelvo {

// The patients of one local calendar day; `day` is 00:00 of that day in local time.
struct PatientDay
{
    LocalDateTime day;
    QList<Patient> patients;

    friend bool operator==(const PatientDay &, const PatientDay &) = default;
};

// Days in the order they were first met; each day's patients in list order.
using PatientsByDay = QList<PatientDay>;

// 00:00 local time of the local calendar day of `instant`.
LocalDateTime localDayOf(const LocalDateTime &instant);

// The navigation column's grouping: the patients whose display name contains `query`
// (letter case ignored) and whose completed flag equals `showCompleted`, by the local day of
// their updatedAt (today when they have none).
PatientsByDay groupPatientsByDay(const QList<Patient> &patients, const QString &query, bool showCompleted);

// The compact panel's list: all patients, or only the open ones.
QList<Patient> compactPatientList(const QList<Patient> &patients, bool showCompleted);

// The signed-in physician's patients, newest updatedAt first, without placeholder patients;
// a new list on every change in the cloud. Listened to again (and the signed-in user read
// anew) whenever a screen starts observing it after nobody did.
inline const auto fbPatientListProvider = StreamProvider<QList<Patient>>::autoDispose(
    [](Ref &ref) { return ref.watch(storageRepositoryProvider)->allPatients(); });

// The navigation column's search text; the screens set it with setState.
class SearchQuery final : public Notifier<QString>
{
public:
    QString build(Ref &) override { return QString(); }
};

// The navigation column shows completed patients (true) or open ones (false).
class SearchCompleted final : public Notifier<bool>
{
public:
    bool build(Ref &) override { return false; }
};

// The compact panel's list also shows completed patients.
class ViewCompleted final : public Notifier<bool>
{
public:
    bool build(Ref &) override { return false; }
};

inline const auto searchQueryProvider = NotifierProvider<SearchQuery>::autoDispose();
inline const auto searchCompletedProvider = NotifierProvider<SearchCompleted>::autoDispose();
inline const auto viewCompletedProvider = NotifierProvider<ViewCompleted>::keepAlive();

// The searched list grouped by day for the navigation column; empty while the list loads or
// has failed.
inline const auto filteredPatientListMapProvider = Provider<PatientsByDay>::autoDispose([](Ref &ref) {
    const QString query = ref.watch(searchQueryProvider);
    const bool showCompleted = ref.watch(searchCompletedProvider);
    const AsyncValue<QList<Patient>> patients = ref.watch(fbPatientListProvider);
    if (patients.isLoading() || patients.hasError() || !patients.hasValue())
        return PatientsByDay();
    return groupPatientsByDay(patients.value(), query, showCompleted);
});

// The compact panel's list; empty while the list loads or has failed. The search text does
// not apply.
inline const auto filteredPatientListViewProvider = Provider<QList<Patient>>::autoDispose([](Ref &ref) {
    const bool showCompleted = ref.watch(viewCompletedProvider);
    const AsyncValue<QList<Patient>> patients = ref.watch(fbPatientListProvider);
    if (patients.isLoading() || patients.hasError() || !patients.hasValue())
        return QList<Patient>();
    return compactPatientList(patients.value(), showCompleted);
});

} // namespace kelvo
