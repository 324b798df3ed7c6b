// The state layer: scopes, the holder kinds, watch / read / listen, lifetimes and disposal.
#include "platform/async/manual_clock.h"
#include "platform/state/state.h"

#include <QCoreApplication>
#include <QTest>

#include <stdexcept>

using namespace std::chrono_literals;
using namespace kelvo;

namespace {

// One event-loop turn: what was posted before runs, nothing else.
void nextTurn()
{
    QCoreApplication::processEvents();
}

struct Counters
{
    int builds = 0;
    int disposals = 0;
};

class Counter : public Notifier<int>
{
public:
    int build(Ref &) override { return 0; }
    void increment() { setState(state() + 1); }
};

class Text : public Notifier<QString>
{
public:
    QString build(Ref &) override { return QString(); }
};

const auto tagSource = NotifierProvider<Text>::keepAlive();

// A notifier with a field that outlives its rebuilds, like a cache next to the published state.
class Tagged : public Notifier<QString>
{
public:
    QString build(Ref &ref) override
    {
        ++rebuilds;
        return ref.watch(tagSource) + QLatin1Char('/') + QString::number(rebuilds);
    }
    int rebuilds = 0;
};

} // namespace

class TestState : public QObject
{
    Q_OBJECT

private slots:
    // An auto-dispose holder lives while observed and goes one event-loop turn after its last
    // observer left (dispose hooks run); the next use builds it again from its defaults.
    // A keep-alive holder stays. A holder only read goes at the next turn.
    void lifetimes()
    {
        Counters counters;
        const auto counter = NotifierProvider<Counter>::autoDispose();
        const auto kept = NotifierProvider<Counter>::keepAlive();
        const auto readOnly = Provider<int>::autoDispose([&](Ref &ref) {
            ++counters.builds;
            ref.onDispose([&] { ++counters.disposals; });
            return 7;
        });
        Scope scope;

        QList<int> seen;
        Subscription subscription = scope.listen(counter, [&](const int &v) { seen << v; });
        scope.notifier(counter).increment();
        scope.notifier(counter).increment();
        scope.notifier(kept).increment();
        QCOMPARE(seen, (QList<int>{1, 2}));
        nextTurn();
        QCOMPARE(scope.read(counter), 2); // still observed

        subscription.cancel();
        QVERIFY(scope.contains(counter));
        Subscription again = scope.listen(counter, [](int) {}); // back within the same turn
        again.cancel();
        QCOMPARE(scope.read(counter), 2);
        nextTurn();
        QVERIFY(!scope.contains(counter));
        QCOMPARE(scope.read(counter), 0); // rebuilt from its defaults
        QCOMPARE(scope.read(kept), 1);

        QCOMPARE(scope.read(readOnly), 7);
        QCOMPARE(scope.read(readOnly), 7);
        QCOMPARE(counters.builds, 1);
        nextTurn();
        QCOMPARE(counters.disposals, 1);
        QVERIFY(!scope.contains(readOnly));
        QVERIFY(scope.contains(kept));
        QCOMPARE(scope.read(readOnly), 7);
        QCOMPARE(counters.builds, 2);
    }

    // A holder watched by another lives as long as that one; disposing the watcher releases
    // the whole chain in the same turn.
    void disposalReleasesWatchedChain()
    {
        Counters counters;
        const auto base = Provider<int>::autoDispose([&](Ref &ref) {
            ref.onDispose([&] { ++counters.disposals; });
            return 1;
        });
        const auto derived = Provider<int>::autoDispose([&](Ref &ref) { return ref.watch(base) + 1; });
        Scope scope;
        {
            Subscription s = scope.listen(derived, [](int) {});
            nextTurn();
            QVERIFY(scope.contains(base));
        }
        nextTurn();
        QVERIFY(!scope.contains(derived));
        QVERIFY(!scope.contains(base));
        QCOMPARE(counters.disposals, 1);
    }

