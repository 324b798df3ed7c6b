// The asynchronous toolkit: the manual clock, detached tasks and streams.
#include "coro_wait.h"

#include "platform/async/detached_task.h"
#include "platform/async/manual_clock.h"
#include "platform/async/outstanding_request.h"
#include "platform/async/stream.h"
#include "platform/log/console_log.h"

#include <QTest>

#include <QCoro/QCoroTimer>

#include <stdexcept>

using namespace std::chrono_literals;
using kelvo::AsyncError;
using kelvo::Clock;
using kelvo::ManualClock;
using kelvo::Stream;
using kelvo::StreamController;
using kelvo::StreamSink;
using kelvo::Subscription;

namespace {

QCoro::Task<> sleeper(ManualClock &clock, std::chrono::milliseconds delay, QStringList &events, QString name)
{
    co_await clock.sleep(delay);
    events << name + QLatin1Char('@') + clock.now().toString(QStringLiteral("ss.zzz"));
}

QCoro::Task<> failing(ManualClock &clock)
{
    co_await clock.sleep(10ms);
    throw std::runtime_error("boom");
}

QCoro::Task<int> failingWithValue(ManualClock &clock)
{
    co_await clock.sleep(10ms);
    throw std::runtime_error("no value");
    co_return 1;
}

} // namespace

class TestAsync : public QObject
{
    Q_OBJECT

private slots:
    // Single shots and sleeps run in due order; equal due times in the order they were started;
    // now() reads each one's due time; work scheduled by a callback that falls due within the
    // same advance also runs.
    void manualClockRunsDueWorkInOrder()
    {
        ManualClock clock(QDateTime(QDate(2025, 1, 6), QTime(9, 0, 0)));
        QStringList events;
        QObject context;
        auto stamp = [&](const QString &name) {
            return [&, name] { events << name + QLatin1Char('@') + clock.now().toString(QStringLiteral("ss.zzz")); };
        };
        clock.singleShot(300ms, &context, stamp(QStringLiteral("c")));
        kelvo::runDetached(sleeper(clock, 100ms, events, QStringLiteral("sleep")));
        clock.singleShot(100ms, &context, stamp(QStringLiteral("b")));
        clock.singleShot(50ms, &context, [&] {
            events << QStringLiteral("a@") + clock.now().toString(QStringLiteral("ss.zzz"));
            clock.singleShot(200ms, &context, stamp(QStringLiteral("nested")));
        });
        clock.singleShot(1000ms, &context, stamp(QStringLiteral("late")));

        clock.advance(49ms);
        QVERIFY(events.isEmpty());
        clock.advance(251ms);
        QCOMPARE(events, (QStringList{QStringLiteral("a@00.050"), QStringLiteral("sleep@00.100"),
                                      QStringLiteral("b@00.100"), QStringLiteral("nested@00.250"),
                                      QStringLiteral("c@00.300")}));
        QCOMPARE(clock.now(), QDateTime(QDate(2025, 1, 6), QTime(9, 0, 0, 300)));
        QCOMPARE(clock.pendingCount(), 1);
    }

    // A single shot whose context died is dropped; a cancelled or destroyed timer never fires;
    // setNow moves the wall time without firing anything.
    void manualClockDropsDeadWork()
    {
        ManualClock clock;
        kelvo::ScopedClock installed(clock);
        QVERIFY(&Clock::instance() == &clock);
        int fired = 0;
        auto context = std::make_unique<QObject>();
        clock.singleShot(10ms, context.get(), [&] { fired += 1; });
        context.reset();
        kelvo::ClockTimer cancelled = Clock::instance().startTimer(10ms, [&] { fired += 10; });
        cancelled.cancel();
        QVERIFY(!cancelled.isActive());
        { kelvo::ClockTimer dropped = Clock::instance().startTimer(10ms, [&] { fired += 100; }); }
        kelvo::ClockTimer kept = Clock::instance().startTimer(10ms, [&] { fired += 1000; });
        QVERIFY(kept.isActive());

        clock.setNow(clock.now().addDays(1));
        QCOMPARE(fired, 0);
        clock.advance(10ms);
        QCOMPARE(fired, 1000);
        QVERIFY(!kept.isActive());
    }

