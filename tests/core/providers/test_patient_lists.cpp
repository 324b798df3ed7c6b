// The patient list holders: search and day grouping, the compact list, the selected patient.

#include "core/providers/patient_list_providers.h"
#include "core/providers/selected_patient_providers.h"
#include "core/providers/storage_repository_provider.h"
#include "platform/async/manual_clock.h"

#include <QtTest>

#include <stdexcept>

using namespace kelvo;

namespace {

// "id|Last|First|completed|yyyy-MM-dd HH:mm" in local time (an empty time for no updatedAt),
// with "|placeholder" for a placeholder patient.
Patient patientFrom(const QString &row)
{
    // Every row needs at least five fields, even with no time: "n|New|Nora|false|" splits into
    // five parts with an empty last one, and a sixth part exists only for placeholders.
    const QStringList part = row.split(QLatin1Char('|'));
    // Only the exact text "true" marks a patient completed, so "false" and any other text leave it
    // open.
    PatientFields fields{.id = part[0], .firstName = part[2], .lastName = part[1], .completed = part[3] == "true",
                        .isUnidentified = part.size() > 5 && part[5] == "placeholder"};
    // An empty time leaves updatedAt unset; the grouping rows show such a patient filed under the
    // clock's local day.
    if (!part[4].isEmpty()) {
        // The format carries no zone, so the time is read as local time in the zone set in
        // initTestCase.
        const QDateTime local = QDateTime::fromString(part[4], QStringLiteral("yyyy-MM-dd HH:mm"));
        // Q_ASSERT checks only in debug builds, so a malformed time in a release build passes
        // through as an invalid date.
        Q_ASSERT(local.isValid());
        fields.updatedAt = LocalDateTime::fromQDateTime(local);
    }
    return Patient(fields);
}

QList<Patient> patientsFrom(const QStringList &rows)
{
    QList<Patient> patients;
    for (const QString &row : rows)
        patients.append(patientFrom(row));
    return patients;
}

// "yyyy-MM-dd: id,id" per day, in the map's order; also checks that each key is local midnight.
QStringList describe(const PatientsByDay &days)
{
    QStringList lines;
    // The lines follow the order of PatientsByDay, so the expected lists also check that days run
    // newest first.
    for (const PatientDay &day : days) {
        const QDateTime local = day.day.toQDateTime();
        QStringList ids;
        for (const Patient &patient : day.patients)
            ids.append(patient.id());
        lines.append(local.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(": ") + ids.join(QLatin1Char(',')));
        // A key off local midnight adds an extra line, which makes the comparison with the
        // expected lines fail.
        if (local.time() != QTime(0, 0))
            lines.append(QStringLiteral("not at midnight: ") + local.toString(Qt::ISODate));
    }
    return lines;
}

QStringList ids(const QList<Patient> &patients)
{
    QStringList result;
    for (const Patient &patient : patients)
        result.append(patient.id());
    return result;
}

// What a derived list shows: "loading", "error: <message>", or its lines.
template<typename T, typename Describe>
QStringList shown(const AsyncValue<T> &state, Describe describeValue)
{
    // Error is tested before loading, so a failed list shows its error even when an earlier value
    // is still readable, as derivedListsReportLoadingAndErrors shows.
    if (state.hasError())
        return {QStringLiteral("error: ") + state.error().message};
    if (state.isLoading())
        return {QStringLiteral("loading")};
    return describeValue(state.value());
}

// Seen from 6 January, a and b fall on that day, d on the 5th, and c and e are completed; b at
// 00:01 and c at 23:59 sit on either side of midnight.
const QStringList ward = {
    "a|Smith|John|false|2025-01-06 08:30",
    "b|doe|jane|false|2025-01-06 00:01",
    "c|Brown|Anna|true|2025-01-05 23:59",
    "d|Mcdonald|Joan|false|2025-01-05 12:00",
    "e|Lee|Sam|true|2025-01-04 09:00",
};

// What the navigation column and the compact panel show, as they change.
struct ShownLists
{
    // Lines of the grouped column, rewritten on each new value.
    QStringList grouped;
    QStringList compact;
    // Holding the subscriptions keeps both derived holders observed; they go when this object
    // goes.
    Subscription columnWatch;
    Subscription panelWatch;

