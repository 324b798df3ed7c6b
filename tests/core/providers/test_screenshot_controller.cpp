// The screenshot controller on a manual clock: the flag, the 100 ms wait and the handler.
#include "coro_wait.h"

#include "core/providers/screenshot_controller.h"
#include "core/providers/screenshot_handler_provider.h"
#include "platform/async/manual_clock.h"
#include "platform/async/one_shot_event.h"
#include "platform/log/console_log.h"

#include <QtTest>

#include <stdexcept>

// Registering the metatype lets addColumn and QFETCH hold std::optional<QByteArray> values in the
// data table.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

// Shared state of the fake capture handler; the test reads calls back to see when, and how often,
// the controller invoked it.
struct Capture
{
    int calls = 0;
    std::optional<QByteArray> image = QByteArray("png");
    bool fails = false;
    QList<OneShotEvent *> releases; // when given, the n-th capture waits for the n-th of them
};

// The counter is taken and incremented before any wait or throw, so failing and waiting calls also
// count, and call is the zero-based index that picks this call's release event.
QCoro::Task<std::optional<QByteArray>> capture(Capture *state)
{
    const int call = state->calls++;
    if (call < state->releases.size())
        co_await state->releases[call]->wait();
    if (state->fails)
        throw std::runtime_error("the display is gone");
    co_return std::optional<QByteArray>(state->image); // a copy: co_return may move from an lvalue
}

// The outer optional records whether the screenshot finished at all; the inner one is the
// controller's result, where nullopt means no image.
QCoro::Task<> takeInto(ScreenshotController *controller, std::optional<std::optional<QByteArray>> *result)
{
    *result = co_await controller->takeScreenshot();
}

} // namespace

class TestScreenshotController : public QObject
{
    Q_OBJECT

private slots:
    // The handler keyword picks the fake: "empty" installs a default-constructed
    // ScreenshotHandler, "unsupplied" installs no override, and the remaining keywords install
    // capture with its state adjusted.
    void waitsThenCaptures_data()
    {
        QTest::addColumn<QString>("handler"); // "image", "none", "fails", "empty", "unsupplied"
        QTest::addColumn<std::optional<QByteArray>>("result");
        QTest::addColumn<bool>("printsError");
        QTest::newRow("image") << "image" << std::optional<QByteArray>("png") << false;
        QTest::newRow("empty image") << "emptyImage" << std::optional<QByteArray>(QByteArray()) << false;
        QTest::newRow("capture not possible") << "none" << std::optional<QByteArray>() << false;
        QTest::newRow("capture fails") << "fails" << std::optional<QByteArray>() << true;
        QTest::newRow("no capture supplied") << "empty" << std::optional<QByteArray>() << false;
        // Unlike a handler that was supplied but is empty, an unsupplied one yields no image and
        // also prints one error line.
        QTest::newRow("never supplied") << "unsupplied" << std::optional<QByteArray>() << true;
    }

    void waitsThenCaptures()
    {
        QFETCH(QString, handler);
        QFETCH(std::optional<QByteArray>, result);
        QFETCH(bool, printsError);

        // With the manual clock installed, the controller's 100 ms wait passes only when the test
        // advances the clock.
        ManualClock clock;
        ScopedClock installed(clock);
        Capture state;
        state.fails = handler == QLatin1String("fails");
        if (handler == QLatin1String("none"))
            state.image.reset();
        if (handler == QLatin1String("emptyImage"))
            state.image = QByteArray();
        QList<Override> overrides;
        if (handler == QLatin1String("empty"))
            overrides << screenshotHandlerProvider.overrideWithValue(ScreenshotHandler());
        else if (handler != QLatin1String("unsupplied"))
            overrides << screenshotHandlerProvider.overrideWithValue([&state] { return capture(&state); });
        Scope scope(overrides);
        QList<bool> flags;
        // Because the current value is delivered on listen, flags begins with false; starting the
        // task adds true at once, before any time passes.
        Subscription s = scope.listen(screenshotControllerProvider, [&](bool flag) { flags << flag; }, true);

        ConsoleLogCapture log;
        std::optional<std::optional<QByteArray>> taken;
        QCoro::Task<> task = takeInto(&scope.notifier(screenshotControllerProvider), &taken);
        QCOMPARE(flags, (QList<bool>{false, true}));
        // At 99 ms the handler has not yet been called; the next millisecond reaches 100 ms and
        // lets the capture run.
        clock.advance(99ms);
        QCOMPARE(state.calls, 0);
        QVERIFY(!taken);
        clock.advance(1ms);
        QTRY_VERIFY(taken.has_value());
        QCOMPARE(*taken, result);
        // The flag drops back to false after every outcome, including a thrown error and a missing
        // handler.
        QCOMPARE(flags, (QList<bool>{false, true, false}));
        // Error rows print exactly one console line and the other rows print none; for the
        // throwing handler, the exception text follows the fixed prefix.
        QCOMPARE(log.lines().size(), printsError ? 1 : 0);
        if (printsError)
            QVERIFY(log.lines().constFirst().startsWith(QStringLiteral("Error taking screenshot: ")));
        if (handler == QLatin1String("fails"))
            QCOMPARE(log.lines().constFirst(), QStringLiteral("Error taking screenshot: the display is gone"));
    }

    // Overlapping screenshots: the flag stays up until the last one is done.
    void flagCoversOverlappingCaptures()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        OneShotEvent releaseFirst;
        OneShotEvent releaseSecond;
        Capture state;
        state.releases = {&releaseFirst, &releaseSecond};
        Scope scope({screenshotHandlerProvider.overrideWithValue([&state] { return capture(&state); })});
        QList<bool> flags;
        // This listen does not deliver the current value, so flags records only changes: the
        // single rise and the single fall.
        Subscription s = scope.listen(screenshotControllerProvider, [&](bool flag) { flags << flag; });
        auto &controller = scope.notifier(screenshotControllerProvider);
        std::optional<std::optional<QByteArray>> first, second;
        // The first screenshot starts at 0 ms and the second at 50 ms, so their captures run at
        // 100 ms and 150 ms and each then blocks on its release event.
        QCoro::Task<> a = takeInto(&controller, &first);
        clock.advance(50ms);
        QCoro::Task<> b = takeInto(&controller, &second);
        clock.advance(50ms); // the first capture runs and waits
        QVERIFY(scope.read(screenshotControllerProvider));
        clock.advance(50ms); // the second one too
        QCOMPARE(state.calls, 2);

        // The first ends while the second still runs: the flag stays up.
        releaseFirst.fire();
        QTRY_VERIFY(first.has_value());
        // Settling lets any work queued by the first completion run, so the checks below do not
        // pass merely because it has not happened yet.
        test::settle();
        QVERIFY(!second.has_value());
        QVERIFY(scope.read(screenshotControllerProvider));

        // The last one ends: the flag goes down, once.
        releaseSecond.fire();
        QTRY_VERIFY(second.has_value());
        QVERIFY(!scope.read(screenshotControllerProvider));
        // Two overlapping screenshots produce one rise and one fall; the first one finishing did
        // not lower the flag in between.
        QCOMPARE(flags, (QList<bool>{true, false}));
    }
};

QTEST_GUILESS_MAIN(TestScreenshotController)
#include "test_screenshot_controller.moc"
