// The Firestore client against the official emulator, with the project's access rules and a
// signed-in physician's token.
#include "coro_wait.h"
#include "emulator_token.h"
#include "firestore_emulator.h"

#include "platform/firebase/firestore/firestore.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

using namespace kelvo::firestore;

namespace {

// Physician A's signed-in token is made for this project id, and the emulator is cleared under the
// same id.
const QString project = QStringLiteral("kelvo-test");
const QString uidA = QStringLiteral("physician-a");
const QString uidB = QStringLiteral("physician-b");

FirestoreSettings settingsFor(int port, const QString &token)
{
    FirestoreSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.useTls = false;
    settings.projectId = project;
    // Each request carries this fixed token; the "owner" token that m_admin passes gets
    // administrator access on the emulator, so the rules don't apply to it.
    settings.tokenSource = std::make_shared<StaticTokenSource>(token);
    return settings;
}

template <class T>
T run(QCoro::Task<T> task)
{
    // Runs the event loop until the task ends, then returns its value or rethrows its exception.
    return kelvo::test::waitFor(std::move(task));
}

// The code a call failed with, Ok when it succeeded.
template <class T>
ErrorCode failureOf(QCoro::Task<T> task)
{
    // Only FirestoreException is turned into a code; any other exception still leaves the test,
    // and the task's value is discarded.
    try {
        kelvo::test::waitFor(std::move(task));
    } catch (const FirestoreException &error) {
        return error.code();
    }
    return ErrorCode::Ok;
}

QStringList idsOf(const QuerySnapshot &snapshot)
{
    QStringList ids;
    for (const DocumentSnapshot &document : snapshot.docs)
        ids << document.id();
    return ids;
}

Timestamp at(qint64 seconds)
{
    // Whole seconds only; the tests use these to order documents by createdAt or updatedAt.
    return Timestamp{seconds, 0};
}

// A loopback TCP proxy to the emulator. silence() makes the connections open at that moment
// drop everything from then on in both directions without closing them, as a network that
// vanished under a sleeping laptop does; connections made later are forwarded as before.
class SilenceableProxy : public QObject
{
public:
    explicit SilenceableProxy(quint16 target) : m_target(target)
    {
        // Listens on a free loopback port that port() reports.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one newConnection signal may stand for more
            // than one.
            while (QTcpSocket *client = m_server.nextPendingConnection())
                forward(client);
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    // Counts every client accepted, reconnections included.
    int connections() const { return m_connections; }
    // Silenced connections that the client gave up on (closed from its side).
    int abandoned() const { return m_abandoned; }

    void silence()
    {
        // Only links that exist now are silenced; later connections get new Links whose silent
        // flag is false.
        for (const auto &link : m_links)
            link->silent = true;
    }

private:
    struct Link
    {
        QTcpSocket *client;
        QTcpSocket *upstream;
        QByteArray early; // from the client before the upstream connected
        bool silent = false;
    };

    void forward(QTcpSocket *client)
    {
        ++m_connections;
        // Both sockets are parented to the proxy, so they are deleted with it.
        auto *upstream = new QTcpSocket(this);
        client->setParent(this);
        // The Link is shared by all the lambdas below, which keep it alive for as long as the
        // connections exist.
        auto link = std::make_shared<Link>(Link{client, upstream, {}});
        m_links.push_back(link);
        connect(upstream, &QTcpSocket::connected, this, [link] {
            // Sends what the client wrote while upstream was still connecting, in order, before
            // any later read is relayed.
            link->upstream->write(link->early);
            link->early.clear();
        });
        connect(client, &QTcpSocket::readyRead, this, [link] {
            // Bytes are read even when the link is silent, so they are consumed and dropped
            // instead of piling up.
            const QByteArray bytes = link->client->readAll();
            if (link->silent)
                return;
            // Once upstream is connected, bytes go straight through; before that they wait in
            // early.
            if (link->upstream->state() == QAbstractSocket::ConnectedState)
                link->upstream->write(bytes);
            else
                link->early += bytes;
        });
        connect(upstream, &QTcpSocket::readyRead, this, [link] {
            const QByteArray bytes = link->upstream->readAll();
            if (!link->silent)
                link->client->write(bytes);
        });
        // A silent link never relays a close; the client closing its side counts as giving up on
        // the link.
        connect(client, &QTcpSocket::disconnected, this, [this, link] {
            if (link->silent)
                ++m_abandoned;
            else
                link->upstream->disconnectFromHost();
        });
        // The emulator's close is passed on only while the link isn't silent, so a silenced client
        // sees no close from either side.
        connect(upstream, &QTcpSocket::disconnected, this, [link] {
            if (!link->silent)
                link->client->disconnectFromHost();
        });
        // Connecting is asynchronous; early covers the gap until it completes.
        upstream->connectToHost(QHostAddress::LocalHost, m_target);
    }

    QTcpServer m_server;
    quint16 m_target;
    std::vector<std::shared_ptr<Link>> m_links;
    int m_connections = 0;
    int m_abandoned = 0;
};

} // namespace

class TestFirestoreClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void valuesRoundTrip();
    void setMergeAndUpdate();
    void fieldTransforms();
    void autoIds();
    void otherPhysiciansDocumentsAreRefused();
    void collectionGroupQuery();
    void liveQuerySeesChanges();
    void documentListenerSeesDeletion();
    void conflictingTransactionsLoseNoUpdate();
    void transactionFailuresReachTheCaller();
    void listenSurvivesEmulatorRestart();
    void listenerResumesAfterTheConnectionDiesSilently();

private:
    // A patient attached to physician A, under whom A may write tasks.
    void attachPatient(const QString &id)
    {
        // m_admin writes the patient, so the rules don't apply to creating it.
        run(m_admin->doc(QStringLiteral("patients/") + id).set({{QStringLiteral("attachedProviders"), Array{uidA}}}));
    }

