// The shared Listen stream driven by fake calls on the manual clock: opening and closing with
// the listeners, reconnecting with backoff, a refused token, errors that end the listeners, and
// what the stream resumes from; and the backoff's delays.
#include "platform/async/manual_clock.h"
#include "platform/firebase/firestore/watch_stream.h"

#include <QtTest>

using namespace kelvo;
using namespace kelvo::firestore;
using namespace kelvo::firestore::detail;
using namespace std::chrono_literals;

namespace {

const std::string database = "projects/p/databases/(default)";
const std::string root = database + "/documents";

// A Listen call the test answers by hand.
class FakeListenCall final : public ListenCall
{
public:
    FakeListenCall(Handler handler, bool freshToken) : freshToken(freshToken), m_handler(std::move(handler)) {}

    const bool freshToken;
    QStringList written; // "add:T[:token]", "remove:T"
    bool cancelled = false;

    void write(const v1::ListenRequest &request) override
    {
        if (request.has_add_target()) {
            QString line = QStringLiteral("add:%1").arg(request.add_target().target_id());
            if (!request.add_target().resume_token().empty())
                line += QLatin1Char(':') + QString::fromStdString(request.add_target().resume_token());
            written << line;
        } else {
            written << QStringLiteral("remove:%1").arg(request.remove_target());
        }
    }
    void cancel() override
    {
        cancelled = true;
        m_handler = {};
    }

    void open() { m_handler.onOpen(); }
    void send(const v1::ListenResponse &response) { m_handler.onMessage(response); }
    void close(grpc::StatusCode code)
    {
        auto onClosed = m_handler.onClosed;
        m_handler = {};
        onClosed(grpc::Status(code, "closed by the test"));
    }

private:
    Handler m_handler;
};

v1::ListenResponse targetChange(v1::TargetChange::TargetChangeType type, int targetId, const std::string &token = {})
{
    v1::ListenResponse response;
    response.mutable_target_change()->set_target_change_type(type);
    response.mutable_target_change()->add_target_ids(targetId);
    response.mutable_target_change()->set_resume_token(token);
    return response;
}

// The consistent point of every target, with a resume token.
v1::ListenResponse global(const std::string &token)
{
    v1::ListenResponse response;
    response.mutable_target_change()->set_target_change_type(v1::TargetChange::NO_CHANGE);
    response.mutable_target_change()->mutable_read_time()->set_seconds(1000);
    response.mutable_target_change()->set_resume_token(token);
    return response;
}

v1::ListenResponse document(const QString &id, int value, int targetId)
{
    v1::ListenResponse response;
    auto *change = response.mutable_document_change();
    change->mutable_document()->set_name(root + "/c/" + id.toStdString());
    (*change->mutable_document()->mutable_fields())["n"].set_integer_value(value);
    change->add_target_ids(targetId);
    return response;
}

WatchTarget collection()
{
    WatchTarget target;
    target.query.collectionId = QStringLiteral("c");
    return target;
}

// A watch stream over fake calls with a backoff without spread (1 s, 1.5 s, 2.25 s, ...), on
// the manual clock; each listener's snapshots ("a=1,b=2") and errors ("error:CODE") in order.
struct Fixture
{
    ManualClock clock;
    ScopedClock installed{clock};
    std::vector<std::shared_ptr<FakeListenCall>> calls;
    WatchStream stream{database,
                       [this](ListenCall::Handler handler, bool freshToken) {
                           calls.push_back(std::make_shared<FakeListenCall>(std::move(handler), freshToken));
                           return calls.back();
                       },
                       ExponentialBackoff([] { return 0.5; })};
    QMap<int, QStringList> events;

    int listen(WatchTarget target = collection())
    {
        const int listener = events.size() + 1;
        events[listener];
        stream.listen(std::move(target), {[this, listener](const QuerySnapshot &snapshot) {
                                              QStringList documents;
                                              for (const DocumentSnapshot &document : snapshot.docs)
                                                  documents << QStringLiteral("%1=%2").arg(document.id()).arg(
                                                      document.get(QStringLiteral("n")).toInteger());
                                              events[listener] << documents.join(QLatin1Char(','));
                                          },
                                          [this, listener](const FirestoreException &error) {
                                              events[listener] << QStringLiteral("error:%1").arg(int(error.code()));
                                          }});
        return listener;
    }

