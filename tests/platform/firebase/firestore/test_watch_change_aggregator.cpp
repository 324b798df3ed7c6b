// The Listen protocol's client side fed scripted server messages, for what the emulator never
// sends: deletes and removes of documents, existence filters, targets removed with a cause,
// resets in the middle of a stream, resumption.
#include "platform/firebase/firestore/watch_change_aggregator.h"

#include <QtTest>

using namespace kelvo::firestore;
using namespace kelvo::firestore::detail;

namespace {

// The database name every request and document is built from; documents are named root + "/c/" +
// NAME, so they fall inside it, while the baddoc step names one under another project so it does
// not.
const std::string database = "projects/p/databases/(default)";
const std::string root = database + "/documents";

// One step of a script, as words:
//   add T | current T | reset T | remove T [CODE]   target changes for target T
//   global                                          consistent point (read time, token "tokN")
//   doc NAME N T [-T]                               document NAME with n=N in T (or leaving -T)
//   delete NAME T | gone NAME T                     DocumentDelete / DocumentRemove for T
//   filter T COUNT                                  existence filter
//   baddoc T                                        a document named outside the database
//   close | open                                    the stream breaks / opens again
struct Script
{
    // The aggregator under test; its writer lambda turns each ListenRequest it would send into one
    // line of `sent`.
    WatchChangeAggregator aggregator;
    QStringList sent;   // "add:T[:token]", "remove:T"
    QStringList events; // "a,b" per snapshot, "error:CODE"
    // Counts every run call, close and open included, so each "global" gets its own read time
    // (1000 + step) and token "tok<step>"; the fifth step of `initial` is its global, so its token
    // is "tok5".
    int step = 0;

    // Calls streamOpened before addListener, and every script expects "add:1" as the first sent
    // line.
    explicit Script(WatchTarget target)
        : aggregator(database, [this](const v1::ListenRequest &request) {
            // An add request becomes "add:T", with ":token" appended only when the resume token is
            // non-empty; any other request is recorded as a remove.
            if (request.has_add_target()) {
                QString line = QStringLiteral("add:%1").arg(request.add_target().target_id());
                if (!request.add_target().resume_token().empty())
                    line += QLatin1Char(':') + QString::fromStdString(request.add_target().resume_token());
                sent << line;
            } else {
                sent << QStringLiteral("remove:%1").arg(request.remove_target());
            }
        })
    {
        aggregator.streamOpened();
        aggregator.addListener(std::move(target),
                               {[this](const QuerySnapshot &snapshot) {
                                    // Ids are joined in the snapshot's order, with "?" marking a
                                    // document that does not exist; an empty snapshot records an
                                    // empty string.
                                    QStringList ids;
                                    for (const DocumentSnapshot &document : snapshot.docs)
                                        ids << document.id() + (document.exists() ? QString() : QStringLiteral("?"));
                                    events << ids.join(QLatin1Char(','));
                                },
                                [this](const FirestoreException &error) {
                                    // Errors are recorded by numeric code, so "remove 1 7" shows
                                    // up as "error:7".
                                    events << QStringLiteral("error:%1").arg(int(error.code()));
                                }});
    }