    // The lambdas capture this, so the object must stay where it was built while the subscriptions
    // live; the true flag delivers the current value at once, which is why "loading" shows before
    // any list arrives.
    explicit ShownLists(Scope &scope)
    {
        columnWatch = scope.listen(
            filteredPatientListMapProvider, [this](const AsyncValue<PatientsByDay> &days) { grouped = shown(days, describe); }, true);
        panelWatch = scope.listen(
            filteredPatientListViewProvider, [this](const AsyncValue<QList<Patient>> &list) { compact = shown(list, ids); }, true);
    }
};

} // namespace

class TestPatientLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A zone whose local day differs from the UTC day for part of it.
        qputenv("TZ", "America/Toronto");
        // tzset makes the C library read the new TZ; in January Toronto is UTC-5, so 22:30 local
        // on the 6th is 03:30 UTC on the 7th.
        tzset();
    }

    void grouping_data();
    void grouping();
    void compactList_data();
    void compactList();
    void holdersFollowTheListAndTheFilters();
    void derivedListsReportLoadingAndErrors();
    void searchStateStartsAgainWhenUnobserved();
    void selectedPatientInNestedScope();
    void missingScopedDependencyIsReported();
    void patientZeroNeverReadsTheCloud();
};

void TestPatientLists::grouping_data()
{
    QTest::addColumn<QStringList>("patients");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("showCompleted");
    QTest::addColumn<QStringList>("expected");

    // c is excluded as completed; a at 08:30 comes before b at 00:01 within the 6th.
    QTest::newRow("open patients by day, newest first") << ward << "" << false
                                                        << QStringList{"2025-01-06: a,b", "2025-01-05: d"};
    // The switch shows completed patients only, not completed and open together.
    QTest::newRow("completed patients only") << ward << "" << true
                                             << QStringList{"2025-01-05: c", "2025-01-04: e"};
    QTest::newRow("capitals match small letters") << ward << "DOE" << false << QStringList{"2025-01-06: b"};
    QTest::newRow("match inside the first name") << ward << "oan" << false << QStringList{"2025-01-05: d"};
    // The query matches the "Last, First" form, so "h, j" spans "Smith, John".
    QTest::newRow("match across the comma") << ward << "h, j" << false << QStringList{"2025-01-06: a"};
    QTest::newRow("a completed patient never shows among open ones") << ward << "brown" << false << QStringList{};
    QTest::newRow("23:59 and 00:01 of the next day are two days")
        << QStringList{"x|X|X|false|2025-03-02 00:01", "y|Y|Y|false|2025-03-01 23:59"} << "" << false
        << QStringList{"2025-03-02: x", "2025-03-01: y"};
    // n has no time and lands on 6 January, the local day at 22:30; a UTC day would have put it on
    // the 7th.
    QTest::newRow("no updatedAt counts as today (the clock's local day)")
        << QStringList{"n|New|Nora|false|", "a|Smith|John|false|2025-01-06 08:30", "o|Old|Otto|false|2024-12-31 10:00"}
        << "" << false << QStringList{"2025-01-06: n,a", "2024-12-31: o"};
    // r, without a time, belongs to 6 January and joins p's group even though q comes between
    // them, so days are keys, not runs of neighbours.
    QTest::newRow("a day met again later joins its first key")
        << QStringList{"p|P|P|false|2025-01-06 10:00", "q|Q|Q|false|2025-01-05 10:00", "r|R|R|false|"} << ""
        << false << QStringList{"2025-01-06: p,r", "2025-01-05: q"};
    // u is searched as "Unidentified patient" instead of "Doe, Jane", while v reads "Unidentified,
    // Vic" and so misses "unidentified p".
    QTest::newRow("a placeholder is named Unidentified patient")
        << QStringList{"u|Doe|Jane|false|2025-01-06 10:00|placeholder", "v|Unidentified|Vic|false|2025-01-05 10:00"}
        << "unidentified p" << false << QStringList{"2025-01-06: u"};
}

