#include "platform/window/compositing.h"

#include "platform/window/linux/x11_properties.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>

namespace kelvo {

namespace {

struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};

// The number of the X screen that `window` is on: the place of its root among the server's
// roots; the first screen while the window has no native window yet.
int screenNumber(xcb_connection_t *connection, const QWidget *window)
{
    const auto native = xcb_window_t(window ? window->internalWinId() : 0);
    if (native == XCB_NONE)
        return 0;
    const std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, native), nullptr));
    if (!geometry)
        return 0;
    int number = 0;
    for (xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection)); roots.rem;
         xcb_screen_next(&roots), ++number) {
        if (roots.data->root == geometry->root)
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
    if (selection == XCB_ATOM_NONE)
        return true;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeReply> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return !owner || owner->owner != XCB_NONE;
}

} // namespace kelvo