    FakeListenCall &last() { return *calls.back(); }

    // Opens the last call and brings target `targetId` to a consistent snapshot holding a=1.
    void serve(int targetId, const std::string &token)
    {
        last().open();
        last().send(targetChange(v1::TargetChange::ADD, targetId));
        last().send(document(QStringLiteral("a"), 1, targetId));
        last().send(targetChange(v1::TargetChange::CURRENT, targetId));
        last().send(global(token));
    }
};

} // namespace

class TestWatchStream : public QObject
{
    Q_OBJECT

private slots:
    void backoffDelays_data();
    void backoffDelays();
    void opensWithTheFirstListenerAndClosesWithTheLast();
    void reconnectsWithBackoffOnTheClock();
    void closedStream_data();
    void closedStream();
    void resumesFromTheLastConsistentSnapshot_data();
    void resumesFromTheLastConsistentSnapshot();
    void lastListenerLeavingStopsTheReconnection();
};

void TestWatchStream::backoffDelays_data()
{
    QTest::addColumn<double>("random");
    QTest::addColumn<QList<qint64>>("delays");
    QTest::newRow("no spread") << 0.5 << QList<qint64>{0, 1000, 1500, 2250, 3375, 5062};
    QTest::newRow("shortest") << 0.0 << QList<qint64>{0, 500, 750, 1125};
    QTest::newRow("longest") << 0.999999 << QList<qint64>{0, 1499, 2249};
}

void TestWatchStream::backoffDelays()
{
    QFETCH(double, random);
    QFETCH(QList<qint64>, delays);
    ExponentialBackoff backoff([random] { return random; });
    for (const qint64 expected : delays)
        QCOMPARE(backoff.nextDelay().count(), expected);

    // The growth stops at a minute; a reset starts again without delay.
    ExponentialBackoff capped([] { return 0.5; });
    for (int i = 0; i < 20; ++i)
        capped.nextDelay();
    QCOMPARE(capped.nextDelay(), 60000ms);
    capped.reset();
    QCOMPARE(capped.nextDelay(), 0ms);
    QCOMPARE(capped.nextDelay(), 1000ms);
}

void TestWatchStream::opensWithTheFirstListenerAndClosesWithTheLast()
{
    Fixture f;
    const int first = f.listen();
    QCOMPARE(f.calls.size(), size_t(1));
    QVERIFY(!f.last().freshToken);
    QVERIFY(f.last().written.isEmpty()); // nothing is sent before the stream is open
    f.serve(1, "t1");
    QCOMPARE(f.last().written, QStringList{QStringLiteral("add:1")});
    QCOMPARE(f.events[first], QStringList{QStringLiteral("a=1")});

    // A second listener shares the stream.
    WatchTarget one;
    one.documentPath = QStringLiteral("c/b");
    f.listen(one);
    QCOMPARE(f.calls.size(), size_t(1));
    QCOMPARE(f.last().written, (QStringList{QStringLiteral("add:1"), QStringLiteral("add:2")}));

    // The last listener to leave ends the call.
    f.stream.unlisten(1);
    QVERIFY(!f.last().cancelled);
    f.stream.unlisten(2);
    QVERIFY(f.last().cancelled);
    QCOMPARE(f.last().written, (QStringList{QStringLiteral("add:1"), QStringLiteral("add:2"), QStringLiteral("remove:1"),
                                            QStringLiteral("remove:2")}));

    // A new listener opens a new call.
    f.listen();
    QCOMPARE(f.calls.size(), size_t(2));
}

