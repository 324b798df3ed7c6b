/*
 * Switches the main window between the large window and the compact panel as a window listener.
 * Each minimise, blur, resize and move callback hands a coroutine to runHandler, which runs it
 * detached and prints any failure; these coroutines take a shared_ptr to the observer, which keeps
 * it alive while they are suspended. Placement goes from placeCompactPanel to placeKnown or
 * placeBottomRight. The recent tasks and remembered positions are read through m_ref, which
 * detachFromScope clears when the provider's scope ends.
 */
#include "desktop/window/minimize_observer.h"

#include "core/providers/ai_tasks.h"
#include "desktop/binding/end_of_frame.h"
#include "desktop/router/root_navigator.h"
#include "desktop/window/compact_panel_geometry.h"
#include "desktop/window/window_positions.h"
#include "desktop/window/window_request.h"
#include "platform/async/async_error.h"
#include "platform/async/clock.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"
#include "platform/window/displays.h"
#include "platform/window/window_manager.h"

#include <stdexcept>

namespace kelvo {

namespace {

// Runs a handler without waiting; a failure (a window request, no display) ends it, printed.
void runHandler(QCoro::Task<> handler)
{
    // The lambda is a coroutine that takes the task by value, so the task lives in its frame until
    // it ends; an exception ends only this handler.
    runDetached([](QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            printWindowRequestFailure(describeException(std::current_exception()));
        }
    }(std::move(handler)));
}

} // namespace

const Provider<std::shared_ptr<MinimizeObserver>> minimizeObserverProvider =
    Provider<std::shared_ptr<MinimizeObserver>>::keepAlive([](Ref &ref) {
        auto observer = std::make_shared<MinimizeObserver>(ref);
        // On dispose the observer is only detached, not destroyed, so handlers still running find
        // a null ref and stop.
        ref.onDispose([observer] { observer->detachFromScope(); });
        return observer;
    });

MinimizeObserver::MinimizeObserver(Ref &ref)
    : m_ref(&ref)
{
}

void MinimizeObserver::onWindowMinimize()
{
    // shared_from_this needs the observer to be owned by a shared_ptr, as the provider makes it.
    runHandler(minimize(shared_from_this()));
}

void MinimizeObserver::onWindowBlur()
{
    runHandler(blur(shared_from_this()));
}

void MinimizeObserver::onWindowMaximize()
{
    consoleLog(QStringLiteral("Window maximized"));
    startWindowRequest([](WindowManager &window) { return window.setTitleBarStyle(TitleBarStyle::Normal, true); });
    startWindowRequest([](WindowManager &window) { return window.setMinimumSize(compactpanel::largeWindowMinimumSize); });
}

void MinimizeObserver::onWindowResized()
{
    runHandler(resized(shared_from_this()));
}

void MinimizeObserver::onWindowMoved()
{
    runHandler(moved(shared_from_this()));
}

QCoro::Task<> MinimizeObserver::minimize(std::shared_ptr<MinimizeObserver>)
{
    consoleLog(QStringLiteral("Window minimized"));
    const std::shared_ptr<WindowManager> window = WindowManager::instance();
    // Dialogs, menus and pop-ups close the usual way.
    RootNavigator::popAboveFirst();
    // Lets the frame end after the pop before the window is shown again.
    co_await endOfFrame();
    // The window does not stay minimised: it comes back as the compact panel.
    QCoro::Task<bool> shown = window->show();
    co_await std::move(shown);
    QCoro::Task<> placed = placeCompactPanel();
    co_await std::move(placed);
}

QCoro::Task<> MinimizeObserver::blur(std::shared_ptr<MinimizeObserver>)
{
    consoleLog(QStringLiteral("Window lost focus"));
    QCoro::Task<> compacted = compact(WindowManager::instance());
    co_await std::move(compacted);
}

QCoro::Task<> MinimizeObserver::makeCompact()
{
    // A strong reference for the whole coroutine, since makeCompact has no self parameter to keep
    // the observer alive.
    const std::shared_ptr<MinimizeObserver> self = shared_from_this();
    try {
        QCoro::Task<> compacted = compact(WindowManager::instance());
        co_await std::move(compacted);
    } catch (...) {
        printWindowRequestFailure(describeException(std::current_exception()));
    }
}