    // Equal keys give the same holder and share one value; other keys have their own.
    void familySharesPerKey()
    {
        QStringList built;
        const auto patient = Family<Provider<QString>, QString>::autoDispose([&](Ref &, const QString &id) {
            built << id;
            return QStringLiteral("patient ") + id;
        });
        Scope scope;
        QVERIFY(patient(QStringLiteral("a")) == patient(QStringLiteral("a")));
        QVERIFY(!(patient(QStringLiteral("a")) == patient(QStringLiteral("b"))));
        Subscription a1 = scope.listen(patient(QStringLiteral("a")), [](const QString &) {});
        Subscription a2 = scope.listen(patient(QStringLiteral("a")), [](const QString &) {});
        QCOMPARE(scope.read(patient(QStringLiteral("b"))), QStringLiteral("patient b"));
        QCOMPARE(scope.read(patient(QStringLiteral("a"))), QStringLiteral("patient a"));
        QCOMPARE(built, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

        const auto counters = Family<NotifierProvider<Counter>, int>::keepAlive(
            [](Ref &, const int &) { return std::make_unique<Counter>(); });
        scope.notifier(counters(1)).increment();
        QCOMPARE(scope.read(counters(1)), 1);
        QCOMPARE(scope.read(counters(2)), 0);

        // An overridden member keeps its override though only the scope holds it.
        Scope given({patient(QStringLiteral("c")).overrideWithValue(QStringLiteral("given c"))});
        QCOMPARE(given.read(patient(QStringLiteral("c"))), QStringLiteral("given c"));
    }

    // A nested scope overrides a holder for everything below it; holders it does not override
    // are shared with the root; scoped() gives a dependent its own value that follows the
    // override; updating the override rebuilds what used it.
    void nestedScopeOverrides()
    {
        const auto selectedId = Provider<QString>::autoDispose([](Ref &) { return QStringLiteral("0"); });
        const auto title = Provider<QString>::autoDispose([&](Ref &ref) { return QStringLiteral("patient ") + ref.watch(selectedId); });
        const auto shared = NotifierProvider<Counter>::keepAlive();
        const auto store = Provider<QString>::keepAlive([](Ref &) -> QString {
            throw std::logic_error("the store must be supplied in the root scope");
        });

        Scope root({store.overrideWithValue(QStringLiteral("prefs"))});
        Scope page(root, {selectedId.overrideWithValue(QStringLiteral("p1")), title.scoped()});
        QObject window;
        QObject *pageWidget = new QObject(&window);
        QObject *field = new QObject(pageWidget);
        root.attachTo(&window);
        page.attachTo(pageWidget);
        QCOMPARE(Scope::of(field), &page);
        QCOMPARE(Scope::of(&window), &root);

        QCOMPARE(root.read(selectedId), QStringLiteral("0"));
        QCOMPARE(page.read(selectedId), QStringLiteral("p1"));
        QCOMPARE(root.read(title), QStringLiteral("patient 0"));
        QCOMPARE(page.read(title), QStringLiteral("patient p1"));
        QCOMPARE(page.read(store), QStringLiteral("prefs"));
        page.notifier(shared).increment();
        QCOMPARE(root.read(shared), 1);

        QStringList titles;
        Subscription s = page.listen(title, [&](const QString &t) { titles << t; });
        page.updateOverrides({selectedId.overrideWithValue(QStringLiteral("p2"))});
        QCOMPARE(titles, QStringList{QStringLiteral("patient p2")});

        Scope bare;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, bare.read(store));
    }

    // listen() calls back with (previous, next) on every change, at once only when asked to,
    // and not when a new value equals the old one.
    void listenCallsBack()
    {
        QFETCH(bool, fireImmediately);
        QFETCH(QStringList, expected);
        const auto counter = NotifierProvider<Counter>::autoDispose();
        Scope scope;
        QStringList calls;
        Subscription s = scope.listen(
            counter,
            [&](const int *previous, const int &next) {
                calls << (previous ? QString::number(*previous) : QStringLiteral("none")) + QStringLiteral("->") + QString::number(next);
            },
            fireImmediately);
        scope.notifier(counter).increment();
        scope.notifier(counter).setState(1);
        scope.notifier(counter).increment();
        QCOMPARE(calls, expected);
    }
    void listenCallsBack_data()
    {
        QTest::addColumn<bool>("fireImmediately");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("on change only") << false << QStringList{QStringLiteral("0->1"), QStringLiteral("1->2")};
        QTest::newRow("fired at once") << true
                                       << QStringList{QStringLiteral("none->0"), QStringLiteral("0->1"), QStringLiteral("1->2")};
    }

