#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

#include <xcb/xcb.h>

#include <optional>
#include <sys/types.h>

namespace kelvo::bench {

// Watches an X server from outside, as a person looking at the screen would: a program's window
// counts as painted once the server holds non-uniform content for it (its text, its buttons),
// not when the program says so. One observer serves every program a benchmark compares.
class WindowObserver
{
public:
    WindowObserver();
    ~WindowObserver();
    WindowObserver(const WindowObserver &) = delete;
    WindowObserver &operator=(const WindowObserver &) = delete;

    bool valid() const { return m_connection != nullptr; }
    xcb_connection_t *connection() const { return m_connection; }

    // The viewable top-level window of process `pid` (by its _NET_WM_PID), if it has one.
    std::optional<xcb_window_t> windowOf(pid_t pid);
    // True when the window's content, as the server holds it, is not one colour.
    bool painted(xcb_window_t window);
    // The window's content as the server holds it (a null image when it cannot be read).
    QImage grab(xcb_window_t window);
    // Where the window is on the screen, and its size.
    std::optional<std::pair<QPoint, QSize>> geometry(xcb_window_t window);

    // A click of the first button at a point of the screen, through XTest.
    void click(QPoint screenPoint);

private:
    bool windowOfIn(xcb_window_t parent, pid_t pid, int depth, xcb_window_t *found);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = 0;
};

} // namespace kelvo::bench
