#include "platform/window/compositing.h"

#include "platform/window/linux/x11_properties.h"

#include <QGuiApplication>
#include <QWidget>

#include <string>

namespace kelvo {

namespace {

// The number of the X screen that `window` is on: the place of its root among the server's
// roots; the first screen while the window has no native window yet.
int screenNumber(xcb_connection_t *connection, const QWidget *window)
{
    const auto native = xcb_window_t(window ? window->internalWinId() : 0);
    const xcb_window_t root = native == XCB_NONE ? xcb_window_t(XCB_NONE) : x11::rootOf(connection, native);
    if (root == XCB_NONE)
        return 0;
    int number = 0;
    for (xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection)); roots.rem;
         xcb_screen_next(&roots), ++number) {
        if (roots.data->root == root)
            return number;
    }
    return 0;
}

} // namespace

bool isCompositing(const QWidget *window)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    // A compositing manager owns the selection _NET_WM_CM_S<screen> for as long as it runs.
    const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber(connection, window));
    const xcb_atom_t selection = x11::internAtom(connection, name.c_str());
    return selection == XCB_ATOM_NONE || x11::selectionOwner(connection, selection) != XCB_NONE;
}

} // namespace kelvo
