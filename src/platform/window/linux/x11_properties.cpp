/*
 * Wraps single XCB requests as blocking calls: each sends its request, waits for the reply at
 * once, and hands the reply to ReplyPtr, which frees it on every path. A missing reply, as when
 * the window is gone or the server reports an error, turns into a neutral value: XCB_NONE,
 * XCB_ATOM_NONE, an empty vector, an unmapped state or an invalid ClientRect. The calls that write
 * flush the connection, so the server receives the request before the caller goes on to wait for
 * its effect.
 */
#include "platform/window/linux/x11_properties.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kelvo::x11 {

namespace {

// XCB allocates its replies with malloc and leaves them to the caller to free, so unique_ptr gets
// this deleter instead of delete.
struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template<class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

} // namespace

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    // only_if_exists is 0, so the server creates the atom when the name is new. With a null error
    // pointer an X error shows up as a null reply, and XCB_ATOM_NONE then comes back.
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<std::uint32_t> property32(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property)
{
    // Reads from offset 0, of any type, at most 1024 units of four bytes each, so a longer
    // property comes back cut at that length.
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ANY, 0, 1024), nullptr));
    // Items of 8 or 16 bits, and a missing property (format 0), both give an empty list.
    if (!reply || reply->format != 32)
        return {};
    // The value length is counted in bytes, so dividing by 4 gives the items: a 16-byte value
    // gives 4 items.
    const auto *items = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(items, items + xcb_get_property_value_length(reply.get()) / 4);
}

void setProperty32(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                   const std::vector<std::uint32_t> &items)
{
    // An empty list deletes the property rather than writing zero items, so a later property32 on
    // it finds nothing, as it would on a property never set.
    if (items.empty())
        xcb_delete_property(connection, window, property);
    else
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 32, std::uint32_t(items.size()),
                            items.data());
    xcb_flush(connection);
}

void sendToWindowManager(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                         std::array<std::uint32_t, 5> data)
{
    // Zero-initialised, so the sequence number and every field not set below are zero.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    // Copies all five 32-bit data words; the format of 32 set above tells the receiver to read
    // them as such.
    std::memcpy(event.data.data32, data.data(), sizeof(event.data.data32));
    // propagate is 0 and the mask is SubstructureNotify and SubstructureRedirect, so the event
    // reaches the clients that select these on the root, which is where a window manager listens.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

std::uint8_t mapState(xcb_connection_t *connection, xcb_window_t window)
{
    const ReplyPtr<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    return reply ? reply->map_state : std::uint8_t(XCB_MAP_STATE_UNMAPPED);
}

xcb_window_t inputFocus(xcb_connection_t *connection)
{
    const ReplyPtr<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return reply ? reply->focus : xcb_window_t(XCB_NONE);
}

xcb_window_t selectionOwner(xcb_connection_t *connection, xcb_atom_t selection)
{
    const ReplyPtr<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_NONE);
}

xcb_window_t rootOf(xcb_connection_t *connection, xcb_window_t window)
{
    const ReplyPtr<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t(XCB_NONE);
}

ClientRect clientRect(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window)
{
    // Both requests are sent before either reply is awaited, so their answers come back in a
    // single round trip.
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(connection, window);
    const xcb_translate_coordinates_cookie_t originCookie = xcb_translate_coordinates(connection, window, root, 0, 0);
    const ReplyPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
    const ReplyPtr<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection, originCookie, nullptr));
    // Either reply missing gives the default ClientRect, which is all zero and has valid false.
    if (!geometry || !origin)
        return {};
    // Translating the point (0,0) of the window into root coordinates gives the content's top-left
    // corner; width and height come from the geometry and leave out the border.
    return ClientRect{origin->dst_x, origin->dst_y, geometry->width, geometry->height, true};
}

} // namespace kelvo::x11
