#pragma once

#include "platform/async/change_waiters.h"
#include "platform/async/clock.h"
#include "platform/window/displays.h"
#include "platform/window/window_manager.h"

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <functional>

namespace kelvo {

// The window manager of one top-level widget on X11. Requests go through Qt's window where Qt
// has a call (show, hide, geometry, minimum size, system move) and through EWMH and Motif hints
// where it has none (always on top, skip task bar, decorations, activation); each waits until the
// X server shows the result. Events come from the X events of the window, read through a native
// event filter before Qt handles them:
// - minimise and maximise: the window's WM_STATE turning iconic, _NET_WM_STATE turning maximised;
// - resized and moved: a run of configure changes that stays quiet for settleDelay on the Clock;
//   a size that this manager's own requests set (setSize, setMinimumSize, setBounds) is no
//   resize: "resized" tells that the physician resized the window;
// - blur: the keyboard focus leaving the application's windows (any window of this X client),
//   checked blurCheckDelay after the focus-out so that focus passing between our own windows
//   through the window manager is no blur;
// - close: a close request while prevent-close is on.
class X11WindowManager final : public QObject, public WindowManager, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds settleDelay{200};
    static constexpr std::chrono::milliseconds blurCheckDelay{150};
    // How often a waiting request looks at the server's state besides at each event.
    static constexpr std::chrono::milliseconds recheckInterval{50};

    X11WindowManager(QWidget *window, xcb_connection_t *connection, std::shared_ptr<Displays> displays);
    ~X11WindowManager() override;

    QCoro::Task<> ensureInitialized() override;
    QCoro::Task<bool> waitUntilReadyToShow() override;

    QCoro::Task<bool> show() override;
    QCoro::Task<bool> hide() override;
    QCoro::Task<bool> focus() override;
    QCoro::Task<bool> blur() override;
    bool isVisible() const override;
    bool isFocused() const override;

    QSize size() const override;
    QPoint position() const override;
    QRect bounds() const override;
    QCoro::Task<bool> setSize(QSize size) override;
    QCoro::Task<bool> setMinimumSize(QSize size) override;
    QCoro::Task<bool> setPosition(QPoint position) override;
    QCoro::Task<bool> setBounds(QRect bounds) override;
    QCoro::Task<bool> center() override;

    QCoro::Task<bool> setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) override;
    QCoro::Task<bool> setAsFrameless() override;

    QCoro::Task<bool> setAlwaysOnTop(bool alwaysOnTop) override;
    bool isAlwaysOnTop() const override;
    QCoro::Task<bool> setSkipTaskbar(bool skip) override;
    bool isSkipTaskbar() const override;

    bool isFullScreen() const override;
    QCoro::Task<bool> setFullScreen(bool fullScreen) override;
    bool isMaximized() const override;
    QCoro::Task<bool> unmaximize() override;
    bool isMinimized() const override;
    QCoro::Task<bool> restore() override;

    QCoro::Task<bool> setBackgroundColor(QColor color) override;

    void setPreventClose(bool preventClose) override { m_preventClose = preventClose; }
    bool isPreventClose() const override { return m_preventClose; }

    bool startDragging() override;

    xcb_window_t nativeWindow() const { return m_window; }

protected:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Atoms
    {
        xcb_atom_t wmState;
        xcb_atom_t netWmState;
        xcb_atom_t above;
        xcb_atom_t skipTaskbar;
        xcb_atom_t fullScreen;
        xcb_atom_t maximizedVert;
        xcb_atom_t maximizedHorz;
        xcb_atom_t frameExtents;
        xcb_atom_t activeWindow;
        xcb_atom_t motifHints;
        xcb_atom_t clientListStacking;
    };
    enum class Decorations { TitleWithButtons, TitleWithoutButtons, BorderOnly, None };

    // Waits until `done` holds, re-checking it at each X event of our windows, for at most the
    // request bound.
    QCoro::Task<bool> waitFor(std::function<bool()> done);

    bool hasNetWmState(xcb_atom_t state) const;
    // Asks the window manager to add or remove states (or writes them on a window it does not
    // manage), then waits until the property shows them.
    QCoro::Task<bool> changeNetWmState(bool add, xcb_atom_t first, xcb_atom_t second = XCB_ATOM_NONE);
    void writeNetWmStates(bool add, const std::vector<xcb_atom_t> &states);
    // Re-asserts always-on-top and skip-task-bar on a newly mapped window: the window manager
    // forgets them when the window is withdrawn.
    void reassertStates();
    QCoro::Task<bool> setDecorations(Decorations decorations);

    bool isManaged() const;
    xcb_window_t topmostOtherWindow() const;
    bool isOwnWindow(xcb_window_t window) const;
    qreal scale() const;
    QMargins frameExtents() const; // device pixels
    QSize minimumSizeHint() const; // device pixels, from WM_NORMAL_HINTS
    QCoro::Task<bool> moveFrameTo(QPoint position, QSize size);
    // While a request that sets the size runs, size changes are its own; at its end the size it
    // left is the settled one.
    void ownResizeStarted() { ++m_ownResizes; }
    void ownResizeEnded();

    void configureSeen();
    void settle();
    void checkFocusLeft();
    void checkStates();
    void post(void (WindowListener::*event)());

    QPointer<QWidget> m_widget;
    QColor m_backgroundColor = Qt::transparent;
    xcb_connection_t *m_connection;
    xcb_window_t m_window = XCB_NONE;
    xcb_window_t m_root = XCB_NONE;
    std::uint32_t m_idBase = 0;
    std::uint32_t m_idMask = 0;
    Atoms m_atoms{};
    std::shared_ptr<Displays> m_displays;

    bool m_alwaysOnTop = false;
    bool m_skipTaskbar = false;
    bool m_preventClose = false;

    bool m_focused = false;
    bool m_wasMinimized = false;
    bool m_wasMaximized = false;
    QPoint m_settledPosition;
    QSize m_settledSize;
    int m_ownResizes = 0;
    ClockTimer m_settleTimer;
    ClockTimer m_focusCheck;
    ChangeWaiters m_changes{this};
};

} // namespace kelvo
