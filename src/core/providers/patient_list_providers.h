#pragma once

#include "core/models/local_date_time.h"
#include "core/models/patient.h"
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

Stream<QList<Patient>> patientList(Ref &ref);

// The signed-in physician's patients, newest updatedAt first, without placeholder patients;
// a new list on every change in the cloud. It follows the physician: listened to anew at every
// sign-in, loading (and no query) while nobody is signed in, and never the previous
// physician's list while the next one's loads.
inline const auto fbPatientListProvider = StreamProvider<QList<Patient>>::autoDispose(patientList);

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

// The searched list grouped by day for the navigation column, as the patient list stands:
// loading while it loads (the column shows a spinner), its error when it failed ("Error: "),
// else the grouping.
inline const auto filteredPatientListMapProvider = Provider<AsyncValue<PatientsByDay>>::autoDispose([](Ref &ref) {
    const QString query = ref.watch(searchQueryProvider);
    const bool showCompleted = ref.watch(searchCompletedProvider);
    return ref.watch(fbPatientListProvider).map([&](const QList<Patient> &patients) {
        return groupPatientsByDay(patients, query, showCompleted);
    });
});

// The compact panel's list, as the patient list stands (loading, error, or the list). The
// search text does not apply.
inline const auto filteredPatientListViewProvider = Provider<AsyncValue<QList<Patient>>>::autoDispose([](Ref &ref) {
    const bool showCompleted = ref.watch(viewCompletedProvider);
    return ref.watch(fbPatientListProvider).map([&](const QList<Patient> &patients) {
        return compactPatientList(patients, showCompleted);
    });
});

} // namespace kelvo