QCoro::Task<> MinimizeObserver::compact(std::shared_ptr<WindowManager> window)
{
    // Dialogs, menus and pop-ups disappear at once, without their closing transitions.
    RootNavigator::remove(RootNavigator::popAboveFirst());
    co_await endOfFrame();
    // Frameless before placing; placeKnown makes it frameless again after setting the bounds.
    QCoro::Task<bool> frameless = window->setAsFrameless();
    co_await std::move(frameless);
    QCoro::Task<> placed = placeCompactPanel();
    co_await std::move(placed);
}

QCoro::Task<> MinimizeObserver::resized(std::shared_ptr<MinimizeObserver>)
{
    consoleLog(QStringLiteral("Window resized"));
    const std::shared_ptr<WindowManager> window = WindowManager::instance();
    QCoro::Task<bool> titled = window->setTitleBarStyle(TitleBarStyle::Normal, true);
    co_await std::move(titled);
}

QCoro::Task<> MinimizeObserver::moved(std::shared_ptr<MinimizeObserver>)
{
    const std::shared_ptr<WindowManager> window = WindowManager::instance();
    // The size and position are read only after moveReadDelay; the scope may have ended meanwhile,
    // which is checked next.
    QCoro::Task<> settled = Clock::instance().sleep(moveReadDelay);
    co_await std::move(settled);
    if (!m_ref)
        co_return;
    const QSize size = window->size();
    const QPoint position = window->position();
    // The width picks the mode: the 260-wide panel is at most 261 and saves to positionProvider,
    // while an 800-wide window saves to largePositionProvider.
    if (size.width() > compactpanel::moveThresholdWidth) {
        startWindowRequest([](WindowManager &manager) { return manager.setTitleBarStyle(TitleBarStyle::Normal, true); });
        m_ref->notifier(largePositionProvider).set(position);
    } else {
        startWindowRequest([](WindowManager &manager) { return manager.setAsFrameless(); });
        m_ref->notifier(positionProvider).set(position);
    }
}

int MinimizeObserver::calculateHeight() const
{
    // Without a scope the height is for no tasks, 50; three recent tasks give 50 + 3 × 35 = 155.
    return compactpanel::height(m_ref ? int(m_ref->read(recentTasksProvider).size()) : 0);
}

QCoro::Task<> MinimizeObserver::placeCompactPanel()
{
    // After detachFromScope nothing is placed.
    if (!m_ref)
        co_return;
    const QSize size(compactpanel::width, calculateHeight());
    // A remembered compact position wins over the default corner.
    if (const std::optional<QPoint> known = m_ref->read(positionProvider)) {
        QCoro::Task<> placed = placeKnown(*known, size);
        co_await std::move(placed);
    } else {
        QCoro::Task<> placed = placeBottomRight(size);
        co_await std::move(placed);
    }
}

QCoro::Task<> MinimizeObserver::placeBottomRight(QSize size)
{
    const Display display = Displays::instance()->primaryDisplay();
    // Without display bounds the exception ends the calling step.
    if (display.bounds.isEmpty())
        throw std::runtime_error("no display information");
    // A 1920 × 1080 display at the origin with a panel 155 high gives (1920 − 260 − 30, 1080 − 155
    // − 75) = (1630, 850).
    const QPoint position = compactpanel::defaultPosition(display.bounds, size.height());
    QCoro::Task<> placed = placeKnown(position, size);
    co_await std::move(placed);
}

QCoro::Task<> MinimizeObserver::placeKnown(QPoint position, QSize size)
{
    const std::shared_ptr<WindowManager> window = WindowManager::instance();
    // The minimum is set to the panel size first; a larger minimum such as the large window's 700
    // × 500 would keep the window from shrinking to the panel.
    QCoro::Task<bool> minimum = window->setMinimumSize(size);
    co_await std::move(minimum);
    QCoro::Task<bool> bounds = window->setBounds(QRect(position, size));
    co_await std::move(bounds);
    QCoro::Task<bool> frameless = window->setAsFrameless();
    co_await std::move(frameless);
    // An X11 window manager that takes the frame away leaves the content where it was, so the
    // window's corner moves by the frame's width: put it back.
    if (window->position() != position) {
        QCoro::Task<bool> moved = window->setPosition(position);
        co_await std::move(moved);
    }
}

} // namespace kelvo
