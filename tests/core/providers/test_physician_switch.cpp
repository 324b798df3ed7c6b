// The per-physician holders follow the sign-in, against the Firestore emulator with its access
// rules: a screen-like observer that subscribed before anybody signed in sees physician A's
// data once A signs in, none after the sign-out, and only B's once B signs in, never A's while
// B's loads.
#include "storage_test_fixture.h"

#include "core/providers/ai_tasks.h"
#include "core/providers/firestore_provider.h"
#include "core/providers/note_preferences.h"
#include "core/providers/patient_list_providers.h"
#include "core/providers/selected_patient_providers.h"
#include "core/providers/storage_repository_provider.h"
#include "core/providers/user_stream_provider.h"

#include <QRegularExpression>

using namespace kelvo;
using namespace kelvo::test;
using firestore::Map;
using firestore::Value;

namespace {

Map patientOf(const QString &uid, const QString &firstName, qint64 updatedSeconds)
{
    return {{"attachedProviders", firestore::Array{uid}},
            {"firstName", firstName},
            {"lastName", "Doe"},
            {"updatedAt", firestore::Timestamp{updatedSeconds, 0}}};
}

Map profileOf(const QString &name, const QString &history)
{
    return {{"email", name + "@example.org"}, {"firstName", name}, {"lastName", "Doe"}, {"isDeveloper", false},
            {"isApproved", true}, {"debugMode", false}, {"historyPref", history}};
}

Map taskOf(const QString &uid, const QString &patientId, qint64 createdSeconds)
{
    return {{"userId", uid},
            {"patientId", patientId},
            {"patientName", "Doe"},
            {"status", "completed"},
            {"createdAt", firestore::Timestamp{createdSeconds, 0}}};
}

// What a screen saw of each holder, one line per value: "loading", "error", or the data.
struct Observed
{
    QStringList lists;     // the patient list: its ids
    QStringList compact;   // the compact panel's list: its ids
    QStringList profiles;  // the live profile: its uid
    QStringList history;   // a preference derived from the profile
    QStringList tasks;     // the AI tasks: their ids
    QStringList patient;   // one of A's patients, live

    QStringList everything() const { return lists + compact + profiles + history + tasks + patient; }
    void clear() { *this = Observed(); }
};

template<typename T, typename Describe>
QString line(const AsyncValue<T> &value, Describe describe)
{
    if (value.hasError())
        return QStringLiteral("error") + (value.hasValue() ? QStringLiteral(" with ") + describe(value.value()) : QString());
    if (!value.hasValue())
        return QStringLiteral("loading");
    return (value.isLoading() ? QStringLiteral("reloading ") : QString()) + describe(value.value());
}

QString ids(const QList<Patient> &patients)
{
    QStringList result;
    for (const Patient &patient : patients)
        result << patient.id();
    return result.join(QLatin1Char(','));
}

QString taskIds(const QList<AITask> &tasks)
{
    QStringList result;
    for (const AITask &task : tasks)
        result << task.id();
    return result.join(QLatin1Char(','));
}

} // namespace

