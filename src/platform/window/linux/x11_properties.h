#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kelvo::x11 {

// Small synchronous requests to the X server, on a connection that the caller owns.

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name);

// A property of 32-bit items (CARDINAL, ATOM, WINDOW): its items, or none when it is missing or
// of another format.
std::vector<std::uint32_t> property32(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property);

void setProperty32(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                   const std::vector<std::uint32_t> &items);

// A client message to the root window, as EWMH and ICCCM ask clients to send requests to the
// window manager.
void sendToWindowManager(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                         std::array<std::uint32_t, 5> data);

// The window's map state (XCB_MAP_STATE_UNMAPPED, _UNVIEWABLE or _VIEWABLE); unmapped when the
// window is gone.
std::uint8_t mapState(xcb_connection_t *connection, xcb_window_t window);

// The window with the keyboard focus (XCB_NONE, or XCB_INPUT_FOCUS_POINTER_ROOT).
xcb_window_t inputFocus(xcb_connection_t *connection);

// The owner of a selection, XCB_NONE when nobody owns it (or the server did not answer).
xcb_window_t selectionOwner(xcb_connection_t *connection, xcb_atom_t selection);

// The root window of the screen that `window` is on; XCB_NONE when the window is gone.
xcb_window_t rootOf(xcb_connection_t *connection, xcb_window_t window);

// The window's content rectangle in root coordinates (device pixels); empty when the window is
// gone.
struct ClientRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool valid = false;
};
ClientRect clientRect(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window);

} // namespace kelvo::x11
