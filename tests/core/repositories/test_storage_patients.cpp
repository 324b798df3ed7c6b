// The storage repository's patients against the Firestore emulator and its access rules; the
// cloud functions are kelvo-localcloud's canned answers.
#include "storage_test_fixture.h"

#include "core/repositories/document_ids.h"
#include "local_cloud_process.h"
#include "platform/firebase/auth/firebase_auth.h"
#include "platform/firebase/firebase_app.h"
#include "platform/log/console_log.h"

using namespace kelvo;
using namespace kelvo::test;
using firestore::Array;
using firestore::Map;
using firestore::Timestamp;
using firestore::Value;

namespace {

// Builds a patient owned by one physician. updatedAt decides list order, newest first, and mrn is
// "M-" plus the first name; for example, "Ann" gives "M-Ann".
Map patientDoc(const QString &owner, qint64 updatedSeconds, const QString &firstName)
{
    return {{"attachedProviders", Array{owner}}, {"firstName", firstName}, {"lastName", "Doe"},
            {"mrn", "M-" + firstName}, {"updatedAt", Timestamp{updatedSeconds, 0}}};
}

QStringList idsOf(const QList<Patient> &patients)
{
    QStringList ids;
    for (const Patient &patient : patients)
        ids << patient.id();
    return ids;
}

// The cached patient of an id (the test fails first when there is none).
Patient cached(const FirebaseStorageRepository &repository, const QString &id)
{
    // Looks the id up once. A missing id yields an unreadable patient, so the caller's comparison
    // fails instead of dereferencing an end iterator.
    const auto found = repository.patientCache().constFind(id);
    return found != repository.patientCache().constEnd() ? *found : Patient::unreadable(QStringLiteral("not cached"));
}


} // namespace

class TestStoragePatients : public QObject
{
    Q_OBJECT

private slots:
    // The storage emulator and the cloud are both started. The settings are made current and the
    // app is initialised, because the repository and FirebaseAuth::instance() rely on that global
    // setup.
    void initTestCase()
    {
        QVERIFY2(m_storage.start(), qPrintable(m_storage.errorString()));
        QString error;
        QVERIFY2(m_cloud.start(&error), qPrintable(error));
        const BuildSettings settings = m_cloud.settings();
        BuildSettings::setCurrent(settings);
        FirebaseApp::initializeApp(settings.firebase);
    }
    void init()
    {
        // Each case starts from the same data: p1 at 100, p2 at 200 and the placeholder u1 at 300
        // for physicianA, and pB at 400 for physicianB.
        QVERIFY(m_storage.clear());
        run(m_storage.admin->doc("patients/p1").set(patientDoc(physicianA, 100, "Ann")));
        run(m_storage.admin->doc("patients/p2").set(patientDoc(physicianA, 200, "Bob")));
        Map placeholder = patientDoc(physicianA, 300, "Unidentified");
        placeholder.insert("isUnidentified", true);
        run(m_storage.admin->doc("patients/u1").set(placeholder));
        run(m_storage.admin->doc("patients/pB").set(patientDoc(physicianB, 400, "Bea")));
    }
    // Ends the storage fixture's per-case state, so streams and sign-ins do not carry into the
    // next case.
    void cleanup() { m_storage.endCase(); }
    void cleanupTestCase()
    {
        m_cloud.stop();
        m_storage.stop();
    }

