// Widgets watching, reading and listening to state holders through WidgetRef: builds follow
// changes in the next frame, effects run after it, late work is dropped with the widget, and a
// page's nested scope reaches every widget below the page.
#include "desktop/binding/widget_ref.h"
#include "platform/async/detached_task.h"
#include "platform/async/manual_clock.h"
#include "platform/state/state.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

class Counter : public Notifier<int>
{
public:
    int build(Ref &) override { return 0; }
    void set(int value) { setState(value); }
};
const auto counterProvider = NotifierProvider<Counter>::keepAlive();

int g_sideBuilds = 0;
int g_sideDisposals = 0;
const auto sideProvider = Provider<QString>::autoDispose([](Ref &ref) {
    ++g_sideBuilds;
    ref.onDispose([] { ++g_sideDisposals; });
    return QStringLiteral("side");
});

const auto patientIdProvider = Provider<QString>::keepAlive([](Ref &) { return QStringLiteral("0"); });

// A widget whose build is the test's function.
class Probe : public QWidget
{
public:
    Probe(std::function<void(WidgetRef &)> build, QWidget *parent = nullptr)
        : QWidget(parent)
        , ref(this)
    {
        ref.setBuild([this, build = std::move(build)] {
            ++builds;
            build(ref);
        });
    }

    int builds = 0;
    WidgetRef ref;
};