    // One emulator serves the whole run; init() empties it before each test.
    kelvo::test::FirestoreEmulator m_emulator;
    // Kept in optionals so both clients can be built once the emulator has a port, and destroyed
    // before it stops.
    std::optional<Firestore> m_admin;
    std::optional<Firestore> m_db; // physician A
};

void TestFirestoreClient::initTestCase()
{
    // Without a running emulator no test can run, so setup fails outright.
    if (!m_emulator.start())
        QFAIL(qPrintable(m_emulator.errorString()));
    m_admin.emplace(settingsFor(m_emulator.port(), QStringLiteral("owner")));
    m_db.emplace(settingsFor(m_emulator.port(), kelvo::test::emulatorIdToken(project, uidA)));
}

void TestFirestoreClient::init()
{
    // Each test starts from an empty database, and the test fails if clearing didn't work.
    QVERIFY(m_emulator.clear(project));
}

void TestFirestoreClient::cleanupTestCase()
{
    // The clients are destroyed in reverse order of creation, then the emulator stops.
    m_db.reset();
    m_admin.reset();
    m_emulator.stop();
}

void TestFirestoreClient::valuesRoundTrip()
{
    // One field of each value kind. 9007199254740993 is 2^53 + 1, which a double can't hold
    // exactly, so an exact read shows integers stay 64-bit. The key "a.b" sits inside a map value,
    // where the dot must stay part of the key.
    const Map data{
        {QStringLiteral("nothing"), Value()},
        {QStringLiteral("yes"), true},
        {QStringLiteral("count"), qint64(9007199254740993)},
        {QStringLiteral("ratio"), 0.25},
        {QStringLiteral("when"), Timestamp{1700000000, 123456000}},
        {QStringLiteral("name"), QStringLiteral("Zoë ✓")},
        {QStringLiteral("blob"), Value::bytes(QByteArray("\x00\x01\xff", 3))},
        {QStringLiteral("ref"), Reference{QStringLiteral("patients/p1")}},
        {QStringLiteral("place"), GeoPoint{45.5, -73.6}},
        {QStringLiteral("list"), Array{1, QStringLiteral("two"), Value(), Map{{QStringLiteral("three"), 3}}}},
        {QStringLiteral("nested"), Map{{QStringLiteral("a.b"), Map{{QStringLiteral("c"), 1}}}, {QStringLiteral("empty"), Map{}}}},
    };
    const DocumentReference user = m_db->collection(QStringLiteral("users")).doc(uidA);
    run(user.set(data));
    const DocumentSnapshot read = run(user.get());
    QVERIFY(read.exists());
    QCOMPARE(read.id(), uidA);
    QCOMPARE(read.parentPath(), QStringLiteral("users"));
    // The whole map compares equal, including the null field, which the read must not drop.
    QCOMPARE(read.data(), data);
    QVERIFY(read.data().contains(QStringLiteral("nothing")));
    QVERIFY(read.get(QStringLiteral("nothing")).isNull());

    // A missing document gives a snapshot rather than an error, and the snapshot still knows its
    // id.
    const DocumentSnapshot missing = run(m_db->doc(QStringLiteral("patients/none")).get());
    QVERIFY(!missing.exists());
    QCOMPARE(missing.id(), QStringLiteral("none"));
}