void TestPatientLists::grouping()
{
    QFETCH(QStringList, patients);
    QFETCH(QString, query);
    QFETCH(bool, showCompleted);
    QFETCH(QStringList, expected);

    // Late in the local evening of 6 January, already 7 January in UTC.
    ManualClock clock(QDateTime(QDate(2025, 1, 6), QTime(22, 30)));
    // The installed clock answers "now" for the rest of this test and stops answering when
    // installed is destroyed.
    ScopedClock installed(clock);
    QCOMPARE(describe(groupPatientsByDay(patientsFrom(patients), query, showCompleted)), expected);
}

void TestPatientLists::compactList_data()
{
    QTest::addColumn<bool>("viewCompleted");
    QTest::addColumn<QStringList>("expected");
    // The open patients keep their input order.
    QTest::newRow("open patients only") << false << QStringList{"a", "b", "d"};
    // This switch returns every patient, open and completed mixed, unlike the column's
    // completed-only switch.
    QTest::newRow("the whole list, unchanged") << true << QStringList{"a", "b", "c", "d", "e"};
}

void TestPatientLists::compactList()
{
    QFETCH(bool, viewCompleted);
    QFETCH(QStringList, expected);
    QCOMPARE(ids(compactPatientList(patientsFrom(ward), viewCompleted)), expected);
}

// The holders recompute from the live list and the switches; the compact list ignores the search.
void TestPatientLists::holdersFollowTheListAndTheFilters()
{
    ManualClock clock(QDateTime(QDate(2025, 1, 6), QTime(12, 0)));
    ScopedClock installed(clock);
    StreamController<QList<Patient>> cloud;
    // The list holder reads from a controller this test feeds by hand, so each add stands for a
    // new cloud snapshot.
    Scope root({fbPatientListProvider.overrideWith([&cloud](Ref &) { return cloud.stream(); })});

    ShownLists shownLists(root);
    const QStringList &grouped = shownLists.grouped;
    const QStringList &compact = shownLists.compact;

    // Both lists are checked right after add, so the derived holders update within the add itself.
    cloud.add(patientsFrom(ward));
    QCOMPARE(grouped, (QStringList{"2025-01-06: a,b", "2025-01-05: d"}));
    QCOMPARE(compact, (QStringList{"a", "b", "d"}));

    root.notifier(searchQueryProvider).setState(QStringLiteral("SMITH"));
    QCOMPARE(grouped, (QStringList{"2025-01-06: a"}));
    // The compact list ignores the search text.
    QCOMPARE(compact, (QStringList{"a", "b", "d"}));

    root.notifier(searchQueryProvider).setState(QString());
    // searchCompletedProvider drives only the grouped column; viewCompletedProvider drives only
    // the compact list.
    root.notifier(searchCompletedProvider).setState(true);
    QCOMPARE(grouped, (QStringList{"2025-01-05: c", "2025-01-04: e"}));

    root.notifier(viewCompletedProvider).setState(true);
    QCOMPARE(compact, (QStringList{"a", "b", "c", "d", "e"}));

    // A new snapshot replaces the whole list; both switches are on, so the completed c shows in
    // both.
    cloud.add(patientsFrom({"c|Brown|Anna|true|2025-01-06 11:00"}));
    QCOMPARE(grouped, (QStringList{"2025-01-06: c"}));
    QCOMPARE(compact, (QStringList{"c"}));
}