    // Parses one script word list into a single ListenResponse and hands it to the aggregator;
    // close and open instead drive the stream state and send nothing.
    void run(const QString &line)
    {
        ++step;
        // Each verb expects its words to be present as in the table above; w[1], w[2] are read
        // without checking the count.
        const QStringList w = line.split(QLatin1Char(' '));
        v1::ListenResponse response;
        // Shared by the target-change verbs: sets the change type and exactly one target id, taken
        // from w[1].
        auto targetChange = [&](v1::TargetChange::TargetChangeType type) {
            response.mutable_target_change()->set_target_change_type(type);
            response.mutable_target_change()->add_target_ids(w[1].toInt());
        };
        const QString &verb = w[0];
        if (verb == QLatin1String("close")) {
            aggregator.streamClosed();
            return;
        }
        if (verb == QLatin1String("open")) {
            aggregator.streamOpened();
            return;
        }
        if (verb == QLatin1String("add")) {
            targetChange(v1::TargetChange::ADD);
        } else if (verb == QLatin1String("current")) {
            targetChange(v1::TargetChange::CURRENT);
        } else if (verb == QLatin1String("reset")) {
            targetChange(v1::TargetChange::RESET);
        } else if (verb == QLatin1String("remove")) {
            targetChange(v1::TargetChange::REMOVE);
            // An optional third word becomes the cause code with a fixed message; without it the
            // REMOVE has no cause, which the aggregator treats differently.
            if (w.size() > 2) {
                response.mutable_target_change()->mutable_cause()->set_code(w[2].toInt());
                response.mutable_target_change()->mutable_cause()->set_message("refused");
            }
        } else if (verb == QLatin1String("global")) {
            // No target ids, a read time and a token: the form the scripts use for a global
            // consistent point.
            auto *change = response.mutable_target_change();
            change->set_target_change_type(v1::TargetChange::NO_CHANGE);
            change->mutable_read_time()->set_seconds(1000 + step);
            change->set_resume_token("tok" + std::to_string(step));
        } else if (verb == QLatin1String("doc")) {
            auto *change = response.mutable_document_change();
            // The document lands in collection "c" with one integer field n, which the query
            // orders by.
            change->mutable_document()->set_name(root + "/c/" + w[1].toStdString());
            (*change->mutable_document()->mutable_fields())["n"].set_integer_value(w[2].toInt());
            // Every word after N is a target id; a negative one such as -1 puts the document in
            // removed_target_ids of target 1, and "doc c 3 1 2" lists it in targets 1 and 2.
            for (qsizetype i = 3; i < w.size(); ++i) {
                const int id = w[i].toInt();
                if (id < 0)
                    change->add_removed_target_ids(-id);
                else
                    change->add_target_ids(id);
            }
        } else if (verb == QLatin1String("delete")) {
            // DocumentDelete and DocumentRemove (the gone verb below) are built alike, both naming
            // one removed target.
            response.mutable_document_delete()->set_document(root + "/c/" + w[1].toStdString());
            response.mutable_document_delete()->add_removed_target_ids(w[2].toInt());
        } else if (verb == QLatin1String("gone")) {
            response.mutable_document_remove()->set_document(root + "/c/" + w[1].toStdString());
            response.mutable_document_remove()->add_removed_target_ids(w[2].toInt());
        } else if (verb == QLatin1String("filter")) {
            response.mutable_filter()->set_target_id(w[1].toInt());
            response.mutable_filter()->set_count(w[2].toInt());
        } else if (verb == QLatin1String("baddoc")) {
            // A name outside `database` with no fields; the scripts expect the listener error 13
            // and a remove of the target.
            response.mutable_document_change()->mutable_document()->set_name("projects/other/databases/x/documents/c/z");
            response.mutable_document_change()->add_target_ids(w[1].toInt());
        } else {
            // QFAIL returns from run, so an unknown step never reaches the aggregator.
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + line));
        }
        aggregator.handle(response);
    }
};

// The query of the scripts: collection "c" ordered by n descending, at most three documents.
WatchTarget queryTarget()
{
    // Descending by n with limit 3, so the order and the cut-off are both tested.
    WatchTarget target;
    target.query.collectionId = QStringLiteral("c");
    target.query.orderings.append({FieldPath({QStringLiteral("n")}), Direction::Descending});
    target.query.limit = 3;
    return target;
}

// Step numbers 1 to 5: a (n=2) and b (n=1) in target 1, then CURRENT and a global; the first
// snapshot is "a,b" since a has the larger n.
const QStringList initial{QStringLiteral("add 1"), QStringLiteral("doc a 2 1"), QStringLiteral("doc b 1 1"),
                          QStringLiteral("current 1"), QStringLiteral("global")};

// Appends more steps to `initial`, so step numbering of the additions starts at 6.
QStringList after(const QStringList &more)
{
    return initial + more;
}

} // namespace

class TestWatchChangeAggregator : public QObject
{
    Q_OBJECT

private slots:
    void queryScripts_data();
    void queryScripts();
    void documentTarget_data();
    void documentTarget();
    void removedListenerHearsNothing();
};