    void patientListCachesPlaceholdersWithoutListingThem()
    {
        ConsoleLogCapture log;
        FirebaseStorageRepository &repository = m_storage.a->repository();
        // Only one list is expected once loading settles. The placeholder u1 is left out of it,
        // and p2 comes before p1 because 200 is newer than 100.
        Collected<QList<Patient>> list(repository.allPatients());
        QTRY_COMPARE_WITH_TIMEOUT(list.values->size(), 1, 20000);
        QCOMPARE(idsOf(list.values->at(0)), QStringList({"p2", "p1"}));
        QVERIFY(repository.patientCache().contains("u1"));
        QVERIFY(!repository.patientCache().contains("pB")); // another physician's
        // Unlike the list, the demographics map includes the placeholder. The name is built as
        // last name, comma, first name, so Ann Doe becomes "Doe, Ann".
        QCOMPARE(repository.patientDemographicsMap().keys(), QStringList({"p1", "p2", "u1"}));
        QCOMPARE(repository.patientDemographicsMap().value("p1").value("name"), Value("Doe, Ann"));

        // A cached patient is served from the cache; a cached placeholder is read again each time.
        QCOMPARE(run(repository.getPatientData("p1")).firstName(), std::optional<QString>("Ann"));
        QVERIFY(log.contains("Using cached data for patient ID: p1"));
        // The admin changes the placeholder behind the cache. Reading "Named" back proves the
        // placeholder was fetched again, not served from the cache.
        run(m_storage.admin->doc("patients/u1").update({{"firstName", "Named"}}));
        QCOMPARE(run(repository.getPatientData("u1")).firstName(), std::optional<QString>("Named"));
        QVERIFY(!log.contains("Using cached data for patient ID: u1"));

        // Nobody signed in: no query and nothing delivered.
        m_storage.a->signedIn->user.reset();
        Collected<QList<Patient>> signedOut(repository.allPatients());
        QTest::qWait(300);
        QVERIFY(signedOut.values->isEmpty() && signedOut.errors->isEmpty());
    }