    // An exception escaping a detached task reaches the one hook; without a hook it is printed.
    // The tests' wait moves a manual clock only while the code waits on nothing but the clock: not
    // while a request awaits its reply, never past the next due work, and not across a long delay
    // in one stroke while something else (a server's push) may still arrive.
    void testWaitMovesTheClockOnlyWhileNothingElseIsAwaited()
    {
        ManualClock clock;
        kelvo::ScopedClock installed(clock);
        QObject context;
        bool longDelayPassed = false;
        clock.singleShot(10min, &context, [&] { longDelayPassed = true; });
        const QDateTime start = clock.now();
        QDateTime answered;
        QDateTime slept;
        auto exchange = [&]() -> QCoro::Task<> {
            {
                const kelvo::OutstandingRequest request;
                co_await QCoro::sleepFor(300ms); // the answer takes 300 ms of real time
                answered = clock.now();
            }
            co_await clock.sleep(3s);
            slept = clock.now();
        };
        kelvo::test::waitFor(exchange(), 10000, &clock);
        QCOMPARE(answered, start);
        QCOMPARE(slept, start.addSecs(3));
        QVERIFY(!longDelayPassed);

        auto push = []() -> QCoro::Task<> { co_await QCoro::sleepFor(200ms); };
        kelvo::test::waitFor(push(), 10000, &clock);
        QVERIFY(!longDelayPassed);
        QVERIFY(clock.now() < start.addSecs(60));
    }

    void detachedFailureReachesHook()
    {
        ManualClock clock;
        QList<AsyncError> errors;
        kelvo::setAsyncErrorHook([&](const AsyncError &error) { errors << error; });
        kelvo::runDetached(failing(clock));
        QVERIFY(errors.isEmpty());
        clock.advance(10ms);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().message, QStringLiteral("boom"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, errors.first().rethrow());
        kelvo::runDetached(failingWithValue(clock));
        clock.advance(10ms);
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors.last().message, QStringLiteral("no value"));

        kelvo::setAsyncErrorHook({});
        kelvo::ConsoleLogCapture capture;
        kelvo::runDetached(failing(clock));
        clock.advance(10ms);
        QCOMPARE(capture.lines(), QStringList{QStringLiteral("Error: boom")});
    }

    // A controller broadcasts to its current listeners; a cancelled (or destroyed) subscription
    // gets nothing more; an error without an error handler goes to the hook.
    void controllerBroadcasts()
    {
        StreamController<int> controller;
        QList<int> first, second;
        QStringList errors;
        Subscription a = controller.stream().listen([&](int v) { first << v; },
                                                    [&](const AsyncError &e) { errors << e.message; });
        {
            Subscription b = controller.stream().listen([&](int v) { second << v; });
            QCOMPARE(controller.listenerCount(), 2);
            controller.add(1);
        }
        QCOMPARE(controller.listenerCount(), 1);
        controller.add(2);
        QStringList hooked;
        kelvo::setAsyncErrorHook([&](const AsyncError &e) { hooked << e.message; });
        Subscription c = controller.stream().listen([](int) {});
        controller.addError(AsyncError::fromMessage(QStringLiteral("denied")));
        kelvo::setAsyncErrorHook({});
        a.cancel();
        controller.add(3);
        QCOMPARE(first, (QList<int>{1, 2}));
        QCOMPARE(second, (QList<int>{1}));
        QCOMPARE(errors, QStringList{QStringLiteral("denied")});
        QCOMPARE(hooked, QStringList{QStringLiteral("denied")});
    }

    // A stream made from a source opens it once per listener and closes it at cancel; pushes
    // into a sink after the cancel are dropped; map() transforms values.
    void sourceStreamOpensPerListener()
    {
        int opened = 0, closed = 0;
        QList<StreamSink<int>> sinks;
        Stream<int> stream([&](StreamSink<int> sink) {
            ++opened;
            sinks << sink;
            return std::function<void()>([&] { ++closed; });
        });
        QList<QString> seen;
        Subscription one = stream.map([](int v) { return QString::number(v * 2); }).listen([&](const QString &v) { seen << v; });
        Subscription two = stream.listen([](int) {});
        QCOMPARE(opened, 2);
        sinks[0].add(21);
        one.cancel();
        one.cancel();
        QCOMPARE(closed, 1);
        QVERIFY(!sinks[0].isActive());
        sinks[0].add(5);
        QCOMPARE(seen, QList<QString>{QStringLiteral("42")});

        QList<int> single;
        Subscription three = Stream<int>::value(7).listen([&](int v) { single << v; });
        QCOMPARE(single, QList<int>{7});
    }

    // A subscription bound to an owner ends with the owner.
    void subscriptionBoundToOwner()
    {
        StreamController<int> controller;
        int received = 0;
        auto owner = std::make_unique<QObject>();
        controller.stream().listen([&](int) { ++received; }).bindTo(owner.get());
        controller.add(1);
        owner.reset();
        controller.add(2);
        QCOMPARE(received, 1);
        QCOMPARE(controller.listenerCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAsync)
#include "test_async.moc"
