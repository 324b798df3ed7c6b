// The storage repository's user profiles against the Firestore emulator and its access rules.
#include "storage_test_fixture.h"

#include "core/repositories/document_ids.h"
#include "platform/log/console_log.h"

using namespace kelvo;
using namespace kelvo::test;
using firestore::Map;
using firestore::Value;

namespace {

// A complete profile in which only the email varies, so the tests can check that no value from it
// ever appears in the log.
Map profile(const QString &email)
{
    return {{"email", email},        {"firstName", "Ada"},   {"lastName", "Byron"},
            {"isDeveloper", true},   {"isApproved", true},   {"debugMode", false},
            {"onBoardingCompleted", true}, {"historyPref", "terse"}};
}

// Matches a substring of any captured log line, not only a prefix.
bool anyLineContains(const ConsoleLogCapture &log, const QString &text)
{
    for (const QString &line : log.lines())
        if (line.contains(text))
            return true;
    return false;
}

} // namespace

class TestStorageUsers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The emulator is started once, and the admin handle on the "owner" settings seeds and
        // reads documents directly for every case.
        if (!m_emulator.start())
            QFAIL(qPrintable(m_emulator.errorString()));
        m_admin.emplace(emulatorSettings(m_emulator.port(), QStringLiteral("owner")));
    }
    void init()
    {
        // Each case clears the project and builds a fresh scope signed in as physicianA; cleanup
        // drops that scope before the next clear.
        QVERIFY(m_emulator.clear(storageProject));
        m_a.emplace(m_emulator.port(), physicianA);
    }
    void cleanup() { m_a.reset(); }
    void cleanupTestCase()
    {
        // The admin handle is dropped while the emulator is still running, and only then is the
        // emulator stopped.
        m_admin.reset();
        m_emulator.stop();
    }

    // getUser logs the document path and the sorted field names, never the field values such as
    // the email or historyPref.
    void getUserReadsTheProfileWithoutPrintingIt()
    {
        run(m_admin->doc("users/" + physicianA).set(profile("ada@example.org")));
        ConsoleLogCapture log;
        const UserModel user = run(m_a->repository().getUser(physicianA));
        QCOMPARE(user.uid(), physicianA);
        QCOMPARE(user.email(), QStringLiteral("ada@example.org"));
        QCOMPARE(user.historyPref(), std::optional<QString>(QStringLiteral("terse")));
        QVERIFY(log.lines().contains(QStringLiteral(
            "getUser data: users/physician-a {debugMode, email, firstName, historyPref, isApproved, isDeveloper, lastName, onBoardingCompleted}")));
        QVERIFY(!anyLineContains(log, "ada@example.org"));
        QVERIFY(!anyLineContains(log, "terse"));
    }

    // Missing, unreadable, another physician's, and ids that are no document: the neutral user.
    void getUserNeverFails_data()
    {
        // Each row gives the uid to read and the start of the log line it must produce. A missing
        // document logs "null" as its data, and every other row logs an error.
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("line");
        QTest::newRow("missing") << physicianA << "getUser data: users/physician-a null";
        QTest::newRow("unreadable") << "unreadable" << "getUser error: ";
        QTest::newRow("other physician") << physicianB << "getUser error: [cloud_firestore/permission-denied]";
        QTest::newRow("path") << "physician-a/x/y" << "getUser error: ";
        QTest::newRow("empty id") << "" << "getUser error: ";
    }
    void getUserNeverFails()
    {
        QFETCH(QString, uid);
        QFETCH(QString, line);
        Map broken = profile("x@example.org");
        broken.insert("email", 42);
        run(m_admin->doc("users/unreadable").set(broken));
        run(m_admin->doc("users/" + physicianB).set(profile("b@example.org")));
        // For the unreadable row the reader signs in under that same uid, so the read is its own
        // and it fails only on the numeric email.
        PhysicianScope reader(m_emulator.port(), uid == "unreadable" ? uid : physicianA);
        ConsoleLogCapture log;
        const UserModel user = run(reader.repository().getUser(uid));
        // Every row returns the neutral user, whose uid is "null", instead of failing.
        QCOMPARE(user.uid(), QStringLiteral("null"));
        QVERIFY2(anyLineContains(log, line), qPrintable(log.lines().join('\n')));
        QVERIFY(!anyLineContains(log, "example.org"));
    }

    // saveUser writes the sign-in fields, including onBoardingCompleted set to false and photoURL
    // set to null from the empty model, and stamps updatedAt. isApproved, isDeveloper and
    // historyPref keep their stored values.
    void saveUserMergesTheSignInFieldsOnly()
    {
        run(m_admin->doc("users/" + physicianA).set(profile("old@example.org")));
        UserModelFields fields = UserModel::empty().fields();
        fields.uid = physicianA;
        fields.email = "new@example.org";
        fields.firstName = "Ada";
        fields.lastName = "Lovelace";
        fields.debugMode = true;
        fields.isApproved = false;  // not the physician's to write
        fields.isDeveloper = false;
        run(m_a->repository().saveUser(UserModel(fields)));
        const Map stored = run(m_admin->doc("users/" + physicianA).get()).data();
        QCOMPARE(stored.value("email"), Value("new@example.org"));
        QCOMPARE(stored.value("lastName"), Value("Lovelace"));
        QCOMPARE(stored.value("debugMode"), Value(true));
        QCOMPARE(stored.value("onBoardingCompleted"), Value(false));
        QVERIFY(stored.contains("photoURL") && stored.value("photoURL").isNull());
        QVERIFY(stored.value("updatedAt").isTimestamp());
        QCOMPARE(stored.value("isApproved"), Value(true));
        QCOMPARE(stored.value("isDeveloper"), Value(true));
        QCOMPARE(stored.value("historyPref"), Value("terse"));
    }

    // The caller's updatedAt text is replaced by a server timestamp, and the fields not named keep
    // their stored values.
    void updateUserMergesWithAServerTime()
    {
        run(m_admin->doc("users/" + physicianA).set(profile("a@example.org")));
        run(m_a->repository().updateUser(physicianA, {{"rosPref", "short"}, {"updatedAt", "not a time"}}));
        const Map stored = run(m_admin->doc("users/" + physicianA).get()).data();
        QCOMPARE(stored.value("rosPref"), Value("short"));
        QVERIFY(stored.value("updatedAt").isTimestamp());
        QCOMPARE(stored.value("email"), Value("a@example.org"));
        // Another physician's profile is refused by the database, and the failure reaches the caller.
        QVERIFY(failureOf(m_a->repository().updateUser(physicianB, {{"rosPref", "x"}})).contains("permission-denied"));
    }

    // These uids name no user document: the neutral user's "null", a path, an empty id and "..".
    void userWritesToNoDocumentAreRefused_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::newRow("neutral user") << "null";
        QTest::newRow("path") << "physician-a/sub/doc";
        QTest::newRow("empty") << "";
        QTest::newRow("dot dot") << "..";
    }
    void userWritesToNoDocumentAreRefused()
    {
        QFETCH(QString, uid);
        // updateUser reports a failure, while saveUser throws, and the final check shows that
        // neither wrote into any users collection.
        QVERIFY(!failureOf(m_a->repository().updateUser(uid, {{"rosPref", "x"}})).isEmpty());
        UserModelFields fields = UserModel::empty().fields();
        fields.uid = uid;
        QVERIFY_THROWS_EXCEPTION(RefusedDocumentIdError, run(m_a->repository().saveUser(UserModel(fields))));
        QVERIFY(run(m_admin->collectionGroup("users").get()).empty());
    }

    // A missing document yields the neutral user. An unreadable snapshot is only logged and never
    // reaches errors, so the stream goes on to the next readable value.
    void listenToUserFollowsTheDocument()
    {
        ConsoleLogCapture log;
        Collected<UserModel> seen(m_a->repository().listenToUser(physicianA));
        QTRY_COMPARE_WITH_TIMEOUT(seen.values->size(), 1, 20000);
        QCOMPARE(seen.values->at(0).uid(), QStringLiteral("null")); // missing: the neutral user
        run(m_admin->doc("users/" + physicianA).set(profile("a@example.org")));
        QTRY_COMPARE_WITH_TIMEOUT(seen.values->size(), 2, 20000);
        QCOMPARE(seen.values->at(1).email(), QStringLiteral("a@example.org"));

        // An unreadable snapshot gives no value; the next readable one does.
        run(m_admin->doc("users/" + physicianA).update({{"email", 7}}));
        QTRY_VERIFY_WITH_TIMEOUT(anyLineContains(log, "listenToUser error: "), 20000);
        run(m_admin->doc("users/" + physicianA).update({{"email", "b@example.org"}}));
        QTRY_COMPARE_WITH_TIMEOUT(seen.values->size(), 3, 20000);
        QCOMPARE(seen.values->at(2).email(), QStringLiteral("b@example.org"));
        QVERIFY(seen.errors->isEmpty());
        QVERIFY(log.lines().contains("listenToUser data changed: users/physician-a null"));
        QVERIFY(!anyLineContains(log, "example.org"));
    }

    // A refused listen is only logged, so neither values nor errors receive anything.
    void listenToUserKeepsRefusalsFromTheListener()
    {
        run(m_admin->doc("users/" + physicianB).set(profile("b@example.org")));
        ConsoleLogCapture log;
        Collected<UserModel> seen(m_a->repository().listenToUser(physicianB));
        QTRY_VERIFY_WITH_TIMEOUT(anyLineContains(log, "listenToUser error: [cloud_firestore/permission-denied]"), 20000);
        QVERIFY(seen.values->isEmpty());
        QVERIFY(seen.errors->isEmpty());
    }

private:
    // m_admin and m_a are optional so that they can be built after the emulator starts and
    // destroyed before it is cleared or stopped.
    FirestoreEmulator m_emulator;
    std::optional<firestore::Firestore> m_admin;
    std::optional<PhysicianScope> m_a;
};

QTEST_GUILESS_MAIN(TestStorageUsers)
#include "test_storage_users.moc"