    void updatePatientMovesThePatientToTheTop()
    {
        ConsoleLogCapture log;
        FirebaseStorageRepository &repository = m_storage.a->repository();
        Collected<QList<Patient>> list(repository.allPatients());
        QTRY_COMPARE_WITH_TIMEOUT(list.values->size(), 1, 20000);
        // Even with no data, the update writes updatedAt, which makes p1 newer than p2 and moves
        // it first in the live list.
        const firestore::DocumentReference reference = run(repository.updatePatient("p1", {}));
        QCOMPARE(reference.path(), QStringLiteral("patients/p1"));
        QTRY_VERIFY_WITH_TIMEOUT(idsOf(list.values->last()) == QStringList({"p1", "p2"}), 20000);
        // Only the field names are logged, never their values, as the loop below confirms for the
        // history text.
        QVERIFY(log.contains("Updating patient p1 with data: {updatedAt}"));

        run(repository.updatePatient("p2", {{"history", "chest pain since noon"}}));
        QVERIFY(log.contains("Updating patient p2 with data: {history, updatedAt}"));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains("chest pain"), qPrintable(line));
        // The update is applied to the cached copy as well as to the database.
        QCOMPARE(cached(repository, "p2").history(), std::optional<QString>("chest pain since noon"));
        // Another physician's patient: the database refuses and the caller hears of it.
        QVERIFY(failureOf(repository.updatePatient("pB", {{"history", "x"}})).contains("permission-denied"));
    }

    // An empty line means the read must log nothing. Otherwise the log must contain a line
    // starting with the given text.
    void singlePatientReadsNeverFail_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("line");
        QTest::newRow("missing") << "nobody" << "";
        QTest::newRow("other physician") << "pB" << "getPatientData error for pB: [cloud_firestore/permission-denied]";
        QTest::newRow("path") << "p1/tasks/t1" << "getPatientData error for p1/tasks/t1: ";
        QTest::newRow("empty id") << "" << "getPatientData error for : ";
        QTest::newRow("dot dot") << ".." << "getPatientData error for ..: ";
    }
    void singlePatientReadsNeverFail()
    {
        QFETCH(QString, id);
        QFETCH(QString, line);
        ConsoleLogCapture log;
        FirebaseStorageRepository &repository = m_storage.a->repository();
        // Each read returns a patient with the id "empty" instead of failing. Reading twice proves
        // the failed read left nothing in the cache.
        for (int attempt = 0; attempt < 2; ++attempt)
            QCOMPARE(run(repository.getPatientData(id)).id(), QStringLiteral("empty"));
        QVERIFY(repository.patientCache().isEmpty());
        QVERIFY(!anyLineStartsWith(log, "Using cached data"));
        if (!line.isEmpty())
            QVERIFY2(anyLineStartsWith(log, line), qPrintable(log.lines().join('\n')));

        // The stream behaves the same way: a refused read is only logged and sends nothing, while
        // other ids send one "empty" patient.
        Collected<Patient> live(repository.getPatientDataStream(id));
        if (id == "pB") {
            QTRY_VERIFY_WITH_TIMEOUT(anyLineStartsWith(log, "getPatientDataStream error for patient ID pB: "), 20000);
            QVERIFY(live.values->isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(live.values->size(), 1, 20000);
            QCOMPARE(live.values->at(0).id(), QStringLiteral("empty"));
        }
        QVERIFY(live.errors->isEmpty());
        QVERIFY(repository.patientCache().isEmpty());
    }

    void livePatientFollowsTheDocument()
    {
        ConsoleLogCapture log;
        FirebaseStorageRepository &repository = m_storage.a->repository();
        // The stream sends the current document, then one value for each change, and it also
        // refreshes the cache.
        Collected<Patient> live(repository.getPatientDataStream("p1"));
        QTRY_COMPARE_WITH_TIMEOUT(live.values->size(), 1, 20000);
        QCOMPARE(live.values->at(0).firstName(), std::optional<QString>("Ann"));
        QVERIFY(log.contains("document stream updated for patient ID: p1"));
        run(m_storage.admin->doc("patients/p1").update({{"firstName", "Anna"}}));
        QTRY_COMPARE_WITH_TIMEOUT(live.values->size(), 2, 20000);
        QCOMPARE(cached(repository, "p1").firstName(), std::optional<QString>("Anna"));
    }

    void completionFollowsTheCache()
    {
        FirebaseStorageRepository &repository = m_storage.a->repository();
        // Reading first puts p1 in the cache, so completing it can be seen there.
        run(repository.getPatientData("p1"));
        run(repository.completePatient("p1"));
        QCOMPARE(run(m_storage.admin->doc("patients/p1").get()).get("completed"), Value(true));
        QVERIFY(cached(repository, "p1").completed());
        run(repository.uncompletePatient("p1"));
        QVERIFY(!cached(repository, "p1").completed());

        // Not cached: written, and the cache stays as it was.
        run(repository.completePatient("p2"));
        QCOMPARE(run(m_storage.admin->doc("patients/p2").get()).get("completed"), Value(true));
        QVERIFY(!repository.patientCache().contains("p2"));
    }

    // Neutral ids and ids that are not one path segment are never written to.
    void writesToNoPatientAreRefused_data()
    {
        QTest::addColumn<QString>("id");
        // Ids that name no patient are refused the same way as malformed ones.
        QTest::newRow("neutral") << "empty";
        QTest::newRow("not found") << "not found";
        QTest::newRow("no patient") << "0";
        QTest::newRow("path") << "p1/tasks/t1";
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
    }
    void writesToNoPatientAreRefused()
    {
        QFETCH(QString, id);
        FirebaseStorageRepository &repository = m_storage.a->repository();
        // Each write throws before touching the database. That is why the collection still holds
        // four patients and p1 has no history.
        QVERIFY_THROWS_EXCEPTION(RefusedDocumentIdError, run(repository.updatePatient(id, {{"history", "note"}})));
        QVERIFY_THROWS_EXCEPTION(RefusedDocumentIdError, run(repository.completePatient(id)));
        QVERIFY_THROWS_EXCEPTION(RefusedDocumentIdError, run(repository.uncompletePatient(id)));
        QVERIFY_THROWS_EXCEPTION(RefusedDocumentIdError, run(repository.identifyUnassignedManually("A", "B", "", id, "t1")));
        QVERIFY_THROWS_EXCEPTION(RefusedDocumentIdError, run(repository.discardUnidentifiedPatient(id)));
        QVERIFY_THROWS_EXCEPTION(RefusedDocumentIdError, run(repository.assignUnassignedTaskToPatient("us", id, "t1", "u1")));
        QVERIFY_THROWS_EXCEPTION(RefusedDocumentIdError, run(repository.deletePatient(id, "us")));
        QCOMPARE(run(m_storage.admin->collection("patients").get()).size(), 4);
        QCOMPARE(run(m_storage.admin->doc("patients/p1").get()).data().value("history"), Value());
    }

    void placeholderPatientIsCreatedForTheSignedInPhysician()
    {
        FirebaseStorageRepository &repository = m_storage.a->repository();
        // The new id is a single valid document id. The placeholder is not cached until something
        // reads it.
        const QString id = run(repository.createUnidentifiedPatient());
        QVERIFY(isDocumentId(id));
        QVERIFY(!repository.patientCache().contains(id));
        const Map stored = run(m_storage.admin->doc("patients/" + id).get()).data();
        // The stored keys must be exactly this set, so an added or missing default field fails the
        // case.
        QCOMPARE(stored.keys(), QStringList({"attachedProviders", "createdAt", "deleted", "firstName", "isUnidentified", "lastName",
                                             "physicalExam", "ros", "updatedAt"}));
        QCOMPARE(stored.value("attachedProviders"), Value(Array{physicianA}));
        QCOMPARE(stored.value("isUnidentified"), Value(true));
        QCOMPARE(stored.value("deleted"), Value(false));
        QCOMPARE(stored.value("ros"), Value(Array{"Otherwise negative"}));
        QCOMPARE(stored.value("physicalExam").toArray().size(), 7);
        QCOMPARE(stored.value("physicalExam").toArray().at(6), Value("Neurological: Alert and Oriented x3, No Focal Deficits."));

        // Without a user, creation fails with this message instead of writing an unowned patient.
        m_storage.a->signedIn->user.reset();
        QCOMPARE(failureOf(repository.createUnidentifiedPatient()), QStringLiteral("No authenticated user found"));
    }

    void namingAPlaceholderReleasesItsTask()
    {
        FirebaseStorageRepository &repository = m_storage.a->repository();
        seedWaitingTask();
        run(repository.getPatientData("u1"));
        QVERIFY(repository.patientCache().contains("u1"));

        // Names are trimmed: "  " becomes "" and " Smith " becomes "Smith". A blank MRN keeps the
        // stored "M-Unidentified".
        QVERIFY(run(repository.identifyUnassignedManually("  ", " Smith ", "  ", "u1", "t1")));
        const Map patient = run(m_storage.admin->doc("patients/u1").get()).data();
        QCOMPARE(patient.value("firstName"), Value(""));
        QCOMPARE(patient.value("lastName"), Value("Smith"));
        QCOMPARE(patient.value("mrn"), Value("M-Unidentified")); // an empty number keeps the stored one
        QCOMPARE(patient.value("isUnidentified"), Value(false));
        const Map task = run(m_storage.admin->doc("patients/u1/tasks/t1").get()).data();
        QCOMPARE(task.value("status"), Value("pending"));
        // The task name is last name, comma, first name, so an empty first name leaves "Smith, ".
        QCOMPARE(task.value("patientName"), Value("Smith, "));
        QVERIFY(task.value("errorMessage").isNull());
        QVERIFY(task.value("updatedAt").isTimestamp());
        // Naming the placeholder drops it from the cache.
        QVERIFY(!repository.patientCache().contains("u1"));

        // Already resolved: false, nothing written, and the placeholder still leaves the cache.
        run(repository.getPatientData("u1"));
        QVERIFY(repository.patientCache().contains("u1"));
        // The task is already pending, no longer awaiting a patient, so the call returns false and
        // writes nothing, yet the cache entry is still dropped.
        QVERIFY(!run(repository.identifyUnassignedManually("Jo", "Other", "M9", "u1", "t1")));
        QCOMPARE(run(m_storage.admin->doc("patients/u1").get()).data(), patient);
        QCOMPARE(run(m_storage.admin->doc("patients/u1/tasks/t1").get()).data(), task);
        QVERIFY(!repository.patientCache().contains("u1"));
    }

    void namingWhenTheTaskMovedOnWritesNothing()
    {
        FirebaseStorageRepository &repository = m_storage.a->repository();
        seedWaitingTask();
        // A canceled task no longer awaits a patient, so naming returns false and the patient
        // stays as it was.
        run(m_storage.admin->doc("patients/u1/tasks/t1").update({{"status", "canceled"}}));
        const Map before = run(m_storage.admin->doc("patients/u1").get()).data();
        QVERIFY(!run(repository.identifyUnassignedManually("Jo", "Doe", "M1", "u1", "t1")));
        QCOMPARE(run(m_storage.admin->doc("patients/u1").get()).data(), before);
        // Another physician's placeholder: the transaction's read is refused and the cache kept.
        run(m_storage.admin->doc("patients/pB").update({{"isUnidentified", true}}));
        run(repository.getPatientData("p1"));
        QVERIFY(failureOf(repository.identifyUnassignedManually("Jo", "Doe", "", "pB", "t1")).contains("permission-denied"));
    }

    void cloudResolutionsDropThePlaceholder()
    {
        // The cloud functions need a signed-in caller, so the shared auth instance is signed in
        // first.
        signInToTheLocalCloud();
        FirebaseStorageRepository &repository = m_storage.a->repository();
        Collected<QList<Patient>> list(repository.allPatients());
        QTRY_COMPARE_WITH_TIMEOUT(list.values->size(), 1, 20000);
        QVERIFY(repository.patientCache().contains("u1"));
        // Each successful cloud resolution drops the patient it names from the cache: discarding
        // u1, assigning its task to p1, and deleting p2.
        run(repository.discardUnidentifiedPatient("u1"));
        QVERIFY(!repository.patientCache().contains("u1"));

        run(repository.getPatientData("u1"));
        run(repository.assignUnassignedTaskToPatient("us", "p1", "t1", "u1"));
        QVERIFY(!repository.patientCache().contains("u1"));

        run(repository.deletePatient("p2", "eu"));
        QVERIFY(!repository.patientCache().contains("p2"));
    }

    void failedCloudCallsLeaveTheCache()
    {
        FirebaseStorageRepository &repository = m_storage.a->repository();
        Collected<QList<Patient>> list(repository.allPatients());
        QTRY_COMPARE_WITH_TIMEOUT(list.values->size(), 1, 20000);
        // With no caller signed in, the functions refuse every call below.
        run(auth::FirebaseAuth::instance().signOut()); // the functions refuse unauthenticated calls

        // When a call fails, the cached patient stays, both the placeholder u1 and p2.
        QVERIFY(!failureOf(repository.discardUnidentifiedPatient("u1", QStringLiteral("eu"))).isEmpty());
        QVERIFY(!failureOf(repository.assignUnassignedTaskToPatient("us", "p1", "t1", "u1")).isEmpty());
        QVERIFY(repository.patientCache().contains("u1"));

        // The patient actions report a failed deletion (tests/core/providers/test_patient_actions.cpp).
        QVERIFY(!failureOf(repository.deletePatient("p2", "us")).isEmpty());
        QVERIFY(repository.patientCache().contains("p2"));
    }

private:
    void seedWaitingTask()
    {
        // A task awaiting a patient is the only state that manual naming accepts.
        run(m_storage.admin->doc("patients/u1/tasks/t1")
                .set({{"userId", physicianA}, {"status", "awaitingPatient"}, {"errorMessage", "waiting"}, {"patientName", ""}}));
    }

    void signInToTheLocalCloud()
    {
        // An empty token would make the sign-in below fail with a less clear error.
        const QString token = m_cloud.providerIdToken();
        QVERIFY(!token.isEmpty());
        run(auth::FirebaseAuth::instance().signInWithCredential(auth::AuthCredential::google(token)));
        QVERIFY(auth::FirebaseAuth::instance().currentUser());
    }

    // The Firestore emulator, with an admin handle that bypasses the rules and physician A's
    // signed-in repository.
    StorageEmulator m_storage;
    LocalCloudProcess m_cloud;
};

QTEST_GUILESS_MAIN(TestStoragePatients)
#include "test_storage_patients.moc"