// The navigation column and the compact panel show a spinner while the list loads and the
// error when it failed, never an empty list ("All clear!") in their place.
void TestPatientLists::derivedListsReportLoadingAndErrors()
{
    StreamController<QList<Patient>> cloud;
    Scope root({fbPatientListProvider.overrideWith([&cloud](Ref &) { return cloud.stream(); })});
    ShownLists shownLists(root);
    const QStringList &grouped = shownLists.grouped;
    const QStringList &compact = shownLists.compact;

    QCOMPARE(grouped, QStringList{"loading"});
    QCOMPARE(compact, QStringList{"loading"});
    // Until the first snapshot there is no value to read, only the loading state.
    QVERIFY(!root.read(filteredPatientListMapProvider).hasValue());

    // An empty list shows no lines, which is distinct from "loading".
    cloud.add({});
    QCOMPARE(grouped, QStringList());
    QCOMPARE(compact, QStringList());
    cloud.add(patientsFrom(ward));
    QCOMPARE(compact, (QStringList{"a", "b", "d"}));

    cloud.addError(AsyncError::fromMessage(QStringLiteral("permission denied")));
    QCOMPARE(grouped, QStringList{"error: permission denied"});
    QCOMPARE(compact, QStringList{"error: permission denied"});
    // The three open patients a, b and d from the previous snapshot.
    QCOMPARE(root.read(filteredPatientListViewProvider).value().size(), 3); // the last list stays readable

    // A new snapshot after the error shows data again.
    cloud.add(patientsFrom(ward));
    QCOMPARE(compact, (QStringList{"a", "b", "d"}));
}

// The search text and the column's switch are dropped with their last observer; the compact
// panel's switch stays for the life of the scope.
void TestPatientLists::searchStateStartsAgainWhenUnobserved()
{
    // A stream that never emits: only the switches' state is under test here.
    Scope root({fbPatientListProvider.overrideWith([](Ref &) { return Stream<QList<Patient>>(); })});
    {
        // The watch keeps the column holder, and through it the search text and its switch, alive
        // until the block ends.
        Subscription watch = root.listen(filteredPatientListMapProvider, [](const AsyncValue<PatientsByDay> &) {});
        root.notifier(searchQueryProvider).setState(QStringLiteral("doe"));
        root.notifier(searchCompletedProvider).setState(true);
        root.notifier(viewCompletedProvider).setState(true);
    }
    // Disposal happens once events are processed, so reads before this could still see the old
    // state.
    QCoreApplication::processEvents();
    QVERIFY(!root.contains(searchQueryProvider));
    QCOMPARE(root.read(searchQueryProvider), QString());
    QCOMPARE(root.read(searchCompletedProvider), false);
    // The compact switch kept its value after the column's observer went.
    QCOMPARE(root.read(viewCompletedProvider), true);
}

void TestPatientLists::selectedPatientInNestedScope()
{
    // autoDispose with a dependency on the selected patient, so it must be scoped wherever that id
    // is overridden.
    const auto pageTitle = Provider<QString>::autoDispose(
        [](Ref &ref) { return QStringLiteral("patient ") + ref.watch(selectedPatientIdProvider); });

    Scope root;
    // Without an override the selected id is "0".
    QCOMPARE(root.read(selectedPatientIdProvider), QStringLiteral("0"));
    {
        Scope page(root, {selectedPatientIdProvider.overrideWithValue(QStringLiteral("p42")), pageTitle.scoped()});
        QCOMPARE(page.read(selectedPatientIdProvider), QStringLiteral("p42"));
        QCOMPARE(page.read(pageTitle), QStringLiteral("patient p42"));
        // A scope with no overrides inherits page's values.
        Scope inner(page, {});
        QCOMPARE(inner.read(selectedPatientIdProvider), QStringLiteral("p42"));

        // Swapping the override value rebuilds the scoped title to follow it.
        page.updateOverrides({selectedPatientIdProvider.overrideWithValue(QStringLiteral("p7")), pageTitle.scoped()});
        QCOMPARE(page.read(pageTitle), QStringLiteral("patient p7"));
    }
    QCOMPARE(root.read(selectedPatientIdProvider), QStringLiteral("0"));
    // Built in root from root's "0", unaffected by the page scope that has gone.
    QCOMPARE(root.read(pageTitle), QStringLiteral("patient 0"));
}