void TestWatchStream::reconnectsWithBackoffOnTheClock()
{
    Fixture f;
    const int listener = f.listen();
    f.serve(1, "t1");

    // The first reconnection is at once (on the next turn of the clock), the next ones wait
    // longer each time the stream breaks before hearing anything.
    f.last().close(grpc::StatusCode::UNAVAILABLE);
    QCOMPARE(f.calls.size(), size_t(1));
    f.clock.advance(0ms);
    QCOMPARE(f.calls.size(), size_t(2));
    for (const auto wait : {1000ms, 1500ms, 2250ms}) {
        f.last().open();
        f.last().close(grpc::StatusCode::UNAVAILABLE);
        const size_t before = f.calls.size();
        f.clock.advance(wait - 1ms);
        QCOMPARE(f.calls.size(), before);
        f.clock.advance(1ms);
        QCOMPARE(f.calls.size(), before + 1);
    }

    // A message from the server shows the stream healthy: the next break is retried at once.
    f.last().open();
    f.last().send(targetChange(v1::TargetChange::ADD, 1));
    f.last().close(grpc::StatusCode::UNAVAILABLE);
    const size_t before = f.calls.size();
    f.clock.advance(0ms);
    QCOMPARE(f.calls.size(), before + 1);

    // Every reconnection asked for the target again, resuming; the listener saw no error and
    // no snapshot it had seen already.
    for (size_t i = 1; i < f.calls.size() - 1; ++i)
        QCOMPARE(f.calls[i]->written, QStringList{QStringLiteral("add:1:t1")});
    QCOMPARE(f.events[listener], QStringList{QStringLiteral("a=1")});
}

void TestWatchStream::closedStream_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("retried");
    QTest::addColumn<bool>("freshToken");
    QTest::newRow("unavailable") << int(grpc::StatusCode::UNAVAILABLE) << true << false;
    QTest::newRow("internal (a response that did not parse)") << int(grpc::StatusCode::INTERNAL) << true << false;
    QTest::newRow("resource exhausted") << int(grpc::StatusCode::RESOURCE_EXHAUSTED) << true << false;
    QTest::newRow("cancelled by the server") << int(grpc::StatusCode::CANCELLED) << true << false;
    QTest::newRow("refused token") << int(grpc::StatusCode::UNAUTHENTICATED) << true << true;
    QTest::newRow("permission denied") << int(grpc::StatusCode::PERMISSION_DENIED) << false << false;
    QTest::newRow("invalid argument") << int(grpc::StatusCode::INVALID_ARGUMENT) << false << false;
}

// How a stream that ends is taken: tried again (with a fresh token after a refused one), or
// every listener gets the error and the stream stays closed.
void TestWatchStream::closedStream()
{
    QFETCH(int, code);
    QFETCH(bool, retried);
    QFETCH(bool, freshToken);
    Fixture f;
    const int first = f.listen();
    const int second = f.listen();
    f.serve(1, "t1");
    f.last().send(targetChange(v1::TargetChange::ADD, 2));
    f.last().send(targetChange(v1::TargetChange::CURRENT, 2));
    f.last().send(global("t2"));
    f.last().close(grpc::StatusCode(code));
    f.clock.advance(1h);

    if (retried) {
        QCOMPARE(f.calls.size(), size_t(2));
        QCOMPARE(f.last().freshToken, freshToken);
        f.last().open();
        QCOMPARE(f.last().written, (QStringList{QStringLiteral("add:1:t2"), QStringLiteral("add:2:t2")}));
        // A later reconnection takes the token as it is again.
        f.last().close(grpc::StatusCode::UNAVAILABLE);
        f.clock.advance(1h);
        QVERIFY(!f.last().freshToken);
        QCOMPARE(f.events[first], QStringList{QStringLiteral("a=1")});
        QCOMPARE(f.events[second], QStringList{QString()}); // its target holds nothing
    } else {
        QCOMPARE(f.calls.size(), size_t(1));
        const QString error = QStringLiteral("error:%1").arg(code);
        QCOMPARE(f.events[first], (QStringList{QStringLiteral("a=1"), error}));
        QCOMPARE(f.events[second], (QStringList{QString(), error}));
        // The listeners are gone; a new one starts a new stream.
        f.listen();
        QCOMPARE(f.calls.size(), size_t(2));
    }
}