    // A holder that listens to another receives its changes until it is disposed; its timers
    // end with it: one through a dispose hook, one through its context; a late async step sees
    // mounted() false.
    void disposeHookCancelsTimer()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        int fired = 0;
        QList<int> heard;
        RefGuard guard;
        const auto source = NotifierProvider<Counter>::keepAlive();
        const auto watcher = Provider<int>::autoDispose([&](Ref &ref) {
            auto timer = std::make_shared<ClockTimer>(Clock::instance().startTimer(5s, [&] { ++fired; }));
            ref.onDispose([timer] { timer->cancel(); });
            Clock::instance().singleShot(5s, ref.context(), [&] { fired += 10; });
            ref.listen(source, [&](const int &v) { heard << v; });
            guard = ref.guard();
            return 0;
        });
        Scope scope;
        {
            Subscription s = scope.listen(watcher, [](int) {});
            scope.notifier(source).increment();
            clock.advance(1s);
            QVERIFY(guard.mounted());
        }
        nextTurn();
        QVERIFY(!guard.mounted());
        scope.notifier(source).increment();
        clock.advance(10s);
        QCOMPARE(fired, 0);
        QCOMPARE(heard, QList<int>{1});
    }

    // Watches re-evaluate along a chain; a middle value that does not change stops the chain
    // there; a diamond is evaluated once per change; a notifier keeps its object (and fields)
    // across rebuilds.
    void watchChains()
    {
        Counters counters;
        const auto source = NotifierProvider<Counter>::keepAlive();
        const auto parity = Provider<bool>::keepAlive([&](Ref &ref) { return ref.watch(source) % 2 == 0; });
        const auto left = Provider<int>::keepAlive([&](Ref &ref) { return ref.watch(source) * 10; });
        const auto right = Provider<int>::keepAlive([&](Ref &ref) { return ref.watch(source) + 1; });
        const auto diamond = Provider<int>::keepAlive([&](Ref &ref) {
            ++counters.builds;
            return ref.watch(left) + ref.watch(right);
        });
        const auto byParity = Provider<QString>::keepAlive([&](Ref &ref) {
            ++counters.disposals; // counts builds of the end of the chain
            return ref.watch(parity) ? QStringLiteral("even") : QStringLiteral("odd");
        });
        Scope scope;
        QList<int> sums;
        Subscription d = scope.listen(diamond, [&](const int &v) { sums << v; });
        Subscription p = scope.listen(byParity, [](const QString &) {});
        QCOMPARE(counters.builds, 1);
        scope.notifier(source).increment(); // 1
        scope.notifier(source).setState(3);
        QCOMPARE(sums, (QList<int>{12, 34}));
        QCOMPARE(counters.builds, 3);
        QCOMPARE(counters.disposals, 2); // even at first, odd once: 3 stays odd, no rebuild
        QCOMPARE(scope.read(byParity), QStringLiteral("odd"));

        // Not listened to: rebuilt lazily at the next read.
        Scope lazy;
        QCOMPARE(lazy.read(right), 1);
        lazy.notifier(source).increment();
        QCOMPARE(lazy.read(right), 2);

        const auto tagged = NotifierProvider<Tagged>::keepAlive();
        Scope withTag;
        QCOMPARE(withTag.read(tagged), QStringLiteral("/1"));
        Tagged *first = &withTag.notifier(tagged);
        withTag.notifier(tagSource).setState(QStringLiteral("x"));
        QCOMPARE(withTag.read(tagged), QStringLiteral("x/2"));
        QCOMPARE(&withTag.notifier(tagged), first);
    }

    // A value rebuilt inside another holder's build tells its listeners once that build is over:
    // a listener that reads the holder being built finds it built, not half built.
    void listenerRunsAfterTheBuildUnderWay()
    {
        const auto source = NotifierProvider<Counter>::keepAlive();
        const auto inner = Provider<int>::keepAlive([&](Ref &ref) { return ref.watch(source) * 10; });
        // Both depend on the source directly, so this one is rebuilt first and rebuilds the
        // other inside its build.
        const auto outer = Provider<int>::keepAlive([&](Ref &ref) { return ref.watch(source) + ref.watch(inner); });
        Scope scope;
        QList<int> seen;
        Subscription o = scope.listen(outer, [](int) {});
        Subscription i = scope.listen(inner, [&](const int &) { seen << scope.read(outer); });
        scope.notifier(source).increment();
        scope.notifier(source).increment();
        QCOMPARE(seen, (QList<int>{11, 22}));
    }

    // A failing build rethrows at read and is built again once its dependency changes.
    void buildFailureRethrows()
    {
        const auto source = NotifierProvider<Counter>::keepAlive();
        const auto strict = Provider<int>::keepAlive([&](Ref &ref) {
            const int v = ref.watch(source);
            if (v == 0)
                throw std::runtime_error("zero");
            return v;
        });
        Scope scope;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, scope.read(strict));
        scope.notifier(source).increment();
        QCOMPARE(scope.read(strict), 1);
    }

    // An asynchronous holder is loading, then data; when what it watches changes it loads
    // again keeping the previous data; a failure keeps it too; a late result of an earlier
    // build is dropped.
    void asyncValueKeepsPreviousWhileReloading()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        const auto source = NotifierProvider<Counter>::keepAlive();
        const auto loader = FutureProvider<QString>::autoDispose([&](Ref &ref) -> QCoro::Task<QString> {
            const int value = ref.watch(source);
            return [](int v) -> QCoro::Task<QString> {
                co_await Clock::instance().sleep(v == 1 ? 500ms : 100ms);
                if (v == 3)
                    throw std::runtime_error("offline");
                co_return QStringLiteral("value %1").arg(v);
            }(value);
        });
        Scope scope;
        QList<AsyncValue<QString>> states;
        Subscription s = scope.listen(loader, [&](const AsyncValue<QString> &v) { states << v; }, true);
        QVERIFY(states.last().isLoading());
        QVERIFY(!states.last().hasValue());
        clock.advance(100ms);
        QCOMPARE(states.last().value(), QStringLiteral("value 0"));

        scope.notifier(source).increment(); // 1: slow
        QVERIFY(states.last().isRefreshing());
        QCOMPARE(states.last().value(), QStringLiteral("value 0"));
        scope.notifier(source).increment(); // 2: fast, overtakes 1
        clock.advance(100ms);
        QCOMPARE(states.last().value(), QStringLiteral("value 2"));
        clock.advance(400ms); // the result of 1 arrives late
        QCOMPARE(scope.read(loader).value(), QStringLiteral("value 2"));

        scope.notifier(source).increment(); // 3: fails
        clock.advance(100ms);
        const AsyncValue<QString> failed = scope.read(loader);
        QVERIFY(failed.hasError());
        QCOMPARE(failed.error().message, QStringLiteral("offline"));
        QCOMPARE(failed.value(), QStringLiteral("value 2"));
    }

    // A stream holder listens while it lives: loading, each value, an error that keeps the last
    // value; a rebuild listens to the new stream (the old one is cancelled) keeping the last
    // value meanwhile; disposal cancels the listen.
    void streamHolder()
    {
        StreamController<int> first, second;
        const auto which = NotifierProvider<Counter>::keepAlive();
        const auto values = StreamProvider<int>::autoDispose([&](Ref &ref) {
            return ref.watch(which) == 0 ? first.stream() : second.stream();
        });
        const auto single = Family<StreamProvider<QString>, QString>::autoDispose([](Ref &, const QString &id) {
            return Stream<QString>::value(id == QStringLiteral("0") ? QStringLiteral("empty") : id);
        });
        Scope scope;
        QCOMPARE(scope.read(single(QStringLiteral("0"))).value(), QStringLiteral("empty"));

        AsyncValue<int> latest;
        {
            Subscription s = scope.listen(values, [&](const AsyncValue<int> &v) { latest = v; }, true);
            QVERIFY(latest.isLoading());
            QCOMPARE(first.listenerCount(), 1);
            first.add(1);
            first.add(2);
            QCOMPARE(latest.value(), 2);
            first.addError(AsyncError::fromMessage(QStringLiteral("denied")));
            QVERIFY(latest.hasError());
            QCOMPARE(latest.value(), 2);

            scope.notifier(which).increment();
            QCOMPARE(first.listenerCount(), 0);
            QCOMPARE(second.listenerCount(), 1);
            QVERIFY(latest.isRefreshing());
            QCOMPARE(latest.value(), 2);
            second.add(9);
            QCOMPARE(latest, AsyncValue<int>::data(9));
        }
        nextTurn();
        QCOMPARE(second.listenerCount(), 0);
        QVERIFY(!scope.contains(values));
    }

    // A value declared as one owner's (ref.ownedBy) keeps its last value through a reload of the
    // same owner, but starts from nothing for another owner: loading without a value, and an
    // error then carries nothing of the previous owner either. Derived values follow (map).
    void ownedValueNeverCrossesToAnotherOwner()
    {
        StreamController<QString> streamA, streamB;
        const auto owner = NotifierProvider<Text>::keepAlive();
        const auto reloads = NotifierProvider<Counter>::keepAlive();
        const auto data = StreamProvider<QString>::autoDispose([&](Ref &ref) {
            const QString who = ref.watch(owner);
            ref.watch(reloads);
            ref.ownedBy(who);
            return who == QStringLiteral("a") ? streamA.stream() : streamB.stream();
        });
        const auto length = Provider<AsyncValue<int>>::autoDispose(
            [&](Ref &ref) { return ref.watch(data).map([](const QString &text) { return int(text.size()); }); });
        Scope scope;
        scope.notifier(owner).setState(QStringLiteral("a"));
        QList<AsyncValue<QString>> seen;
        Subscription s = scope.listen(data, [&](const AsyncValue<QString> &v) { seen << v; }, true);
        Subscription derived = scope.listen(length, [](const AsyncValue<int> &) {});
        streamA.add(QStringLiteral("a's list"));
        QCOMPARE(scope.read(length), AsyncValue<int>::data(8));

        scope.notifier(reloads).increment(); // the same owner: the value stays while it reloads
        QVERIFY(scope.read(data).isRefreshing());
        QCOMPARE(scope.read(length).value(), 8);

        const qsizetype switched = seen.size();
        scope.notifier(owner).setState(QStringLiteral("b"));
        QVERIFY(scope.read(data).isLoading());
        QVERIFY(!scope.read(data).hasValue());
        QVERIFY(!scope.read(length).hasValue());
        streamB.addError(AsyncError::fromMessage(QStringLiteral("denied")));
        QVERIFY(scope.read(data).hasError());
        QVERIFY(!scope.read(data).hasValue());
        QCOMPARE(scope.read(length).error().message, QStringLiteral("denied"));
        streamB.add(QStringLiteral("b"));
        QCOMPARE(scope.read(length), AsyncValue<int>::data(1));
        QVERIFY(seen.size() > switched + 2);
        for (const AsyncValue<QString> &state : seen.mid(switched))
            QVERIFY(!state.hasValue() || state.value() != QStringLiteral("a's list"));
    }

    // A nested scope that outlives its root is closed: reads fail clearly instead of crashing.
    void closedNestedScope()
    {
        const auto value = Provider<int>::keepAlive([](Ref &) { return 1; });
        auto root = std::make_unique<Scope>();
        Scope child(*root, {value.scoped()});
        QCOMPARE(child.read(value), 1);
        root.reset();
        QVERIFY_THROWS_EXCEPTION(std::logic_error, child.read(value));
    }
};

QTEST_GUILESS_MAIN(TestState)
#include "test_state.moc"
