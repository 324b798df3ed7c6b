// The patient list and per-user holders over the real repository, against the Firestore
// emulator: the grouped list follows the cloud, and a practice location chosen on screen
// reaches the profile document with its model and comes back through the live profile.
#include "storage_test_fixture.h"

#include "core/providers/note_preferences.h"
#include "core/providers/patient_list_providers.h"

using namespace kelvo;
using namespace kelvo::test;
using firestore::Map;
using firestore::Value;

namespace {

// Builds a patient document attached to physicianA, not completed and identified, so it belongs in
// that physician's list; updatedAt is stored as a Firestore timestamp, and the grouping below puts
// each patient under the day of this value.
Map patient(const QString &first, const QString &last, const QDateTime &updated)
{
    return {{"firstName", first},
            {"lastName", last},
            {"completed", false},
            {"isUnidentified", false},
            {"attachedProviders", firestore::Array{physicianA}},
            {"updatedAt", firestore::Timestamp::fromDateTime(updated)}};
}

} // namespace

class TestProfileHoldersEmulator : public QObject
{
    Q_OBJECT

private slots:
    // The emulator starts once for the whole class; if it fails to start, the case aborts with the
    // emulator's own error text.
    void initTestCase()
    {
        QVERIFY2(m_storage.start(), qPrintable(m_storage.errorString()));
    }
    // Each case starts from an empty database, so patients and profiles written by an earlier case
    // cannot appear in the list.
    void init()
    {
        QVERIFY(m_storage.clear());
    }
    void cleanup() { m_storage.endCase(); }
    void cleanupTestCase() { m_storage.stop(); }

    void groupedListFollowsTheCloud()
    {
        const QDate day(2025, 1, 6);
        // p1 is at 09:00 on the 6th and p2 at 23:59 on the 5th, one minute before midnight, so the
        // two patients must fall into separate day groups.
        run(m_storage.admin->doc("patients/p1").set(patient("Ann", "Zed", QDateTime(day, QTime(9, 0)))));
        run(m_storage.admin->doc("patients/p2").set(patient("Bob", "Young", QDateTime(day.addDays(-1), QTime(23, 59)))));

        Scope &scope = *m_storage.a->scope;
        PatientsByDay days;
        // The callback replaces days with the current value, or an empty list while the value is
        // loading or failed; with the last argument true the current value is delivered at once.
        Subscription watch = scope.listen(
            filteredPatientListMapProvider, [&](const AsyncValue<PatientsByDay> &value) { days = value.valueOr({}); }, true);
        // Snapshots arrive asynchronously from the emulator, so the test polls for up to 20 s
        // until both day groups are present.
        QTRY_COMPARE_WITH_TIMEOUT(days.size(), 2, 20000);
        // The newest day comes first, and its key is midnight of that day: 09:00 on the 6th is
        // grouped under 00:00 on the 6th.
        QCOMPARE(days[0].day.toQDateTime(), QDateTime(day, QTime(0, 0)));
        QCOMPARE(days[0].patients[0].id(), QStringLiteral("p1"));
        QCOMPARE(days[1].patients[0].id(), QStringLiteral("p2"));

        // The query is upper case while the stored name is "Young", and only Bob's day remains, so
        // matching ignores case; the check runs at once without polling, because the filter
        // applies to the list already held.
        scope.notifier(searchQueryProvider).setState(QStringLiteral("YOUNG"));
        QCOMPARE(days.size(), 1);
        // Cy Young on the 6th at 10:00 matches the filter, so the 6th comes back as a second group
        // and p3 heads the newest day.
        run(m_storage.admin->doc("patients/p3").set(patient("Cy", "Young", QDateTime(day, QTime(10, 0)))));
        QTRY_COMPARE_WITH_TIMEOUT(days.size(), 2, 20000);
        QCOMPARE(days[0].patients[0].id(), QStringLiteral("p3"));
    }

    void locationChoiceReachesTheProfile()
    {
        // The profile lists "prelim" in the insertion order and sets prelimPref, which the order
        // preference shows as "text: .ada" in place of "prelim".
        run(m_storage.admin->doc("users/" + physicianA)
                .set(Map{{"email", "a@example.org"}, {"firstName", "Ada"}, {"lastName", "B"}, {"isDeveloper", false},
                         {"isApproved", true}, {"debugMode", false}, {"noteInsertionOrder", firestore::Array{"prelim", "ros"}},
                         {"prelimPref", ".ada"}}));
        Scope &scope = *m_storage.a->scope;
        // Both subscriptions keep the providers alive and updating; the callbacks ignore the
        // values.
        Subscription location = scope.listen(locationProvider, [](Locations) {});
        Subscription order = scope.listen(noteInsertionOrderPrefProvider, [](const QStringList &) {});
        QTRY_COMPARE_WITH_TIMEOUT(scope.read(noteInsertionOrderPrefProvider), (QStringList{"text: .ada", "ros"}), 20000);

        // Once setLocation completes, the local state already holds canada and the profile
        // document holds both the location string and the model name written with it.
        run(scope.notifier(locationProvider).setLocation(Locations::canada));
        QCOMPARE(scope.read(locationProvider), Locations::canada);
        const firestore::DocumentSnapshot stored = run(m_storage.admin->doc("users/" + physicianA).get());
        QCOMPARE(stored.get("location"), Value("northamerica-northeast1"));
        QCOMPARE(stored.get("modelName"), Value("gemini-3.5-flash"));
        // The model name reaches the provider only through the live profile snapshot, so the test
        // polls for it instead of reading it once.
        QTRY_COMPARE_WITH_TIMEOUT(scope.read(modelNameProvider), QStringLiteral("gemini-3.5-flash"), 20000);
        // The sequence never left the physician's own while the profile changed.
        QCOMPARE(scope.read(noteInsertionOrderPrefProvider), (QStringList{"text: .ada", "ros"}));
    }

private:
    // This emulator is shared by all cases: it starts once, is cleared before each case, and
    // endCase runs after each case.
    StorageEmulator m_storage;
};

QTEST_GUILESS_MAIN(TestProfileHoldersEmulator)
#include "test_profile_holders_emulator.moc"