void TestWatchStream::resumesFromTheLastConsistentSnapshot_data()
{
    // Messages of the first call, by word: add, doc (a=2), current[:token], change:token (a
    // target's NO_CHANGE with a token), global:token.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("resumed");   // what the second call asks for
    QTest::addColumn<QStringList>("events"); // the listener's snapshots, before and after
    QTest::newRow("closed before the first consistent snapshot: from the start")
        << QStringList{QStringLiteral("add"), QStringLiteral("doc"), QStringLiteral("current:c1")} << QStringLiteral("add:1")
        << QStringList{QStringLiteral("a=1")};
    QTest::newRow("after a consistent snapshot: from its token")
        << QStringList{QStringLiteral("add"), QStringLiteral("doc"), QStringLiteral("current:c1"), QStringLiteral("global:g1")}
        << QStringLiteral("add:1:g1") << QStringList{QStringLiteral("a=2"), QStringLiteral("a=1")};
    QTest::newRow("a later token without a consistent point is dropped")
        << QStringList{QStringLiteral("add"), QStringLiteral("current:c1"), QStringLiteral("global:g1"), QStringLiteral("doc"),
                       QStringLiteral("change:c2")}
        << QStringLiteral("add:1:g1") << QStringList{QStringLiteral(""), QStringLiteral("a=1")};
}

// When the stream closes, what was not yet consistent (changes and their resume token) is
// dropped: the next stream resumes from the last consistent snapshot's token, or from the
// start without one.
void TestWatchStream::resumesFromTheLastConsistentSnapshot()
{
    QFETCH(QStringList, before);
    QFETCH(QString, resumed);
    QFETCH(QStringList, events);
    Fixture f;
    const int listener = f.listen();
    f.last().open();
    for (const QString &word : before) {
        const QStringList parts = word.split(QLatin1Char(':'));
        const std::string token = parts.size() > 1 ? parts[1].toStdString() : std::string();
        if (parts[0] == QLatin1String("add"))
            f.last().send(targetChange(v1::TargetChange::ADD, 1));
        else if (parts[0] == QLatin1String("doc"))
            f.last().send(document(QStringLiteral("a"), 2, 1));
        else if (parts[0] == QLatin1String("current"))
            f.last().send(targetChange(v1::TargetChange::CURRENT, 1, token));
        else if (parts[0] == QLatin1String("change"))
            f.last().send(targetChange(v1::TargetChange::NO_CHANGE, 1, token));
        else
            f.last().send(global(token));
    }
    f.last().close(grpc::StatusCode::UNAVAILABLE);
    f.clock.advance(0ms);
    QCOMPARE(f.calls.size(), size_t(2));
    f.last().open();
    QCOMPARE(f.last().written, QStringList{resumed});

    // The new stream's answer is what the listener sees next.
    f.last().send(targetChange(v1::TargetChange::ADD, 1));
    f.last().send(document(QStringLiteral("a"), 1, 1));
    f.last().send(targetChange(v1::TargetChange::CURRENT, 1));
    f.last().send(global("g2"));
    QCOMPARE(f.events[listener], events);
}

void TestWatchStream::lastListenerLeavingStopsTheReconnection()
{
    Fixture f;
    f.listen();
    f.serve(1, "t1");
    f.last().close(grpc::StatusCode::UNAVAILABLE);
    f.clock.advance(0ms);
    f.last().close(grpc::StatusCode::UNAVAILABLE); // the next try waits a second
    f.stream.unlisten(1);
    f.clock.advance(1h);
    QCOMPARE(f.calls.size(), size_t(2));
    QCOMPARE(f.clock.livePendingCount(), 0);

    // A new listener does not wait for the old backoff.
    f.listen();
    QCOMPARE(f.calls.size(), size_t(3));
}

QTEST_GUILESS_MAIN(TestWatchStream)
#include "test_watch_stream.moc"