void TestFirestoreClient::setMergeAndUpdate()
{
    const DocumentReference user = m_db->doc(QStringLiteral("users/") + uidA);

    // A merge set creates the missing document.
    run(user.set({{QStringLiteral("firstName"), QStringLiteral("Ann")},
                  {QStringLiteral("prefs"), Map{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}},
                  {QStringLiteral("tags"), Array{QStringLiteral("x"), QStringLiteral("y")}}},
                 SetOptions::merge()));
    // A merge keeps what it does not name, merges into maps, replaces whole arrays.
    run(user.set({{QStringLiteral("lastName"), QStringLiteral("Lee")},
                  {QStringLiteral("prefs"), Map{{QStringLiteral("b"), 3}}},
                  {QStringLiteral("tags"), Array{QStringLiteral("z")}},
                  {QStringLiteral("photoURL"), Value()}},
                 SetOptions::merge()));
    Map expected{{QStringLiteral("firstName"), QStringLiteral("Ann")},
                 {QStringLiteral("lastName"), QStringLiteral("Lee")},
                 {QStringLiteral("prefs"), Map{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 3}}},
                 {QStringLiteral("tags"), Array{QStringLiteral("z")}},
                 {QStringLiteral("photoURL"), Value()}};
    // prefs is merged key by key (a kept, b changed), tags is replaced whole, and photoURL is
    // stored as a null that is present in the map.
    QCOMPARE(run(user.get()).data(), expected);

    // An update replaces the named fields (a dotted key reaches into a map).
    run(user.update({{QStringLiteral("prefs.a"), 5}, {QStringLiteral("firstName"), Value()}}));
    // The dotted path changes prefs.a and leaves b alone; firstName becomes null but stays in the
    // document.
    expected[QStringLiteral("prefs")] = Map{{QStringLiteral("a"), 5}, {QStringLiteral("b"), 3}};
    expected[QStringLiteral("firstName")] = Value();
    QCOMPARE(run(user.get()).data(), expected);

    // A plain set replaces the whole document.
    run(user.set({{QStringLiteral("only"), true}}));
    QCOMPARE(run(user.get()).data(), (Map{{QStringLiteral("only"), true}}));

    // An update of a missing document fails and creates nothing.
    run(user.deleteDocument());
    QCOMPARE(failureOf(user.update({{QStringLiteral("x"), 1}})), ErrorCode::NotFound);
    QVERIFY(!run(user.get()).exists());

    // The empty segment between the two dots makes the field path invalid.
    QCOMPARE(failureOf(user.update({{QStringLiteral("a..b"), 1}})), ErrorCode::InvalidArgument);
}

