/*
 * Drives one top-level widget's X window through its window manager: it writes hints and states as
 * properties, sends EWMH client messages to the root, and reads the results back from the server.
 * Each asynchronous request ends in waitFor, which checks a condition again whenever m_changes is
 * notified, whether by a native event about our window, a periodic recheck or the expiry of
 * requestBound, and gives up at that bound. The native event filter also tracks state for
 * listeners. Geometry changes are reported by settle after settleDelay, minimise and maximise by
 * checkStates, and blur by checkFocusLeft after blurCheckDelay. Every listener notification is
 * queued through post.
 */
#include "platform/window/linux/x11_window_manager.h"

#include "platform/window/linux/qt_displays.h"
#include "platform/window/linux/x11_properties.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <stdexcept>

namespace kelvo {

namespace {

// ICCCM WM_STATE values and the WM_NORMAL_HINTS layout.
constexpr std::uint32_t iconicState = 3;
// Bit of the first WM_NORMAL_HINTS word telling that items 5 and 6, the minimum width and height,
// are set.
constexpr std::uint32_t normalHintsMinSize = 1u << 4;

// _NET_WM_STATE actions and the source of a request (EWMH).
constexpr std::uint32_t netWmStateRemove = 0;
// Word 0 of a _NET_WM_STATE message carries one of the two actions above, and word 3 carries the
// source.
constexpr std::uint32_t netWmStateAdd = 1;
constexpr std::uint32_t sourceApplication = 1;
// Activation on the physician's behalf (a start-up, a hot key, a click in the compact panel);
// window managers do not hold such a request back as focus stealing.
constexpr std::uint32_t sourceUserAction = 2;

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr std::uint32_t motifFunctionsFlag = 1u << 0;
// Bits of the flags word telling which of the following words hold values.
constexpr std::uint32_t motifDecorationsFlag = 1u << 1;
// Used in both the functions and the decorations word; setDecorations starts both words from it.
constexpr std::uint32_t motifAll = 1u << 0;
// The single function and decoration bits, used by setDecorations when not everything is wanted.
constexpr std::uint32_t motifFunctionResize = 1u << 1;
constexpr std::uint32_t motifFunctionMove = 1u << 2;
constexpr std::uint32_t motifDecorBorder = 1u << 1;
constexpr std::uint32_t motifDecorResizeHandle = 1u << 2;
constexpr std::uint32_t motifDecorTitle = 1u << 3;

bool contains(const std::vector<std::uint32_t> &items, std::uint32_t item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Native pixels to logical ones: each coordinate is divided by the device pixel ratio and rounded,
// so 301 at ratio 2 gives qRound(150.5) = 151.
QPoint toLogical(QPoint native, qreal scale)
{
    return QPoint(qRound(native.x() / scale), qRound(native.y() / scale));
}

QSize toLogical(QSize native, qreal scale)
{
    return QSize(qRound(native.width() / scale), qRound(native.height() / scale));
}

} // namespace

// Throws for a null widget or one that is not a top-level window. Calling winId makes Qt create
// the native window, so m_window names a real X window from here on.
X11WindowManager::X11WindowManager(QWidget *window, xcb_connection_t *connection, std::shared_ptr<Displays> displays)
    : m_widget(window)
    , m_connection(connection)
    , m_displays(std::move(displays))
{
    if (!window || !window->isWindow())
        throw std::invalid_argument("the window manager needs a top-level window");
    m_window = xcb_window_t(window->winId());

    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    // Every resource id this client creates is the base combined with bits inside the mask;
    // isOwnWindow relies on these two values.
    m_idBase = setup->resource_id_base;
    m_idMask = setup->resource_id_mask;
    // The root comes from a tree query; when that fails, the first screen's root is used.
    // std::free does nothing with a null reply.
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_window), nullptr);
    m_root = tree ? tree->root : xcb_setup_roots_iterator(setup).data->root;
    std::free(tree);

