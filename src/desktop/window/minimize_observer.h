#pragma once

#include "platform/state/state.h"
#include "platform/window/window_listener.h"

#include <QPoint>
#include <QSize>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace kelvo {

class WindowManager;

// Turns the large window into the compact panel when the physician minimises it or leaves it
// (the keyboard focus goes to another application), remembers where each mode was last moved
// to, and gives the title bar back after a maximise or a resize. The router adds it to the
// window manager only while the main area is shown.
//
// Every handler runs as its own asynchronous step, started by the window manager without
// waiting; a blur and a minimise that arrive together each place the panel, and the last
// request to reach the window wins. A handler whose window request fails prints the failure
// and ends there.
class MinimizeObserver final : public WindowListener, public std::enable_shared_from_this<MinimizeObserver>
{
public:
    // How long after a move has ended the window is read.
    static constexpr std::chrono::milliseconds moveReadDelay{200};

    // `ref` is the holder's own (root scope): the observer reads the recent tasks and the
    // remembered positions through it.
    explicit MinimizeObserver(Ref &ref);

    void onWindowMinimize() override;
    void onWindowBlur() override;
    void onWindowMaximize() override;
    void onWindowResized() override;
    void onWindowMoved() override;

    // Makes the window the compact panel at once, as leaving the window does, but without
    // waiting for the focus to go: every open dialog, menu and pop-up is taken away, the window
    // turns frameless and is placed. For the steps that hand the window back to the compact
    // panel themselves (a pick in the panel's patient list, leaving the unassigned-task
    // resolver): X11 cannot reliably take the focus away from a window. Failures are printed.
    QCoro::Task<> makeCompact();

    // The panel's height for the recent tasks now.
    int calculateHeight() const;
    // Places the panel (minimum size, bounds, frameless; each awaited) near the primary
    // display's bottom-right corner, or at a remembered position.
    QCoro::Task<> placeBottomRight(QSize size);
    QCoro::Task<> placeKnown(QPoint position, QSize size);
    // placeKnown at the remembered compact position, else placeBottomRight.
    QCoro::Task<> placeCompactPanel();

    // The scope that the observer reads through has ended: the handlers do nothing from now on.
    void detachFromScope() { m_ref = nullptr; }

private:
    QCoro::Task<> minimize(std::shared_ptr<MinimizeObserver> self);
    QCoro::Task<> blur(std::shared_ptr<MinimizeObserver> self);
    QCoro::Task<> resized(std::shared_ptr<MinimizeObserver> self);
    QCoro::Task<> moved(std::shared_ptr<MinimizeObserver> self);
    QCoro::Task<> compact(std::shared_ptr<WindowManager> window);

    Ref *m_ref;
};

// One observer for the life of the process, so that the router adds and removes the same one.
extern const Provider<std::shared_ptr<MinimizeObserver>> minimizeObserverProvider;

} // namespace kelvo