void TestFirestoreClient::fieldTransforms()
{
    const DocumentReference user = m_db->doc(QStringLiteral("users/") + uidA);
    // A minute of slack before now, so a small clock difference with the emulator can't fail the
    // check below.
    const qint64 before = QDateTime::currentSecsSinceEpoch() - 60;

    run(user.set({{QStringLiteral("createdAt"), Value::serverTimestamp()},
                  {QStringLiteral("ids"), Value::arrayUnion({QStringLiteral("t1")})}}));
    DocumentSnapshot read = run(user.get());
    // On write, the serverTimestamp marker is replaced by an actual timestamp.
    QVERIFY(read.get(QStringLiteral("createdAt")).isTimestamp());
    QVERIFY(read.get(QStringLiteral("createdAt")).toTimestamp().seconds >= before);
    QCOMPARE(read.get(QStringLiteral("ids")), Value(Array{QStringLiteral("t1")}));

    run(user.set({{QStringLiteral("updatedAt"), Value::serverTimestamp()},
                  {QStringLiteral("ids"), Value::arrayUnion({QStringLiteral("t1"), QStringLiteral("t2")})}},
                 SetOptions::merge()));
    read = run(user.get());
    QVERIFY(read.get(QStringLiteral("updatedAt")).isTimestamp());
    QVERIFY(read.get(QStringLiteral("createdAt")).isTimestamp());
    // arrayUnion adds only t2; t1 is already there and isn't added twice.
    QCOMPARE(read.get(QStringLiteral("ids")), Value(Array{QStringLiteral("t1"), QStringLiteral("t2")}));

    // In an update, t2 is present already and only t3 is added; a serverTimestamp nested inside a
    // map is resolved too.
    run(user.update({{QStringLiteral("ids"), Value::arrayUnion({QStringLiteral("t2"), QStringLiteral("t3")})},
                     {QStringLiteral("meta"), Map{{QStringLiteral("at"), Value::serverTimestamp()}}}}));
    read = run(user.get());
    QCOMPARE(read.get(QStringLiteral("ids")),
             Value(Array{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")}));
    QVERIFY(read.get(QStringLiteral("meta")).toMap().value(QStringLiteral("at")).isTimestamp());

    // A merge set of transforms alone creates a missing document.
    const DocumentReference fresh = m_admin->doc(QStringLiteral("misc/fresh"));
    run(fresh.set({{QStringLiteral("at"), Value::serverTimestamp()}}, SetOptions::merge()));
    QVERIFY(run(fresh.get()).get(QStringLiteral("at")).isTimestamp());
}

void TestFirestoreClient::autoIds()
{
    // autoId must give exactly 20 ASCII letters or digits.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{20}$"));
    QSet<QString> ids;
    for (int i = 0; i < 200; ++i) {
        const QString id = autoId();
        QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
        ids.insert(id);
    }
    // 200 distinct ids from 200 calls; any repeat would make the set smaller.
    QCOMPARE(ids.size(), 200);

    const CollectionReference patients = m_db->collection(QStringLiteral("patients"));
    // add picks an id of the same shape and writes the document under the collection.
    const DocumentReference created = run(patients.add({{QStringLiteral("attachedProviders"), Array{uidA}},
                                                        {QStringLiteral("isUnidentified"), true}}));
    QVERIFY(shape.match(created.id()).hasMatch());
    QCOMPARE(created.parent().path(), QStringLiteral("patients"));
    QVERIFY(run(created.get()).exists());
}

void TestFirestoreClient::otherPhysiciansDocumentsAreRefused()
{
    // Through m_admin: B's profile, B's patient and task, and a patient of A's, all set up outside
    // the rules.
    run(m_admin->doc(QStringLiteral("users/") + uidB).set({{QStringLiteral("firstName"), QStringLiteral("Bo")}}));
    run(m_admin->doc(QStringLiteral("patients/pb")).set({{QStringLiteral("attachedProviders"), Array{uidB}}}));
    run(m_admin->doc(QStringLiteral("patients/pb/tasks/tb")).set({{QStringLiteral("userId"), uidB}}));
    run(m_admin->doc(QStringLiteral("patients/pa")).set({{QStringLiteral("attachedProviders"), Array{uidA}}}));

    const ErrorCode denied = ErrorCode::PermissionDenied;
    // Each read, write and query on B's data below must fail with PermissionDenied, not with
    // NotFound or an empty result.
    QCOMPARE(failureOf(m_db->doc(QStringLiteral("users/") + uidB).get()), denied);
    QCOMPARE(failureOf(m_db->doc(QStringLiteral("users/") + uidB).set({{QStringLiteral("x"), 1}}, SetOptions::merge())), denied);
    QCOMPARE(failureOf(m_db->doc(QStringLiteral("patients/pb")).get()), denied);
    QCOMPARE(failureOf(m_db->doc(QStringLiteral("patients/pb")).set({{QStringLiteral("completed"), true}}, SetOptions::merge())), denied);
    QCOMPARE(failureOf(m_db->doc(QStringLiteral("patients/pb/tasks/tb")).get()), denied);
    // A query for B's documents is refused as a whole rather than answered with an empty list.
    QCOMPARE(failureOf(m_db->collection(QStringLiteral("patients")).whereArrayContains(QStringLiteral("attachedProviders"), uidB).get()), denied);
    QCOMPARE(failureOf(m_db->collectionGroup(QStringLiteral("tasks")).whereEqualTo(QStringLiteral("userId"), uidB).get()), denied);
    // A placeholder attached to someone else, or the approval flag of one's own profile.
    QCOMPARE(failureOf(m_db->doc(QStringLiteral("patients/new")).set({{QStringLiteral("attachedProviders"), Array{uidB}},
                                                                      {QStringLiteral("isUnidentified"), true}})),
             denied);
    QCOMPARE(failureOf(m_db->doc(QStringLiteral("users/") + uidA).set({{QStringLiteral("isApproved"), true}}, SetOptions::merge())), denied);
    // Detaching oneself from a patient.
    QCOMPARE(failureOf(m_db->doc(QStringLiteral("patients/pa")).update({{QStringLiteral("attachedProviders"), Array{uidB}}})), denied);
    // Tasks of one's own under a patient one is not attached to, or under no patient at all:
    // neither made nor changed.
    const Map ownTask{{QStringLiteral("userId"), uidA}, {QStringLiteral("status"), QStringLiteral("pending")}};
    // The same task data is refused here only because of where it is written.
    QCOMPARE(failureOf(m_db->doc(QStringLiteral("patients/pb/tasks/ta")).set(ownTask)), denied);
    QCOMPARE(failureOf(m_db->doc(QStringLiteral("patients/none/tasks/ta")).set(ownTask)), denied);
    // The administrator puts A's own task under B's patient, so the update and merge that follow
    // test changing a task rather than creating one.
    run(m_admin->doc(QStringLiteral("patients/pb/tasks/ta")).set(ownTask));
    QCOMPARE(failureOf(m_db->doc(QStringLiteral("patients/pb/tasks/ta")).update({{QStringLiteral("status"), QStringLiteral("error")}})),
             denied);
    QCOMPARE(failureOf(m_db->doc(QStringLiteral("patients/pb/tasks/ta")).set(ownTask, SetOptions::merge())), denied);

    // What is one's own stays reachable.
    QVERIFY(run(m_db->doc(QStringLiteral("patients/pa")).get()).exists());
    run(m_db->doc(QStringLiteral("patients/pa/tasks/ta")).set(ownTask));
    run(m_db->doc(QStringLiteral("patients/pa/tasks/ta")).update({{QStringLiteral("status"), QStringLiteral("error")}}));
    // Only pa lists A; pb lists B and the refused placeholder was never created, so the query
    // returns one patient.
    QCOMPARE(run(m_db->collection(QStringLiteral("patients")).whereArrayContains(QStringLiteral("attachedProviders"), uidA).get()).size(), 1);

    // A live listener on someone else's documents ends with the refusal.
    std::optional<ErrorCode> documentError;
    std::optional<ErrorCode> queryError;
    int snapshots = 0;
    // Refusal reaches a listener through its error callback, not as a snapshot.
    ListenerRegistration onDocument = m_db->doc(QStringLiteral("users/") + uidB).addSnapshotListener(
        [&](const DocumentSnapshot &) { ++snapshots; }, [&](const FirestoreException &error) { documentError = error.code(); });
    ListenerRegistration onQuery = m_db->collectionGroup(QStringLiteral("tasks"))
                                       .whereEqualTo(QStringLiteral("userId"), uidB)
                                       .addSnapshotListener([&](const QuerySnapshot &) { ++snapshots; },
                                                            [&](const FirestoreException &error) { queryError = error.code(); });
    // Polls for up to 10 s while running the event loop, until both listeners have reported their
    // error.
    QTRY_VERIFY_WITH_TIMEOUT(documentError && queryError, 10000);
    QCOMPARE(*documentError, denied);
    QCOMPARE(*queryError, denied);
    // Neither listener received a snapshot before it was refused.
    QCOMPARE(snapshots, 0);
}

void TestFirestoreClient::collectionGroupQuery()
{
    // 25 tasks of physician A under five patients, and some of physician B.
    for (int i = 0; i < 25; ++i) {
        // i % 5 spreads the tasks over p0 to p4; the zero-padded ids a00 to a24 sort in the same
        // order as i.
        const QString patient = QStringLiteral("p%1").arg(i % 5);
        run(m_admin->doc(QStringLiteral("patients/%1/tasks/a%2").arg(patient).arg(i, 2, 10, QLatin1Char('0')))
                .set({{QStringLiteral("userId"), uidA}, {QStringLiteral("createdAt"), at(1000 + i)}}));
    }
    // B's tasks are newer (5000 and up) than all of A's, so they would come first if the userId
    // filter were ignored.
    for (int i = 0; i < 3; ++i)
        run(m_admin->doc(QStringLiteral("patients/p0/tasks/b%1").arg(i))
                .set({{QStringLiteral("userId"), uidB}, {QStringLiteral("createdAt"), at(5000 + i)}}));

    const Query recent = m_db->collectionGroup(QStringLiteral("tasks"))
                             .whereEqualTo(QStringLiteral("userId"), uidA)
                             .orderBy(QStringLiteral("createdAt"), Direction::Descending)
                             .limit(20);
    // The newest 20 of the 25: createdAt 1024 down to 1005, ids a24 to a05.
    QStringList expected;
    for (int i = 24; i >= 5; --i)
        expected << QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0'));

    const QuerySnapshot once = run(recent.get());
    QCOMPARE(idsOf(once), expected);
    // a24 sits under patient 24 % 5 = 4, so the first result's parent is p4's tasks.
    QCOMPARE(once.docs.first().parentPath(), QStringLiteral("patients/p4/tasks"));

    std::optional<QuerySnapshot> live;
    ListenerRegistration registration = recent.addSnapshotListener([&](const QuerySnapshot &snapshot) { live = snapshot; });
    QTRY_VERIFY_WITH_TIMEOUT(live.has_value(), 10000);
    QCOMPARE(idsOf(*live), expected);
    // The listener's first snapshot matches the one-time read document for document.
    QCOMPARE(live->docs, once.docs);

    // One patient's tasks, ascending, without a limit.
    const QuerySnapshot ofPatient = run(m_db->collection(QStringLiteral("patients/p1/tasks"))
                                            .whereEqualTo(QStringLiteral("userId"), uidA)
                                            .orderBy(QStringLiteral("createdAt"))
                                            .get());
    // p1 holds the i with i % 5 == 1, that is 1, 6, 11, 16 and 21, in ascending order of
    // createdAt.
    QCOMPARE(idsOf(ofPatient), (QStringList{QStringLiteral("a01"), QStringLiteral("a06"), QStringLiteral("a11"),
                                            QStringLiteral("a16"), QStringLiteral("a21")}));
}

void TestFirestoreClient::liveQuerySeesChanges()
{
    const CollectionReference patients = m_db->collection(QStringLiteral("patients"));
    // The administrator writes the patients outside the rules; each first name equals the id.
    auto patient = [&](const QString &id, qint64 updated) {
        return m_admin->doc(QStringLiteral("patients/") + id)
            .set({{QStringLiteral("attachedProviders"), Array{uidA}}, {QStringLiteral("updatedAt"), at(updated)},
                  {QStringLiteral("firstName"), id}});
    };
    run(patient(QStringLiteral("p1"), 10));
    run(patient(QStringLiteral("p2"), 20));
    // Attached to B and the newest at 99, so it would head the list if the array filter were
    // ignored.
    run(m_admin->doc(QStringLiteral("patients/other")).set({{QStringLiteral("attachedProviders"), Array{uidB}},
                                                            {QStringLiteral("updatedAt"), at(99)}}));

    QList<QuerySnapshot> seen;
    std::optional<FirestoreException> failure;
    ListenerRegistration registration =
        patients.whereArrayContains(QStringLiteral("attachedProviders"), uidA)
            .orderBy(QStringLiteral("updatedAt"), Direction::Descending)
            .limit(3)
            .addSnapshotListener([&](const QuerySnapshot &snapshot) { seen << snapshot; },
                                 [&](const FirestoreException &error) { failure = error; });
    // The placeholder avoids calling last() on an empty list before the first snapshot arrives,
    // and prints clearly on a timeout.
    auto last = [&] { return seen.isEmpty() ? QStringList{QStringLiteral("(none)")} : idsOf(seen.last()); };

    // In descending order of updatedAt: p2 (20) before p1 (10); "other" is left out.
    QTRY_COMPARE_WITH_TIMEOUT(last(), (QStringList{QStringLiteral("p2"), QStringLiteral("p1")}), 10000);
    // An add.
    run(patient(QStringLiteral("p3"), 30));
    QTRY_COMPARE_WITH_TIMEOUT(last(), (QStringList{QStringLiteral("p3"), QStringLiteral("p2"), QStringLiteral("p1")}), 10000);
    // A change that reorders.
    run(m_db->doc(QStringLiteral("patients/p1")).set({{QStringLiteral("updatedAt"), at(40)}, {QStringLiteral("completed"), true}},
                                                     SetOptions::merge()));
    // p1 moves to 40, ahead of p3 (30) and p2 (20); this is physician A's own merge on a patient A
    // is attached to.
    QTRY_COMPARE_WITH_TIMEOUT(last(), (QStringList{QStringLiteral("p1"), QStringLiteral("p3"), QStringLiteral("p2")}), 10000);
    QCOMPARE(seen.last().docs.first().get(QStringLiteral("completed")), Value(true));
    // A fourth document pushes the oldest out of the limit.
    run(patient(QStringLiteral("p4"), 50));
    // p4 (50) enters and p2 (20), the oldest, drops out at the limit of three.
    QTRY_COMPARE_WITH_TIMEOUT(last(), (QStringList{QStringLiteral("p4"), QStringLiteral("p1"), QStringLiteral("p3")}), 10000);
    // A removal lets it back in.
    run(m_admin->doc(QStringLiteral("patients/p1")).deleteDocument());
    // With p1 deleted, p2 comes back as the third.
    QTRY_COMPARE_WITH_TIMEOUT(last(), (QStringList{QStringLiteral("p4"), QStringLiteral("p3"), QStringLiteral("p2")}), 10000);
    // A document that stops matching leaves.
    run(m_admin->doc(QStringLiteral("patients/p3")).update({{QStringLiteral("attachedProviders"), Array{uidB}}}));
    // p3 no longer lists A, so it leaves the result and only two remain.
    QTRY_COMPARE_WITH_TIMEOUT(last(), (QStringList{QStringLiteral("p4"), QStringLiteral("p2")}), 10000);

    QVERIFY(!failure);
    // Every snapshot is a consistent, ordered result of at most three documents.
    for (const QuerySnapshot &snapshot : seen)
        QVERIFY(snapshot.size() <= 3);

    // After removal the listener hears nothing more.
    registration.remove();
    // The count at removal; 300 ms after a new matching patient is written, it must be unchanged.
    const qsizetype count = seen.size();
    run(patient(QStringLiteral("p5"), 60));
    QTest::qWait(300);
    QCOMPARE(seen.size(), count);
}

void TestFirestoreClient::documentListenerSeesDeletion()
{
    const DocumentReference user = m_db->doc(QStringLiteral("users/") + uidA);
    QList<DocumentSnapshot> seen;
    ListenerRegistration registration = user.addSnapshotListener([&](const DocumentSnapshot &snapshot) { seen << snapshot; });
    // The first snapshot arrives while the document doesn't exist yet, and it already carries the
    // id and parent.
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 10000);
    QVERIFY(!seen.last().exists());
    QCOMPARE(seen.last().id(), uidA);
    QCOMPARE(seen.last().parentPath(), QStringLiteral("users"));

    run(user.set({{QStringLiteral("firstName"), QStringLiteral("Ann")}}));
    QTRY_VERIFY_WITH_TIMEOUT(seen.last().exists(), 10000);
    QCOMPARE(seen.last().get(QStringLiteral("firstName")), Value(QStringLiteral("Ann")));

    run(user.deleteDocument());
    QTRY_VERIFY_WITH_TIMEOUT(!seen.last().exists(), 10000);
    QCOMPARE(seen.last().id(), uidA);
}

void TestFirestoreClient::conflictingTransactionsLoseNoUpdate()
{
    // The task below can only be written by A under a patient that A is attached to.
    attachPatient(QStringLiteral("p1"));
    const DocumentReference task = m_db->doc(QStringLiteral("patients/p1/tasks/t1"));
    run(task.set({{QStringLiteral("userId"), uidA}, {QStringLiteral("count"), 0}}));

    // Both read the counter before either writes, so one of them has to run again.
    int readers = 0;
    int attempts = 0;
    // Runs once per attempt of either transaction; readers counts completed reads over all
    // attempts.
    auto increment = [&](Transaction &transaction) -> QCoro::Task<qint64> {
        ++attempts;
        const DocumentSnapshot snapshot = co_await transaction.get(task);
        ++readers;
        // Waits up to 100 × 20 ms = 2 s for the other transaction's read, so both read count 0
        // before either commits and one of them has to retry. On the retry readers is already 2,
        // so it doesn't wait.
        for (int i = 0; i < 100 && readers < 2; ++i)
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        const qint64 count = snapshot.get(QStringLiteral("count")).toInteger() + 1;
        transaction.update(task, {{QStringLiteral("count"), count}, {QStringLiteral("updatedAt"), Value::serverTimestamp()}});
        co_return count;
    };
    // Both transactions are started before either is awaited, so they run side by side on the
    // event loop.
    QCoro::Task<qint64> first = m_db->runTransaction<qint64>(increment);
    QCoro::Task<qint64> second = m_db->runTransaction<qint64>(increment);
    const qint64 a = run(std::move(first));
    const qint64 b = run(std::move(second));

    // One transaction read 0 and returned 1; the other, after its retry, read 1 and returned 2.
    QCOMPARE(QSet<qint64>({a, b}), QSet<qint64>({1, 2}));
    // More than two attempts shows that at least one retry happened.
    QVERIFY2(attempts > 2, qPrintable(QStringLiteral("attempts: %1").arg(attempts)));
    // The stored count of 2 shows that neither increment was lost.
    QCOMPARE(run(task.get()).get(QStringLiteral("count")), Value(2));
}

void TestFirestoreClient::transactionFailuresReachTheCaller()
{
    attachPatient(QStringLiteral("p1"));
    const DocumentReference task = m_db->doc(QStringLiteral("patients/p1/tasks/t1"));
    // An update of a missing document inside a transaction is a permanent failure (with
    // administrator access: the physician's rules refuse it before).
    int attempts = 0;
    const DocumentReference missing = m_admin->doc(QStringLiteral("patients/p1/tasks/none"));
    QCOMPARE(failureOf(m_admin->runTransaction<bool>([&](Transaction &transaction) -> QCoro::Task<bool> {
                 ++attempts;
                 const DocumentSnapshot snapshot = co_await transaction.get(missing);
                 transaction.update(missing, {{QStringLiteral("status"), QStringLiteral("pending")}});
                 co_return snapshot.exists();
             })),
             ErrorCode::NotFound);
    // NotFound ends the transaction at its first attempt, without a retry.
    QCOMPARE(attempts, 1);

    // A reader's own error passes through and nothing is written.
    run(task.set({{QStringLiteral("userId"), uidA}, {QStringLiteral("status"), QStringLiteral("error")}}));
    bool thrown = false;
    try {
        run(m_db->runTransaction<bool>([&](Transaction &transaction) -> QCoro::Task<bool> {
            co_await transaction.get(task);
            transaction.update(task, {{QStringLiteral("status"), QStringLiteral("pending")}});
            // The reader throws after queuing an update; the caller must get this exception
            // unchanged.
            throw std::runtime_error("reader failed");
        }));
    } catch (const std::runtime_error &) {
        thrown = true;
    }
    QVERIFY(thrown);
    // The status is still "error", so the queued update was never written.
    QCOMPARE(run(task.get()).get(QStringLiteral("status")), Value(QStringLiteral("error")));

    // A refused read is not retried.
    attempts = 0;
    run(m_admin->doc(QStringLiteral("patients/pb/tasks/tb")).set({{QStringLiteral("userId"), uidB}}));
    QCOMPARE(failureOf(m_db->runTransaction<bool>([&](Transaction &transaction) -> QCoro::Task<bool> {
                 ++attempts;
                 // The read itself is refused, since A may not read B's task.
                 co_return (co_await transaction.get(m_db->doc(QStringLiteral("patients/pb/tasks/tb")))).exists();
             })),
             ErrorCode::PermissionDenied);
    // PermissionDenied ends the transaction at its first attempt, without a retry.
    QCOMPARE(attempts, 1);
}

void TestFirestoreClient::listenSurvivesEmulatorRestart()
{
    attachPatient(QStringLiteral("p1"));
    const DocumentReference first = m_db->doc(QStringLiteral("patients/p1/tasks/t1"));
    run(first.set({{QStringLiteral("userId"), uidA}, {QStringLiteral("createdAt"), at(1)}}));

    QList<QuerySnapshot> seen;
    std::optional<FirestoreException> failure;
    ListenerRegistration registration = m_db->collectionGroup(QStringLiteral("tasks"))
                                            .whereEqualTo(QStringLiteral("userId"), uidA)
                                            .orderBy(QStringLiteral("createdAt"), Direction::Descending)
                                            .addSnapshotListener([&](const QuerySnapshot &snapshot) { seen << snapshot; },
                                                                 [&](const FirestoreException &error) { failure = error; });
    auto last = [&] { return seen.isEmpty() ? QStringList{QStringLiteral("(none)")} : idsOf(seen.last()); };
    QTRY_COMPARE_WITH_TIMEOUT(last(), QStringList{QStringLiteral("t1")}, 10000);

    // The restart reuses the same port, so the clients' settings still point at the emulator.
    const int port = m_emulator.port();
    m_emulator.stop();
    QTest::qWait(500);
    // Starts again with the default rules on the saved port.
    QVERIFY2(m_emulator.start(kelvo::test::FirestoreEmulator::defaultRulesFile(), port), qPrintable(m_emulator.errorString()));

    // A smoke test of the reconnection on the real service (its rules are in test_watch_stream):
    // the restarted emulator starts empty, so the listener, once reconnected, sees t1 gone, and
    // then a new write. (The write may find its channel still waiting to reconnect: it is tried
    // again. The administrator writes it: the patient that let physician A write is gone with
    // the rest.)
    const qsizetype before = seen.size();
    // Allows up to 90 s for the reconnection; an empty snapshot after the restart shows the
    // listener has caught up with the emptied data.
    QTRY_VERIFY_WITH_TIMEOUT(seen.size() > before && seen.last().empty(), 90000);
    const Map task{{QStringLiteral("userId"), uidA}, {QStringLiteral("createdAt"), at(2)}};
    ErrorCode written = ErrorCode::Unavailable;
    // Up to 50 tries 200 ms apart, about 10 s, while the write fails with Unavailable; any other
    // code ends the loop and fails the comparison below.
    for (int attempt = 0; attempt < 50 && written == ErrorCode::Unavailable; ++attempt) {
        written = failureOf(m_admin->doc(QStringLiteral("patients/p1/tasks/t2")).set(task));
        if (written == ErrorCode::Unavailable)
            QTest::qWait(200);
    }
    QCOMPARE(written, ErrorCode::Ok);
    // Only t2, because t1 went with the old data.
    QTRY_COMPARE_WITH_TIMEOUT(last(), QStringList{QStringLiteral("t2")}, 20000);
    // The error callback never fired: the restart ended in a reconnection, not in a reported
    // failure.
    QVERIFY2(!failure, failure ? failure->what() : "");
}

// Keepalive pings notice a connection that stopped carrying anything without being closed; the
// stream reconnects and resumes, and the listener sees what was written meanwhile.
void TestFirestoreClient::listenerResumesAfterTheConnectionDiesSilently()
{
    // Only this test's own client goes through the proxy; m_db still connects directly, so its
    // writes reach the emulator after the proxy goes silent.
    SilenceableProxy proxy(quint16(m_emulator.port()));
    FirestoreSettings settings = settingsFor(proxy.port(), kelvo::test::emulatorIdToken(project, uidA));
    // Short keepalive settings, so a silent connection can be noticed well within the 15 s bound
    // checked below.
    settings.keepaliveTime = std::chrono::milliseconds(1000);
    settings.keepaliveTimeout = std::chrono::milliseconds(1000);
    Firestore db(settings);
    const DocumentReference user = m_db->doc(QStringLiteral("users/") + uidA);
    run(user.set({{QStringLiteral("firstName"), QStringLiteral("Ann")}}));

    QList<DocumentSnapshot> seen;
    std::optional<FirestoreException> failure;
    ListenerRegistration registration = db.doc(user.path())
                                            .addSnapshotListener([&](const DocumentSnapshot &snapshot) { seen << snapshot; },
                                                                 [&](const FirestoreException &error) { failure = error; });
    // The first snapshot shows the listener is connected through the proxy before the silence
    // starts.
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 10000);

    // (The emulator closes connections that ping this often after a few pings; that makes
    // connections, but never abandons a silent one.)
    const int connections = proxy.connections();
    // From here on, the open connections carry nothing in either direction but stay open.
    proxy.silence();
    QElapsedTimer sinceSilence;
    sinceSilence.start();
    run(user.update({{QStringLiteral("firstName"), QStringLiteral("Bea")}})); // straight to the emulator
    // "Bea" can only arrive over a new connection, because the silenced one drops everything.
    QTRY_VERIFY_WITH_TIMEOUT(seen.last().get(QStringLiteral("firstName")) == Value(QStringLiteral("Bea")), 30000);
    // Exactly one silenced connection was closed from the client's side.
    QCOMPARE(proxy.abandoned(), 1); // the client gave the silent connection up itself
    QVERIFY(proxy.connections() > connections);
    // Noticing the silence and resuming must together take less than 15 s.
    QVERIFY2(sinceSilence.elapsed() < 15000, qPrintable(QString::number(sinceSilence.elapsed())));
    qInfo("resumed %lld ms after the connection went silent", sinceSilence.elapsed());
    QVERIFY2(!failure, failure ? failure->what() : "");
}

QTEST_GUILESS_MAIN(TestFirestoreClient)
#include "test_firestore_client.moc"