    // Aggregate initialisation, so the order of these names must match the order of the fields of
    // Atoms.
    m_atoms = Atoms{
        x11::internAtom(m_connection, "WM_STATE"),
        x11::internAtom(m_connection, "_NET_WM_STATE"),
        x11::internAtom(m_connection, "_NET_WM_STATE_ABOVE"),
        x11::internAtom(m_connection, "_NET_WM_STATE_SKIP_TASKBAR"),
        x11::internAtom(m_connection, "_NET_WM_STATE_FULLSCREEN"),
        x11::internAtom(m_connection, "_NET_WM_STATE_MAXIMIZED_VERT"),
        x11::internAtom(m_connection, "_NET_WM_STATE_MAXIMIZED_HORZ"),
        x11::internAtom(m_connection, "_NET_FRAME_EXTENTS"),
        x11::internAtom(m_connection, "_NET_ACTIVE_WINDOW"),
        x11::internAtom(m_connection, "_MOTIF_WM_HINTS"),
        x11::internAtom(m_connection, "_NET_CLIENT_LIST_STACKING"),
    };

    // Starting values taken from the server, so the first events are compared with the window's
    // present state: a window that is already minimised posts no onWindowMinimize.
    m_focused = isFocused();
    m_wasMinimized = isMinimized();
    m_wasMaximized = isMaximized();
    m_settledPosition = position();
    m_settledSize = size();

    // The native filter feeds the state tracking; the widget's filter paints the background and
    // intercepts close requests.
    QCoreApplication::instance()->installNativeEventFilter(this);
    window->installEventFilter(this);
}