// One frame, then the turn in which unobserved holders are disposed.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestWidgetRef : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        settle();
        g_sideBuilds = 0;
        g_sideDisposals = 0;
    }

    // A watched change rebuilds in the next frame, not at once; several changes in one turn
    // give one build with the last value. A read subscribes to nothing.
    void watchRebuildsOncePerFrame()
    {
        Scope root;
        QWidget window;
        root.attachTo(&window);
        int seen = -1;
        QString read;
        auto *probe = new Probe(
            [&](WidgetRef &ref) {
                seen = ref.watch(counterProvider);
                read = ref.read(patientIdProvider);
            },
            &window);
        QCOMPARE(probe->builds, 1);
        QCOMPARE(seen, 0);

        root.notifier(counterProvider).set(1);
        QCOMPARE(probe->builds, 1);
        QCoreApplication::processEvents();
        QCOMPARE(probe->builds, 2);
        QCOMPARE(seen, 1);

        root.notifier(counterProvider).set(2);
        root.notifier(counterProvider).set(3);
        QCoreApplication::processEvents();
        QCOMPARE(probe->builds, 3);
        QCOMPARE(seen, 3);

        root.notifier(counterProvider).set(3); // the same value is no change
        QCoreApplication::processEvents();
        QCOMPARE(probe->builds, 3);
    }

    // A holder the last build no longer watched is released (an auto-dispose one is disposed);
    // a widget that goes away releases what it watched.
    void watchesFollowTheLastBuild()
    {
        Scope root;
        QWidget window;
        root.attachTo(&window);
        auto *probe = new Probe(
            [](WidgetRef &ref) {
                if (ref.watch(counterProvider) == 0)
                    ref.watch(sideProvider);
            },
            &window);
        settle();
        QCOMPARE(g_sideBuilds, 1);
        QCOMPARE(g_sideDisposals, 0); // observed by the widget

        root.notifier(counterProvider).set(1);
        settle();
        QCOMPARE(g_sideDisposals, 1);

        root.notifier(counterProvider).set(0);
        settle();
        QCOMPARE(g_sideBuilds, 2);
        delete probe;
        settle();
        QCOMPARE(g_sideDisposals, 2);
    }

    // listen calls back on every change, at once with fireImmediately, for the widget's life.
    void listenForTheWidgetsLife()
    {
        Scope root;
        QWidget window;
        root.attachTo(&window);
        auto *probe = new Probe([](WidgetRef &) {}, &window);
        QList<std::pair<int, int>> changes; // previous (-1: none), next
        probe->ref.listen(
            counterProvider,
            [&](const int *previous, const int &next) { changes.append({previous ? *previous : -1, next}); }, true);
        root.notifier(counterProvider).set(5);
        QCOMPARE(changes, (QList<std::pair<int, int>>{{-1, 0}, {0, 5}}));
        QCOMPARE(probe->builds, 1); // a listener does not rebuild

        delete probe;
        root.notifier(counterProvider).set(6);
        QCOMPARE(changes.size(), 2);
    }

    // An effect runs after the frame of the build that declared it, again only when its key
    // changed (cleaning up its last run first), and cleans up when the widget goes away.
    void effectsRunAfterTheFrameWhenTheirKeyChanges()
    {
        Scope root;
        QWidget window;
        root.attachTo(&window);
        QStringList log;
        auto *probe = new Probe(
            [&](WidgetRef &ref) {
                const int value = ref.watch(counterProvider);
                const int key = value / 10;
                log.append(QStringLiteral("build %1").arg(value));
                ref.effect(QStringLiteral("tens"), key, [&log, key]() -> std::function<void()> {
                    log.append(QStringLiteral("run %1").arg(key));
                    return [&log, key] { log.append(QStringLiteral("cleanup %1").arg(key)); };
                });
            },
            &window);
        QCOMPARE(log, QStringList{QStringLiteral("build 0")});
        QCoreApplication::processEvents();
        QCOMPARE(log, (QStringList{QStringLiteral("build 0"), QStringLiteral("run 0")}));

        root.notifier(counterProvider).set(3); // same key
        QCoreApplication::processEvents();
        QCOMPARE(log.last(), QStringLiteral("build 3"));

        root.notifier(counterProvider).set(12);
        QCoreApplication::processEvents();
        QCOMPARE(log.mid(3), (QStringList{QStringLiteral("build 12"), QStringLiteral("cleanup 0"), QStringLiteral("run 1")}));

        delete probe;
        QCOMPARE(log.last(), QStringLiteral("cleanup 1"));
    }

    // Post-frame and delayed work, and a guard taken by a coroutine, see that the widget went.
    void lateWorkIsDroppedWithTheWidget()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        Scope root;
        QWidget window;
        root.attachTo(&window);
        auto *probe = new Probe([](WidgetRef &) {}, &window);
        int ran = 0;
        probe->ref.delay(100ms, [&] { ++ran; });
        clock.advance(100ms);
        QCOMPARE(ran, 1);

        probe->ref.delay(100ms, [&] { ++ran; });
        probe->ref.afterFrame([&] { ++ran; });
        const WidgetGuard guard = probe->ref.guard();
        QVERIFY(guard.mounted());
        delete probe;
        QVERIFY(!guard.mounted());
        clock.advance(100ms);
        QCoreApplication::processEvents();
        QCOMPARE(ran, 1);
    }

    // The nearest scope above a widget is the one it uses: a page's nested scope reaches a
    // widget deep below the page, a changed override rebuilds it, and a widget made before it
    // had a parent builds once it is placed under a scope and follows a move to another page.
    void nestedScopesReachEveryWidgetBelow()
    {
        Scope root;
        QWidget window;
        root.attachTo(&window);
        auto *pageA = new QWidget(&window);
        auto *pageB = new QWidget(&window);
        Scope scopeA(root, {patientIdProvider.overrideWithValue(QStringLiteral("a1"))});
        Scope scopeB(root, {patientIdProvider.overrideWithValue(QStringLiteral("b1"))});
        scopeA.attachTo(pageA);
        scopeB.attachTo(pageB);
        auto *deep = new QWidget(new QWidget(pageA));

        QString id;
        int counter = -1;
        auto *probe = new Probe([&](WidgetRef &ref) {
            id = ref.watch(patientIdProvider);
            counter = ref.watch(counterProvider); // shared with the root
        });
        QCOMPARE(probe->builds, 0); // no scope yet
        probe->setParent(deep);
        QCOMPARE(probe->builds, 1);
        QCOMPARE(id, QStringLiteral("a1"));

        scopeA.updateOverrides({patientIdProvider.overrideWithValue(QStringLiteral("a2"))});
        QCoreApplication::processEvents();
        QCOMPARE(id, QStringLiteral("a2"));
        root.notifier(counterProvider).set(7);
        QCoreApplication::processEvents();
        QCOMPARE(counter, 7);

        probe->setParent(pageB);
        QCoreApplication::processEvents();
        QCOMPARE(id, QStringLiteral("b1"));
        const int builds = probe->builds;
        scopeA.updateOverrides({patientIdProvider.overrideWithValue(QStringLiteral("a3"))});
        QCoreApplication::processEvents();
        QCOMPARE(probe->builds, builds); // no longer watching page A
        delete probe;
    }

    // Without a scope above it a widget's reads throw, and its build waits for a scope.
    void withoutAScopeReadsThrowAndTheBuildWaits()
    {
        QList<AsyncError> errors;
        setAsyncErrorHook([&](const AsyncError &error) { errors.append(error); });
        QWidget lonely;
        WidgetRef ref(&lonely);
        QVERIFY(!ref.hasScope());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, ref.read(counterProvider));
        ref.setBuild([&] { ref.watch(counterProvider); });
        QVERIFY(errors.isEmpty()); // waits for a scope
        setAsyncErrorHook({});
    }
};

QTEST_MAIN(TestWidgetRef)
#include "test_widget_ref.moc"
