#pragma once

#include "platform/plugin/registered_service.h"
#include "platform/window/window_listener.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <vector>

class QWidget;

namespace kelvo {

// How the window manager decorates the window.
enum class TitleBarStyle {
    Normal, // the window manager's title bar
    Hidden, // no title bar; the border stays where the window manager draws one
};

// The application's main window as the window manager sees it.
//
// Geometry is in logical pixels. A position is the top-left corner of the whole window, the
// window manager's frame included; a size is the size of the window's content (for a frameless
// window the two describe the same rectangle). bounds() is the position with the size.
//
// Requests complete when the window manager has done them, as the display server shows (the
// geometry it reports, the state properties, the map state, the input focus). A window manager
// that ignores a request does not hang the caller: after requestBound() the request completes
// with false. Requests never throw for a refused or ignored request.
//
// Events go to the listeners added with addListener (see WindowListener).
//
// The manager of the application's main window is registered by the host at start
// (WindowManager::instance()).
class WindowManager : public RegisteredService<WindowManager>
{
public:
    static constexpr char serviceName[] = "window manager";

    virtual ~WindowManager() = default;

    // Prepares the window (its native window exists, its events are heard).
    virtual QCoro::Task<> ensureInitialized() = 0;
    // Completes once the window can be shown.
    virtual QCoro::Task<bool> waitUntilReadyToShow() = 0;

    // Maps the window, also out of the minimised state.
    virtual QCoro::Task<bool> show() = 0;
    virtual QCoro::Task<bool> hide() = 0;
    // Gives the window the keyboard focus (and raises it).
    virtual QCoro::Task<bool> focus() = 0;
    // Takes the keyboard focus away from the application's windows.
    virtual QCoro::Task<bool> blur() = 0;
    virtual bool isVisible() const = 0;
    // Whether the keyboard focus is in one of the application's windows.
    virtual bool isFocused() const = 0;

    virtual QSize size() const = 0;
    virtual QPoint position() const = 0;
    virtual QRect bounds() const = 0;
    virtual QCoro::Task<bool> setSize(QSize size) = 0;
    virtual QCoro::Task<bool> setMinimumSize(QSize size) = 0;
    virtual QCoro::Task<bool> setPosition(QPoint position) = 0;
    virtual QCoro::Task<bool> setBounds(QRect bounds) = 0;
    // Centres the window on the display under the pointer, else on the primary display.
    virtual QCoro::Task<bool> center() = 0;

    // Decorations: a title bar with or without its buttons (minimise, maximise, close), or none.
    virtual QCoro::Task<bool> setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) = 0;
    virtual QCoro::Task<bool> setAsFrameless() = 0;

    virtual QCoro::Task<bool> setAlwaysOnTop(bool alwaysOnTop) = 0;
    virtual bool isAlwaysOnTop() const = 0;
    virtual QCoro::Task<bool> setSkipTaskbar(bool skip) = 0;
    virtual bool isSkipTaskbar() const = 0;

    virtual bool isFullScreen() const = 0;
    virtual QCoro::Task<bool> setFullScreen(bool fullScreen) = 0;
    virtual bool isMaximized() const = 0;
    virtual QCoro::Task<bool> unmaximize() = 0;
    virtual bool isMinimized() const = 0;
    // Brings a minimised window back.
    virtual QCoro::Task<bool> restore() = 0;

    // The colour behind the content; fully transparent needs the window's translucent visual.
    virtual QCoro::Task<bool> setBackgroundColor(QColor color) = 0;

    // While on, a close request (the title bar's close button, the window manager's close)
    // leaves the window open and reaches the listeners' onWindowClose instead.
    virtual void setPreventClose(bool preventClose) = 0;
    virtual bool isPreventClose() const = 0;

    // Starts a move by the window manager from the mouse press being handled (a drag area's
    // press). False when the window manager cannot move the window this way.
    virtual bool startDragging() = 0;

    // How long a request waits for the window manager.
    std::chrono::milliseconds requestBound() const { return m_requestBound; }
    void setRequestBound(std::chrono::milliseconds bound) { m_requestBound = bound; }

    // Listeners are held weakly: one that is destroyed simply hears nothing more. Adding one
    // twice adds it once.
    void addListener(const std::shared_ptr<WindowListener> &listener);
    void removeListener(const std::shared_ptr<WindowListener> &listener);
    bool hasListener(const std::shared_ptr<WindowListener> &listener) const;

protected:
    // Calls one event of every live listener, in the order they were added.
    void notifyListeners(void (WindowListener::*event)());

private:
    std::vector<std::weak_ptr<WindowListener>> m_listeners;
    std::chrono::milliseconds m_requestBound{3000};
};

// The platform's window manager for `window`, a top-level widget. Throws std::runtime_error
// where the platform cannot manage windows (no display server connection).
std::shared_ptr<WindowManager> createWindowManager(QWidget *window);

} // namespace kelvo