X11WindowManager::~X11WindowManager()
{
    // The application may already be destroyed when this manager is.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

QCoro::Task<> X11WindowManager::ensureInitialized()
{
    co_return;
}

// False only once the widget has been destroyed.
QCoro::Task<bool> X11WindowManager::waitUntilReadyToShow()
{
    // The native window exists from the start; nothing else has to happen before it is shown.
    co_return bool(m_widget);
}

// --- waiting -------------------------------------------------------------------------------

QCoro::Task<bool> X11WindowManager::waitFor(std::function<bool()> done)
{
    // Returns true as soon as done() holds, and false once requestBound() expires or the manager
    // or its widget is gone. done() is evaluated at the start and again after each m_changes
    // notification.
    QPointer<X11WindowManager> self(this);
    // Set by the bound's timer, which also wakes the loop. It is checked after done(), so a
    // condition met in the same wake-up still counts as success.
    auto expired = std::make_shared<bool>(false);
    ClockTimer bound = Clock::instance().startTimer(requestBound(), [self, expired] {
        *expired = true;
        if (self)
            self->m_changes.notify();
    });
    // Not every change of state reaches us as an event of our window (a window becomes viewable
    // when the window manager maps its frame), so the state is also looked at now and then.
    QTimer recheck;
    recheck.setInterval(recheckInterval);
    QObject::connect(&recheck, &QTimer::timeout, this, [self] {
        if (self)
            self->m_changes.notify();
    });
    recheck.start();
    // self is checked again after each resume, because the manager may have been destroyed while
    // this coroutine was suspended.
    while (self && self->m_widget) {
        if (done())
            co_return true;
        if (*expired)
            co_return false;
        co_await self->m_changes.next();
    }
    co_return false;
}

// --- visibility and focus ------------------------------------------------------------------

QCoro::Task<bool> X11WindowManager::show()
{
    if (!m_widget)
        co_return false;
    // Mapping an iconic window also returns from the minimised state, which the wait below
    // requires.
    if (isMinimized()) {
        // A client brings its iconic window back by mapping it (ICCCM).
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    // Before Qt maps a hidden window, writeNetWmStates with an empty list writes the remembered
    // always-on-top and skip-taskbar wishes into _NET_WM_STATE, where the window manager reads
    // them when it takes the window.
    if (!m_widget->isVisible()) {
        writeNetWmStates(true, {});
        m_widget->show();
    }
    // Done once the window is viewable and WM_STATE is no longer iconic; otherwise false at the
    // bound.
    QCoro::Task<bool> request = waitFor([this] { return isVisible() && !isMinimized(); });
    co_return co_await std::move(request);
}

QCoro::Task<bool> X11WindowManager::hide()
{
    if (!m_widget)
        co_return false;
    m_widget->hide();
    // Done once the window manager has let the window go (ICCCM: WM_STATE withdrawn); a window
    // mapped again before that may stay unmapped.
    QCoro::Task<bool> request = waitFor(
        [this] { return x11::mapState(m_connection, m_window) == XCB_MAP_STATE_UNMAPPED && !isManaged(); });
    co_return co_await std::move(request);
}

QCoro::Task<bool> X11WindowManager::focus()
{
    if (!m_widget)
        co_return false;
    // Raised first, then _NET_ACTIVE_WINDOW is asked for with the user-action source, the current
    // time and no currently active window in word 2.
    m_widget->raise();
    x11::sendToWindowManager(m_connection, m_root, m_window, m_atoms.activeWindow,
                             {sourceUserAction, XCB_CURRENT_TIME, XCB_NONE, 0, 0});
    // Succeeds when the input focus is on any window of this client, a dialog or menu included,
    // not only on m_window.
    QCoro::Task<bool> request = waitFor([this] { return isFocused(); });
    co_return co_await std::move(request);
}

QCoro::Task<bool> X11WindowManager::blur()
{
    if (!m_widget)
        co_return false;
    // A window that is already unfocused counts as done at once, and nothing is sent.
    if (!isFocused())
        co_return true;
    // Give the focus to the window below ours, as a click on it would; with none, hand it to the
    // desktop (a window manager may then focus our window again).
    const xcb_window_t below = topmostOtherWindow();
    if (below != XCB_NONE) {
        // Asks to activate the window found, naming ours as the currently active one in word 2.
        x11::sendToWindowManager(m_connection, m_root, below, m_atoms.activeWindow,
                                 {sourceUserAction, XCB_CURRENT_TIME, m_window, 0, 0});
    } else {
        // PointerRoot serves as both the new focus and the revert-to value.
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                            XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    QCoro::Task<bool> request = waitFor([this] { return !isFocused(); });
    co_return co_await std::move(request);
}

// Walks the stacking list from its top and skips windows of this client, windows whose WM_STATE
// holds iconicState, and windows that are not viewable. Each candidate costs two round trips.
// Gives XCB_NONE when the list is missing or no window qualifies.
xcb_window_t X11WindowManager::topmostOtherWindow() const
{
    // _NET_CLIENT_LIST_STACKING lists the managed windows bottom to top.
    const std::vector<std::uint32_t> stacking = x11::property32(m_connection, m_root, m_atoms.clientListStacking);
    for (auto window = stacking.rbegin(); window != stacking.rend(); ++window) {
        if (!isOwnWindow(*window) && !contains(x11::property32(m_connection, *window, m_atoms.wmState), iconicState)
            && x11::mapState(m_connection, *window) == XCB_MAP_STATE_VIEWABLE)
            return *window;
    }
    return XCB_NONE;
}

bool X11WindowManager::isVisible() const
{
    // Viewable means that the window and all its ancestors are mapped, so a window whose frame is
    // unmapped counts as hidden.
    return x11::mapState(m_connection, m_window) == XCB_MAP_STATE_VIEWABLE;
}

bool X11WindowManager::isFocused() const
{
    return isOwnWindow(x11::inputFocus(m_connection));
}

bool X11WindowManager::isOwnWindow(xcb_window_t window) const
{
    // Neither value names a window: none, and the focus following the pointer.
    if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    // Every window this X client creates (the main window, dialogs, menus, tooltips) has an id
    // from the client's own range.
    return (window & ~m_idMask) == m_idBase;
}

// --- geometry ------------------------------------------------------------------------------

qreal X11WindowManager::scale() const
{
    // 1.0 while the widget has no QWindow.
    const QWindow *window = m_widget ? m_widget->windowHandle() : nullptr;
    return window ? window->devicePixelRatio() : 1.0;
}

QMargins X11WindowManager::frameExtents() const
{
    // _NET_FRAME_EXTENTS lists left, right, top, bottom, while QMargins takes left, top, right,
    // bottom, hence the reordering: (2, 2, 30, 2) gives a top margin of 30. An unmanaged window
    // counts as frameless even if the property is present.
    const std::vector<std::uint32_t> extents = x11::property32(m_connection, m_window, m_atoms.frameExtents);
    if (extents.size() < 4 || !isManaged())
        return {};
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

QSize X11WindowManager::minimumSizeHint() const
{
    // Items 5 and 6 hold the minimum width and height in native pixels. (0,0) comes back when the
    // property is shorter than 7 items or its minimum-size bit is clear.
    const std::vector<std::uint32_t> hints = x11::property32(m_connection, m_window, XCB_ATOM_WM_NORMAL_HINTS);
    if (hints.size() < 7 || !(hints[0] & normalHintsMinSize))
        return {0, 0};
    return QSize(int(hints[5]), int(hints[6]));
}

QSize X11WindowManager::size() const
{
    // The content size as the server reports it, in logical pixels; a window that is gone gives
    // 0x0.
    const x11::ClientRect client = x11::clientRect(m_connection, m_root, m_window);
    return toLogical(QSize(client.width, client.height), scale());
}

QPoint X11WindowManager::position() const
{
    // The frame's top-left corner: the content origin minus the left and top extents, then made
    // logical. Content at (104,130) with extents of 4 left and 30 top at scale 2 gives (50,50).
    const x11::ClientRect client = x11::clientRect(m_connection, m_root, m_window);
    const QMargins extents = frameExtents();
    return toLogical(QPoint(client.x - extents.left(), client.y - extents.top()), scale());
}

QRect X11WindowManager::bounds() const
{
    return QRect(position(), size());
}

QCoro::Task<bool> X11WindowManager::setSize(QSize requested)
{
    if (!m_widget)
        co_return false;
    // target is the size Qt can actually reach after clamping to the widget's minimum and maximum,
    // and the wait compares with it. A request of 100x100 with a minimum of 200x150 waits for
    // 200x150 rather than running into the bound.
    const QSize target = requested.expandedTo(m_widget->minimumSize()).boundedTo(m_widget->maximumSize());
    // Counted as our own, so settle reports no onWindowResized for it. ownResizeEnded balances the
    // count whether the wait succeeded or not.
    ownResizeStarted();
    m_widget->resize(requested);
    QCoro::Task<bool> request = waitFor([this, target] { return size() == target; });
    const bool done = co_await std::move(request);
    ownResizeEnded();
    co_return done;
}

QCoro::Task<bool> X11WindowManager::setMinimumSize(QSize minimum)
{
    if (!m_widget)
        co_return false;
    ownResizeStarted();
    m_widget->setMinimumSize(minimum);
    // The minimum Qt is expected to write into WM_NORMAL_HINTS, in native pixels: 300x200 at scale
    // 1.5 gives 450x300.
    const QSize native = (QSizeF(minimum) * scale()).toSize();
    // Waits both for the hint to appear and for the window to have grown to at least the new
    // minimum.
    QCoro::Task<bool> request = waitFor([this, minimum, native] {
        const QSize current = size();
        return minimumSizeHint() == native && current.width() >= minimum.width() && current.height() >= minimum.height();
    });
    const bool done = co_await std::move(request);
    ownResizeEnded();
    co_return done;
}

QCoro::Task<bool> X11WindowManager::setPosition(QPoint target)
{
    if (!m_widget)
        co_return false;
    // Keeps the widget's current size and moves only the frame.
    QCoro::Task<bool> request = moveFrameTo(target, m_widget->size());
    co_return co_await std::move(request);
}

QCoro::Task<bool> X11WindowManager::setBounds(QRect target)
{
    if (!m_widget)
        co_return false;
    QCoro::Task<bool> request = moveFrameTo(target.topLeft(), target.size());
    co_return co_await std::move(request);
}

QCoro::Task<bool> X11WindowManager::moveFrameTo(QPoint target, QSize requested)
{
    // The content goes where the frame's top-left corner lands at `target`: offset by the frame the
    // window manager draws around it now.
    const QSize size = requested.expandedTo(m_widget->minimumSize()).boundedTo(m_widget->maximumSize());
    // Recomputed at each call, because the frame extents and the scale can change while the move
    // is under way. A target of (100,100) with extents of 4 left and 30 top at scale 2 puts the
    // content at (102,115).
    const auto contentRect = [this, target, size] {
        const QMargins extents = frameExtents();
        const qreal ratio = scale();
        return QRect(target + QPoint(qRound(extents.left() / ratio), qRound(extents.top() / ratio)), size);
    };
    ownResizeStarted();
    m_widget->setGeometry(contentRect());
    QCoro::Task<bool> request = waitFor([this, target, size, contentRect] {
        if (position() == target && this->size() == size)
            return true;
        // A window manager that configured the window after our request (as it maps a window
        // brought back from the task bar) leaves Qt's idea of the geometry elsewhere, or a frame
        // that appeared since moves the content: ask again.
        if (m_widget && m_widget->geometry() != contentRect())
            m_widget->setGeometry(contentRect());
        return false;
    });
    const bool done = co_await std::move(request);
    ownResizeEnded();
    co_return done;
}

QCoro::Task<bool> X11WindowManager::center()
{
    if (!m_widget)
        co_return false;
    // The display under the pointer is preferred, else the primary one; its visible area is used,
    // or the whole display when that area is empty.
    const std::optional<Display> underPointer = m_displays->displayUnderPointer();
    const Display display = underPointer ? *underPointer : m_displays->primaryDisplay();
    const QRect area = display.visibleBounds.isEmpty() ? display.bounds : display.visibleBounds;
    const QMargins extents = frameExtents();
    const qreal ratio = scale();
    // The frame size is the content size plus the extents converted to logical pixels. In an area
    // of (0,0,1920,1040), an 800x600 frame lands at (560,220); integer division drops half pixels.
    const QSize frame = size() + QSize(qRound((extents.left() + extents.right()) / ratio),
                                       qRound((extents.top() + extents.bottom()) / ratio));
    QPoint target(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
    // A window larger than the display keeps its title bar on the display.
    target.setX(std::max(target.x(), area.x()));
    target.setY(std::max(target.y(), area.y()));
    QCoro::Task<bool> request = setPosition(target);
    co_return co_await std::move(request);
}

// --- decorations ---------------------------------------------------------------------------

QCoro::Task<bool> X11WindowManager::setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible)
{
    // Any style other than Normal gets only a border; the buttons flag matters only for Normal.
    Decorations decorations = Decorations::BorderOnly;
    if (style == TitleBarStyle::Normal)
        decorations = windowButtonsVisible ? Decorations::TitleWithButtons : Decorations::TitleWithoutButtons;
    QCoro::Task<bool> request = setDecorations(decorations);
    co_return co_await std::move(request);
}

QCoro::Task<bool> X11WindowManager::setAsFrameless()
{
    QCoro::Task<bool> request = setDecorations(Decorations::None);
    co_return co_await std::move(request);
}

QCoro::Task<bool> X11WindowManager::setDecorations(Decorations decorations)
{
    if (!m_widget)
        co_return false;
    // Both words start as motifAll, which TitleWithButtons keeps unchanged.
    std::uint32_t functions = motifAll;
    std::uint32_t decor = motifAll;
    switch (decorations) {
    case Decorations::TitleWithButtons:
        break;
    case Decorations::TitleWithoutButtons:
        // Without the minimise, maximise and close functions the window manager draws no buttons
        // for them; moving and resizing stay.
        functions = motifFunctionResize | motifFunctionMove;
        decor = motifDecorBorder | motifDecorResizeHandle | motifDecorTitle;
        break;
    case Decorations::BorderOnly:
        decor = motifDecorBorder;
        break;
    case Decorations::None:
        // None clears every decoration but keeps motifAll functions, so the window can still be
        // moved and resized by the window manager's own means.
        decor = 0;
        break;
    }
    // The property's type is the _MOTIF_WM_HINTS atom itself, and the flags word marks both the
    // functions and the decorations words as set.
    x11::setProperty32(m_connection, m_window, m_atoms.motifHints, m_atoms.motifHints,
                       {motifFunctionsFlag | motifDecorationsFlag, functions, decor, 0, 0});
    if (!isManaged())
        co_return true; // read by the window manager when it takes the window
    // Judged by the frame extents the window manager publishes: none at all for None, equal top
    // and bottom for a border, a top taller than the bottom for a title bar. Extents of 1 on every
    // side satisfy BorderOnly.
    QCoro::Task<bool> request = waitFor([this, decorations] {
        const QMargins extents = frameExtents();
        switch (decorations) {
        case Decorations::None:
            return extents.isNull();
        case Decorations::BorderOnly:
            return extents.top() == extents.bottom();
        default:
            return extents.top() > extents.bottom();
        }
    });
    co_return co_await std::move(request);
}

// --- window manager states -----------------------------------------------------------------

bool X11WindowManager::isManaged() const
{
    // A first WM_STATE item of 0 is the withdrawn state; a missing property or a withdrawn state
    // both mean that no window manager holds the window.
    const std::vector<std::uint32_t> state = x11::property32(m_connection, m_window, m_atoms.wmState);
    return !state.empty() && state[0] != 0;
}

bool X11WindowManager::hasNetWmState(xcb_atom_t state) const
{
    return contains(x11::property32(m_connection, m_window, m_atoms.netWmState), state);
}

// Edits _NET_WM_STATE directly: each wanted atom is added if absent or removed if present, and all
// other atoms stay. With an empty list, the remembered above and skip-taskbar wishes are added and
// add is forced to true, so nothing is removed in that case.
void X11WindowManager::writeNetWmStates(bool add, const std::vector<xcb_atom_t> &states)
{
    // On a window the window manager does not manage (yet), the property itself is the request.
    std::vector<std::uint32_t> current = x11::property32(m_connection, m_window, m_atoms.netWmState);
    std::vector<xcb_atom_t> wanted = states;
    if (states.empty()) {
        // Before a map: what this manager was asked for.
        if (m_alwaysOnTop)
            wanted.push_back(m_atoms.above);
        if (m_skipTaskbar)
            wanted.push_back(m_atoms.skipTaskbar);
        add = true;
    }
    for (xcb_atom_t state : wanted) {
        const bool present = contains(current, state);
        if (add && !present)
            current.push_back(state);
        else if (!add && present)
            std::erase(current, state);
    }
    // An empty result deletes the property, because setProperty32 does so for an empty list.
    x11::setProperty32(m_connection, m_window, m_atoms.netWmState, XCB_ATOM_ATOM, current);
}

QCoro::Task<bool> X11WindowManager::changeNetWmState(bool add, xcb_atom_t first, xcb_atom_t second)
{
    if (!m_widget)
        co_return false;
    // The window manager is not holding the window yet: writing the property is the whole request,
    // and it counts as done at once.
    if (!isManaged()) {
        std::vector<xcb_atom_t> states{first};
        if (second != XCB_ATOM_NONE)
            states.push_back(second);
        writeNetWmStates(add, states);
        co_return true;
    }
    // One message carries the action, one or two atoms and the application source, so both
    // maximise atoms change together.
    x11::sendToWindowManager(m_connection, m_root, m_window, m_atoms.netWmState,
                             {add ? netWmStateAdd : netWmStateRemove, first, second, sourceApplication, 0});
    QCoro::Task<bool> request = waitFor([this, add, first, second] {
        // When second is XCB_ATOM_NONE, only the first atom is checked.
        return hasNetWmState(first) == add && (second == XCB_ATOM_NONE || hasNetWmState(second) == add);
    });
    co_return co_await std::move(request);
}

// Runs queued after each map of our window. It compares the property with m_alwaysOnTop and
// m_skipTaskbar and sends a change for each one that differs, without waiting for the result.
void X11WindowManager::reassertStates()
{
    if (!m_widget || !isManaged())
        return;
    const std::vector<std::uint32_t> current = x11::property32(m_connection, m_window, m_atoms.netWmState);
    const auto ensure = [&](xcb_atom_t state, bool wanted) {
        if (contains(current, state) != wanted)
            x11::sendToWindowManager(m_connection, m_root, m_window, m_atoms.netWmState,
                                     {wanted ? netWmStateAdd : netWmStateRemove, state, 0, sourceApplication, 0});
    };
    ensure(m_atoms.above, m_alwaysOnTop);
    ensure(m_atoms.skipTaskbar, m_skipTaskbar);
}

QCoro::Task<bool> X11WindowManager::setAlwaysOnTop(bool alwaysOnTop)
{
    // Remembered before the request, so writeNetWmStates and reassertStates use the new wish even
    // when this request times out.
    m_alwaysOnTop = alwaysOnTop;
    QCoro::Task<bool> request = changeNetWmState(alwaysOnTop, m_atoms.above);
    co_return co_await std::move(request);
}

bool X11WindowManager::isAlwaysOnTop() const
{
    return hasNetWmState(m_atoms.above);
}

QCoro::Task<bool> X11WindowManager::setSkipTaskbar(bool skip)
{
    m_skipTaskbar = skip;
    QCoro::Task<bool> request = changeNetWmState(skip, m_atoms.skipTaskbar);
    co_return co_await std::move(request);
}

bool X11WindowManager::isSkipTaskbar() const
{
    return hasNetWmState(m_atoms.skipTaskbar);
}

bool X11WindowManager::isFullScreen() const
{
    return hasNetWmState(m_atoms.fullScreen);
}

QCoro::Task<bool> X11WindowManager::setFullScreen(bool fullScreen)
{
    QCoro::Task<bool> request = changeNetWmState(fullScreen, m_atoms.fullScreen);
    co_return co_await std::move(request);
}

bool X11WindowManager::isMaximized() const
{
    const std::vector<std::uint32_t> states = x11::property32(m_connection, m_window, m_atoms.netWmState);
    // Counts as maximised only when both the vertical and the horizontal atoms are present.
    return contains(states, m_atoms.maximizedVert) && contains(states, m_atoms.maximizedHorz);
}

QCoro::Task<bool> X11WindowManager::unmaximize()
{
    QCoro::Task<bool> request = changeNetWmState(false, m_atoms.maximizedVert, m_atoms.maximizedHorz);
    co_return co_await std::move(request);
}

bool X11WindowManager::isMinimized() const
{
    const std::vector<std::uint32_t> state = x11::property32(m_connection, m_window, m_atoms.wmState);
    return !state.empty() && state[0] == iconicState;
}

QCoro::Task<bool> X11WindowManager::restore()
{
    if (!m_widget)
        co_return false;
    // Mapping is how a client takes its iconic window back; a window that is not minimised returns
    // true at once from the wait.
    if (isMinimized()) {
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    QCoro::Task<bool> request = waitFor([this] { return !isMinimized(); });
    co_return co_await std::move(request);
}

QCoro::Task<bool> X11WindowManager::setBackgroundColor(QColor color)
{
    if (!m_widget)
        co_return false;
    // Painted beneath the content rather than put in the window's palette, which every page
    // inherits: a transparent colour there would leave each page that fills its background with
    // the theme's window colour see-through, black on a desktop without a compositor.
    m_backgroundColor = color;
    // Schedules a repaint, so that eventFilter fills the new colour.
    m_widget->update();
    co_return true;
}

bool X11WindowManager::startDragging()
{
    QWindow *window = m_widget ? m_widget->windowHandle() : nullptr;
    // Hands an interactive move to the window manager; false without a QWindow or when the
    // platform refuses the move.
    return window && window->startSystemMove();
}

// --- events --------------------------------------------------------------------------------

bool X11WindowManager::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Only xcb events are handled. Every path returns false, so Qt still processes each event
    // itself.
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The high bit marks events sent by another client through SendEvent; masking it treats those
    // events like the server's own.
    switch (event->response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY:
        // Each configure of our window restarts the wait for settle and wakes any pending waitFor.
        if (reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window == m_window) {
            configureSeen();
            m_changes.notify();
        }
        break;
    case XCB_PROPERTY_NOTIFY: {
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (property->window != m_window)
            break;
        if (property->atom == m_atoms.wmState || property->atom == m_atoms.netWmState) {
            // Read now rather than later: a later read could miss a minimise that the next
            // event already undid.
            checkStates();
        } else if (property->atom == m_atoms.frameExtents) {
            // A change of the frame moves the content, which changes the position that position()
            // reports.
            configureSeen();
        }
        m_changes.notify();
        break;
    }
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t *>(event)->window == m_window) {
            // Queued, so the reassertion runs after this filter returns rather than inside native
            // event dispatch.
            QMetaObject::invokeMethod(this, &X11WindowManager::reassertStates, Qt::QueuedConnection);
            m_changes.notify();
        }
        break;
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window == m_window)
            m_changes.notify();
        break;
    case XCB_EXPOSE:
        if (reinterpret_cast<const xcb_expose_event_t *>(event)->window == m_window)
            m_changes.notify();
        break;
    case XCB_FOCUS_IN: {
        const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(event);
        // Focus that arrives only because the pointer is in the window, under PointerRoot focus,
        // is not counted as focus.
        if (isOwnWindow(focus->event) && focus->detail != XCB_NOTIFY_DETAIL_POINTER) {
            m_focused = true;
            m_changes.notify();
        }
        break;
    }
    case XCB_FOCUS_OUT: {
        const auto *focus = reinterpret_cast<const xcb_focus_out_event_t *>(event);
        // A grab (an open menu) takes the keyboard, not the focus; focus moving into a child
        // window stays ours.
        if (!isOwnWindow(focus->event) || focus->mode == XCB_NOTIFY_MODE_GRAB
            || focus->mode == XCB_NOTIFY_MODE_UNGRAB || focus->detail == XCB_NOTIFY_DETAIL_INFERIOR
            || focus->detail == XCB_NOTIFY_DETAIL_POINTER)
            break;
        // The loss of focus is only confirmed after blurCheckDelay by asking the server, so focus
        // that moved to another window of this client, or came back meanwhile, posts no blur.
        m_focusCheck = Clock::instance().startTimer(blurCheckDelay, [this] { checkFocusLeft(); });
        m_changes.notify();
        break;
    }
    default:
        break;
    }
    return false;
}

bool X11WindowManager::eventFilter(QObject *watched, QEvent *event)
{
    // Only a colour with some alpha is painted. Source mode writes the colour together with its
    // alpha instead of blending it over the cleared pixels.
    if (watched == m_widget && event->type() == QEvent::Paint && m_backgroundColor.alpha() > 0) {
        // Before the window's own painting; a translucent window starts each paint cleared.
        QPainter painter(m_widget);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(static_cast<QPaintEvent *>(event)->rect(), m_backgroundColor);
    }
    // With m_preventClose set, the close is refused, and listeners learn of it through a queued
    // onWindowClose instead.
    if (watched == m_widget && event->type() == QEvent::Close && m_preventClose) {
        event->ignore();
        post(&WindowListener::onWindowClose);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void X11WindowManager::configureSeen()
{
    // The geometry is judged settleDelay after the latest configure or frame change.
    m_settleTimer = Clock::instance().startTimer(settleDelay, [this] { settle(); });
}

// Compares the geometry with the last settled one. A move is always posted, while a resize is
// posted only when none of our own resizes is running; both values are stored, so the next settle
// compares with this one.
void X11WindowManager::settle()
{
    if (!m_widget)
        return;
    const QSize currentSize = size();
    const QPoint currentPosition = position();
    const bool resized = currentSize != m_settledSize && m_ownResizes == 0;
    const bool moved = currentPosition != m_settledPosition;
    m_settledSize = currentSize;
    m_settledPosition = currentPosition;
    if (resized)
        post(&WindowListener::onWindowResized);
    if (moved)
        post(&WindowListener::onWindowMoved);
}

// The size our own request reached becomes the settled size, so a later settle does not report it
// as a resize by the user.
void X11WindowManager::ownResizeEnded()
{
    --m_ownResizes;
    if (m_widget)
        m_settledSize = size();
}

void X11WindowManager::checkFocusLeft()
{
    // The focus is ours again, or the widget is gone: nothing is posted, and m_focused becomes
    // true when the focus is really ours.
    if (!m_widget || isFocused()) {
        m_focused = m_focused || (m_widget && isFocused());
        return;
    }
    // Blur is posted only on a change from focused to unfocused, so repeated focus-outs give a
    // single onWindowBlur.
    if (m_focused) {
        m_focused = false;
        post(&WindowListener::onWindowBlur);
    }
}

void X11WindowManager::checkStates()
{
    if (!m_widget)
        return;
    const bool minimized = isMinimized();
    const bool maximized = isMaximized();
    // Posts only on entering the minimised or maximised state. Leaving one posts nothing, but the
    // state is still remembered so that the next entry is seen.
    if (minimized && !m_wasMinimized)
        post(&WindowListener::onWindowMinimize);
    if (maximized && !m_wasMaximized)
        post(&WindowListener::onWindowMaximize);
    m_wasMinimized = minimized;
    m_wasMaximized = maximized;
}

void X11WindowManager::post(void (WindowListener::*event)())
{
    // Queued on this object, so listeners run after the current call or native event returns,
    // never inside the native filter or a state check.
    QMetaObject::invokeMethod(this, [this, event] { notifyListeners(event); }, Qt::QueuedConnection);
}

// --- factory -------------------------------------------------------------------------------

std::shared_ptr<WindowManager> createWindowManager(QWidget *window)
{
    // Throws when the application is not running on Qt's X11 platform, where there is no xcb
    // connection to talk to.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        throw std::runtime_error("the window manager needs an X11 display");
    return std::make_shared<X11WindowManager>(window, x11->connection(), createDisplays());
}

} // namespace kelvo