// Each row gives the steps, the listener's expected events in order, and the requests expected to
// have been sent.
void TestWatchChangeAggregator::queryScripts_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("sent");

    const QStringList firstAdd{QStringLiteral("add:1")};
    QTest::newRow("first consistent snapshot, in query order")
        << initial << QStringList{QStringLiteral("a,b")} << firstAdd;
    // The first global comes before CURRENT and raises nothing; after CURRENT, b (n=5) sorts ahead
    // of a (n=2), giving "b,a".
    QTest::newRow("nothing before the target is current")
        << QStringList{QStringLiteral("add 1"), QStringLiteral("doc a 2 1"), QStringLiteral("global"),
                       QStringLiteral("current 1"), QStringLiteral("doc b 5 1"), QStringLiteral("global")}
        << QStringList{QStringLiteral("b,a")} << firstAdd;
    // Re-sending a with the same n and repeating global leaves the result equal, so no second
    // event.
    QTest::newRow("an unchanged consistent point raises nothing")
        << after({QStringLiteral("global"), QStringLiteral("doc a 2 1"), QStringLiteral("global")})
        << QStringList{QStringLiteral("a,b")} << firstAdd;
    // Two documents without a following global never reach the listener.
    QTest::newRow("changes wait for the consistent point")
        << after({QStringLiteral("doc c 9 1"), QStringLiteral("doc d 8 1")})
        << QStringList{QStringLiteral("a,b")} << firstAdd;
    QTest::newRow("DocumentDelete") << after({QStringLiteral("delete a 1"), QStringLiteral("global")})
                                    << QStringList{QStringLiteral("a,b"), QStringLiteral("b")} << firstAdd;
    QTest::newRow("DocumentRemove") << after({QStringLiteral("gone b 1"), QStringLiteral("global")})
                                    << QStringList{QStringLiteral("a,b"), QStringLiteral("a")} << firstAdd;
    QTest::newRow("DocumentChange leaving the target")
        << after({QStringLiteral("doc a 2 -1"), QStringLiteral("global")})
        << QStringList{QStringLiteral("a,b"), QStringLiteral("b")} << firstAdd;
    // After c=3 and d=0 the order is c(3), a(2), b(1), d(0), cut to three: "c,a,b"; then b=9 gives
    // b(9), c(3), a(2): "b,c,a".
    QTest::newRow("order and limit kept on every change")
        << after({QStringLiteral("doc c 3 1"), QStringLiteral("doc d 0 1"), QStringLiteral("global"),
                  QStringLiteral("doc b 9 1"), QStringLiteral("global")})
        << QStringList{QStringLiteral("a,b"), QStringLiteral("c,a,b"), QStringLiteral("b,c,a")} << firstAdd;
    // RESET forgets a; only b (1) and c (0) are sent again, giving "b,c".
    QTest::newRow("RESET mid-stream drops what is not sent again")
        << after({QStringLiteral("reset 1"), QStringLiteral("doc b 1 1"), QStringLiteral("doc c 0 1"),
                  QStringLiteral("global")})
        << QStringList{QStringLiteral("a,b"), QStringLiteral("b,c")} << firstAdd;
    // A count of 2 equals the two documents held, so nothing changes.
    QTest::newRow("existence filter that matches")
        << after({QStringLiteral("filter 1 2"), QStringLiteral("global")}) << QStringList{QStringLiteral("a,b")} << firstAdd;
    // A count of 1 against two documents: target 1 is removed and a new target 2 is added without
    // a token; z on target 1 raises nothing, and target 2 becomes consistent holding only b.
    QTest::newRow("existence filter mismatch listens afresh")
        << after({QStringLiteral("filter 1 1"), QStringLiteral("doc z 7 1"), QStringLiteral("global"),
                  QStringLiteral("add 2"), QStringLiteral("doc b 1 2"), QStringLiteral("current 2"), QStringLiteral("global")})
        << QStringList{QStringLiteral("a,b"), QStringLiteral("b")}
        << QStringList{QStringLiteral("add:1"), QStringLiteral("remove:1"), QStringLiteral("add:2")};
    // After the error, later messages for target 1 raise nothing.
    QTest::newRow("REMOVE with a cause is the listener's error")
        << after({QStringLiteral("remove 1 7"), QStringLiteral("doc c 3 1"), QStringLiteral("global")})
        << QStringList{QStringLiteral("a,b"), QStringLiteral("error:7")} << firstAdd;
    // Without a cause the query is listened to again under a new target id, with no resume token.
    QTest::newRow("REMOVE without a cause listens again")
        << after({QStringLiteral("remove 1")}) << QStringList{QStringLiteral("a,b")}
        << QStringList{QStringLiteral("add:1"), QStringLiteral("remove:1"), QStringLiteral("add:2")};
    QTest::newRow("malformed document is the listener's error")
        << after({QStringLiteral("baddoc 1"), QStringLiteral("global")})
        << QStringList{QStringLiteral("a,b"), QStringLiteral("error:13")}
        << QStringList{QStringLiteral("add:1"), QStringLiteral("remove:1")};
    // Target 9 was never added, so its document, delete and CURRENT change nothing.
    QTest::newRow("other targets' messages are ignored")
        << after({QStringLiteral("doc c 3 9"), QStringLiteral("delete a 9"), QStringLiteral("current 9"), QStringLiteral("global")})
        << QStringList{QStringLiteral("a,b")} << firstAdd;
    // doc c (step 6) is not yet consistent when the stream closes and is dropped; the add after
    // reopening resumes with tok5 from step 5; the later add, current and global repeat "a,b" and
    // raise nothing; deleting b gives "a".
    QTest::newRow("reconnect resumes from the last consistent snapshot")
        << after({QStringLiteral("doc c 3 1"), QStringLiteral("close"), QStringLiteral("open"), QStringLiteral("add 1"),
                  QStringLiteral("current 1"), QStringLiteral("global"), QStringLiteral("delete b 1"), QStringLiteral("global")})
        << QStringList{QStringLiteral("a,b"), QStringLiteral("a")}
        << QStringList{QStringLiteral("add:1"), QStringLiteral("add:1:tok5")};
}