// A holder that depends on the page's patient but is not scoped in the page would be built in
// the root and show patient "0": reached through the page, it fails instead, also when the
// dependency runs through another holder, and also from a holder the page does scope.
void TestPatientLists::missingScopedDependencyIsReported()
{
    const auto pageTitle = Provider<QString>::autoDispose(
        [](Ref &ref) { return QStringLiteral("patient ") + ref.watch(selectedPatientIdProvider); });
    const auto header = Provider<QString>::autoDispose([&](Ref &ref) { return ref.watch(pageTitle).toUpper(); });
    const auto banner = Provider<QString>::autoDispose([&](Ref &ref) { return QStringLiteral("* ") + ref.watch(header); });
    const auto unrelated = Provider<int>::autoDispose([](Ref &) { return 7; });

    Scope root;
    // Only banner is scoped; pageTitle and header, which lead to the overridden id, are not.
    Scope page(root, {selectedPatientIdProvider.overrideWithValue(QStringLiteral("p42")), banner.scoped()});
    QVERIFY_THROWS_EXCEPTION(ScopedDependencyError, page.read(pageTitle));
    // A listen reached through the page fails the same way as a read.
    QVERIFY_THROWS_EXCEPTION(ScopedDependencyError, (void)page.listen(header, [](const QString &) {}));
    QVERIFY_THROWS_EXCEPTION(ScopedDependencyError, page.read(banner));
    // A holder with no path to the overridden id reads fine through the page.
    QCOMPARE(page.read(unrelated), 7);
    try {
        page.read(pageTitle);
    } catch (const ScopedDependencyError &error) {
        // The message names .scoped() so it points to the remedy.
        QVERIFY(QString::fromUtf8(error.what()).contains(QLatin1String(".scoped()")));
    }

    Scope scopedPage(root, {selectedPatientIdProvider.overrideWithValue(QStringLiteral("p42")), pageTitle.scoped(),
                            header.scoped(), banner.scoped()});
    QCOMPARE(scopedPage.read(banner), QStringLiteral("* PATIENT P42"));
    // The same chain read from root uses root's "0".
    QCOMPARE(root.read(banner), QStringLiteral("* PATIENT 0"));
}

void TestPatientLists::patientZeroNeverReadsTheCloud()
{
    // The empty patient is stamped with the time it is made: on a still clock two of them are equal.
    ManualClock clock(QDateTime(QDate(2025, 1, 6), QTime(12, 0)));
    ScopedClock installed(clock);
    // Building the repository throws, so any read that reaches the cloud fails this test.
    Scope root({storageRepositoryProvider.overrideWith(
        [](Ref &) -> std::shared_ptr<FirebaseStorageRepository> { throw std::logic_error("the cloud was read"); })});
    // Family members compare by their id argument; on the still clock the two empty patients are
    // stamped alike.
    QCOMPARE(patientProvider(QStringLiteral("0")), patientProvider(QStringLiteral("0")));
    QVERIFY(!(patientProvider(QStringLiteral("0")) == patientProvider(QStringLiteral("1"))));

    Subscription watch = root.listen(patientProvider(QStringLiteral("0")), [](const AsyncValue<Patient> &) {});
    const AsyncValue<Patient> patient = root.read(patientProvider(QStringLiteral("0")));
    QVERIFY(patient.hasValue());
    // Patient "0" resolves straight to the empty patient, without the repository being built.
    QCOMPARE(patient.value(), Patient::empty());
}

QTEST_GUILESS_MAIN(TestPatientLists)
#include "test_patient_lists.moc"