class TestPhysicianSwitch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_storage.start(), qPrintable(m_storage.errorString())); }
    void init()
    {
        QVERIFY(m_storage.clear());
        m_storage.endCase(); // this test signs in by itself
        QVERIFY(seed("users/" + physicianA, profileOf("Ada", "A's history")));
        QVERIFY(seed("users/" + physicianB, profileOf("Bo", "B's history")));
        QVERIFY(seed("patients/a1", patientOf(physicianA, "Ann", 100)));
        QVERIFY(seed("patients/a2", patientOf(physicianA, "Abe", 200)));
        QVERIFY(seed("patients/b1", patientOf(physicianB, "Bea", 300)));
        QVERIFY(seed("patients/a1/tasks/ta", taskOf(physicianA, "a1", 100)));
        QVERIFY(seed("patients/b1/tasks/tb", taskOf(physicianB, "b1", 300)));
    }
    void cleanupTestCase() { m_storage.stop(); }

    void observerFollowsSignInSignOutAndTheNextPhysician()
    {
        SwitchableSignIn signIn;
        Scope root(overridesFor(signIn));

        // Subscribed before anybody signs in, as the router and the panels are.
        Observed seen;
        std::vector<Subscription> watches;
        watches.push_back(root.listen(fbPatientListProvider, [&](const AsyncValue<QList<Patient>> &v) { seen.lists << line(v, ids); }, true));
        watches.push_back(root.listen(filteredPatientListViewProvider,
                                      [&](const AsyncValue<QList<Patient>> &v) { seen.compact << line(v, ids); }, true));
        watches.push_back(root.listen(userStreamProvider,
                                      [&](const AsyncValue<UserModel> &v) { seen.profiles << line(v, [](const UserModel &u) { return u.uid(); }); },
                                      true));
        watches.push_back(root.listen(historyPrefProvider, [&](const QString &v) { seen.history << (v.isEmpty() ? "default" : v); }, true));
        watches.push_back(root.listen(aiTasksProvider, [&](const QList<AITask> &v) { seen.tasks << taskIds(v); }, true));
        watches.push_back(root.listen(patientProvider(QStringLiteral("a1")),
                                      [&](const AsyncValue<Patient> &v) { seen.patient << line(v, [](const Patient &p) { return p.id(); }); },
                                      true));
        QCOMPARE(seen.lists, QStringList{"loading"});
        QCOMPARE(seen.compact, QStringList{"loading"});
        QCOMPARE(seen.patient, QStringList{"loading"});

        signIn.signIn(physicianA);
        QTRY_COMPARE_WITH_TIMEOUT(seen.lists.last(), QStringLiteral("a2,a1"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(seen.compact.last(), QStringLiteral("a2,a1"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(seen.history.last(), QStringLiteral("A's history"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(seen.tasks.last(), QStringLiteral("ta"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(seen.patient.last(), QStringLiteral("a1"), 30000);
        QCOMPARE(seen.profiles.last(), physicianA);

        // Signed out: at once nothing of A's is left to show.
        seen.clear();
        signIn.signIn(std::nullopt);
        QCOMPARE(root.read(fbPatientListProvider).hasValue(), false);
        QCOMPARE(root.read(filteredPatientListViewProvider).hasValue(), false);
        QCOMPARE(root.read(historyPrefProvider), QString());
        QCOMPARE(root.read(aiTasksProvider), QList<AITask>());
        QCOMPARE(root.read(patientProvider(QStringLiteral("a1"))).hasValue(), false);
        QCOMPARE(root.read(userStreamProvider).value().uid(), QStringLiteral("null"));

        // B signs in; a preference written before B's profile arrived goes to B's profile.
        signIn.signIn(physicianB);
        QCoro::Task<> write = root.notifier(historyPrefProvider).setString(QStringLiteral("B's new history"));
        QTRY_COMPARE_WITH_TIMEOUT(seen.lists.last(), QStringLiteral("b1"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(seen.compact.last(), QStringLiteral("b1"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(seen.tasks.last(), QStringLiteral("tb"), 30000);
        run(std::move(write));
        QTRY_COMPARE_WITH_TIMEOUT(seen.history.last(), QStringLiteral("B's new history"), 30000);
        QCOMPARE(seen.profiles.last(), physicianB);
        QCOMPARE(run(m_storage.admin->doc("users/" + physicianA).get()).get("historyPref"), Value("A's history"));

        // Nothing of A's was shown from the sign-out on.
        const QStringList ofA{"a1", "a2", "ta", physicianA, "A's history"};
        for (const QString &shown : seen.everything()) {
            for (const QString &part : shown.split(QRegularExpression(QStringLiteral("[, ]"))))
                QVERIFY2(!ofA.contains(part) && !shown.contains(QStringLiteral("A's")), qPrintable(shown));
        }
        // A's patient is not B's to read: it stays without a value.
        QCOMPARE(root.read(patientProvider(QStringLiteral("a1"))).hasValue(), false);
    }

    // From one physician straight to the next (no sign-out between): the next one's data loads
    // on a connection of their own, and neither the lists nor the patient cache hand out the
    // previous physician's.
    void straightToTheNextPhysician()
    {
        SwitchableSignIn signIn;
        signIn.signIn(physicianA);
        Scope root(overridesFor(signIn));
        QStringList lists;
        const Subscription watch = root.listen(
            fbPatientListProvider, [&](const AsyncValue<QList<Patient>> &v) { lists << line(v, ids); }, true);
        const Subscription tasks = root.listen(aiTasksProvider, [](const QList<AITask> &) {});
        QTRY_COMPARE_WITH_TIMEOUT(lists.last(), QStringLiteral("a2,a1"), 30000);
        QVERIFY(root.read(storageRepositoryProvider)->patientCache().contains(QStringLiteral("a1")));

        lists.clear();
        signIn.signIn(physicianB);
        QVERIFY(!root.read(storageRepositoryProvider)->patientCache().contains(QStringLiteral("a1")));
        QTRY_COMPARE_WITH_TIMEOUT(lists.last(), QStringLiteral("b1"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(taskIds(root.read(aiTasksProvider)), QStringLiteral("tb"), 30000);
        QCOMPARE(lists.first(), QStringLiteral("loading"));
        QVERIFY2(!lists.join(QLatin1Char(' ')).contains(QLatin1String("a1")), qPrintable(lists.join(QLatin1Char(' '))));
        QCOMPARE(run(root.read(storageRepositoryProvider)->getPatientData(QStringLiteral("a1"))).id(), Patient::empty().id());
    }

private:
    // The sign-in and a Firestore instance per physician over the emulator, as the application
    // makes them.
    QList<Override> overridesFor(SwitchableSignIn &signIn)
    {
        QList<Override> overrides = signIn.overrides();
        const int port = m_storage.port();
        const std::shared_ptr<firestore::TokenSource> tokens = signIn.tokens();
        overrides << firestoreProvider.overrideWith([port, tokens](Ref &ref) {
            ref.watch(currentUidProvider);
            return firestore::Firestore(emulatorSettings(port, tokens));
        });
        return overrides;
    }

    // Writes a document as the project owner; a busy machine may refuse the first connection to
    // the emulator, so a transient failure is tried again.
    bool seed(const QString &path, const Map &data)
    {
        for (int attempt = 1;; ++attempt) {
            try {
                run(m_storage.admin->doc(path).set(data));
                return true;
            } catch (const firestore::FirestoreException &error) {
                if (firestore::isPermanentError(error.code()) || attempt == 5) {
                    qWarning("seeding %s failed: %s", qPrintable(path), error.what());
                    return false;
                }
                QTest::qWait(1000);
            }
        }
    }

    StorageEmulator m_storage;
};

QTEST_GUILESS_MAIN(TestPhysicianSwitch)
#include "test_physician_switch.moc"