// Each row runs on a fresh Script, so sent requests and events start empty.
void TestWatchChangeAggregator::queryScripts()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, events);
    QFETCH(QStringList, sent);
    Script script(queryTarget());
    for (const QString &step : steps)
        script.run(step);
    QCOMPARE(script.events, events);
    QCOMPARE(script.sent, sent);
}

// Rows for a target on the single document c/a; steps and events as in queryScripts, without
// checking sent requests.
void TestWatchChangeAggregator::documentTarget_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("missing document") << QStringList{QStringLiteral("add 1"), QStringLiteral("current 1"), QStringLiteral("global")}
                                      << QStringList{QStringLiteral("a?")};
    QTest::newRow("created, then deleted")
        << QStringList{QStringLiteral("add 1"), QStringLiteral("current 1"), QStringLiteral("global"), QStringLiteral("doc a 1 1"),
                       QStringLiteral("global"), QStringLiteral("delete a 1"), QStringLiteral("global")}
        << QStringList{QStringLiteral("a?"), QStringLiteral("a"), QStringLiteral("a?")};
    // b is not the target's document, so only the missing a is reported.
    QTest::newRow("another document for the target is ignored")
        << QStringList{QStringLiteral("add 1"), QStringLiteral("doc b 1 1"), QStringLiteral("current 1"), QStringLiteral("global")}
        << QStringList{QStringLiteral("a?")};
    // Zero documents held against a count of one is a mismatch; the re-listen on target 2 then
    // finds a (n=4).
    QTest::newRow("existence filter of one for a missing document listens afresh")
        << QStringList{QStringLiteral("add 1"), QStringLiteral("current 1"), QStringLiteral("global"), QStringLiteral("filter 1 1"),
                       QStringLiteral("add 2"), QStringLiteral("doc a 4 2"), QStringLiteral("current 2"), QStringLiteral("global")}
        << QStringList{QStringLiteral("a?"), QStringLiteral("a")};
}

void TestWatchChangeAggregator::documentTarget()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, events);
    WatchTarget target;
    target.documentPath = QStringLiteral("c/a");
    Script script(target);
    // Document snapshots are delivered as a list of at most one document; an empty list is a
    // missing document (DocumentReference turns it into exists() false).
    for (const QString &step : steps)
        script.run(step);
    // Rewrites the empty snapshot so the rows can write "a?" for a missing document.
    for (QString &event : script.events) {
        if (event.isEmpty())
            event = QStringLiteral("a?");
    }
    QCOMPARE(script.events, events);
}

// A second listener on the same query gets its own target 2; once removed, messages for target 2
// must not reach it, while the first listener keeps the aggregator non-empty.
void TestWatchChangeAggregator::removedListenerHearsNothing()
{
    Script script(queryTarget());
    for (const QString &step : initial)
        script.run(step);
    WatchTarget second = queryTarget();
    int calls = 0;
    // The error callback is left empty; only snapshot calls are counted.
    const int key = script.aggregator.addListener(second, {[&](const QuerySnapshot &) { ++calls; }, {}});
    script.aggregator.removeListener(key);
    // Lists c in targets 1 and 2, so the message is still meaningful for the remaining listener.
    script.run(QStringLiteral("doc c 3 1 2"));
    script.run(QStringLiteral("current 2"));
    script.run(QStringLiteral("global"));
    QCOMPARE(calls, 0);
    QCOMPARE(script.sent, (QStringList{QStringLiteral("add:1"), QStringLiteral("add:2"), QStringLiteral("remove:2")}));
    QVERIFY(!script.aggregator.isEmpty());
}

QTEST_GUILESS_MAIN(TestWatchChangeAggregator)
#include "test_watch_change_aggregator.moc"
