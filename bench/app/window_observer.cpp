/*
 * Connects to the X server named by the environment and answers questions about other programs'
 * windows by asking the server directly. windowOf walks the window tree from the root to find a
 * viewable window whose _NET_WM_PID matches. grab reads a window's pixels, painted checks whether
 * they differ, geometry gives the window's position relative to the root, and click sends fake
 * pointer input through XTest. The constructor sets the connection, root and pid atom once. If the
 * connection fails, m_connection stays null and valid() reports false, and the other methods
 * assume a live connection.
 */
#include "window_observer.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace kelvo::bench {

namespace {

// Owns one xcb reply, which xcb allocates with malloc, and releases it with free at scope exit. A
// null reply from a failed request is allowed because free(nullptr) does nothing, and operator
// bool tells the two cases apart.
template <typename Reply>
struct Freed
{
    Reply *reply;
    ~Freed() { std::free(reply); }
    Reply *operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

} // namespace

WindowObserver::WindowObserver()
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    // A failed xcb_connect still returns a connection object that must be disconnected; leaving
    // m_connection null is what valid() reports.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    // xcb_connect stored the default screen's number in screenNumber, so the iterator is stepped
    // that many times to reach that screen.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    // The root painted one colour, so that a window that shows nothing of its own yet (and so
    // the root beneath it) never looks painted.
    const uint32_t black = screens.data->black_pixel;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_BACK_PIXEL, &black);
    // A width and height of zero clear the root's full extent, so the new background shows at
    // once.
    xcb_clear_area(m_connection, 0, m_root, 0, 0, 0, 0);
    const char name[] = "_NET_WM_PID";
    Freed<xcb_intern_atom_reply_t> atom{
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr)};
    // Zero when interning fails; the property requests then find no pid, and windowOf matches no
    // window.
    m_pidAtom = atom ? atom->atom : 0;
    // The background change and the clear have no replies, so they wait in the output buffer until
    // flushed.
    xcb_flush(m_connection);
}

WindowObserver::~WindowObserver()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::optional<xcb_window_t> WindowObserver::windowOf(pid_t pid)
{
    xcb_window_t found = 0;
    if (windowOfIn(m_root, pid, 0, &found))
        return found;
    return std::nullopt;
}

// Depth-first search. Each viewable child is checked for a 32-bit pid before its own children are
// searched. Depth 0 is the root's children and recursion stops at depth 2, so three levels below
// the root are searched.
bool WindowObserver::windowOfIn(xcb_window_t parent, pid_t pid, int depth, xcb_window_t *found)
{
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr)};
    if (!tree)
        return false;
    const xcb_window_t *children = xcb_query_tree_children(tree.reply);
    const int count = xcb_query_tree_children_length(tree.reply);
    // query_tree lists children from bottom to top of the stacking order, so counting down finds
    // the topmost match.
    for (int i = count - 1; i >= 0; --i) { // topmost first
        Freed<xcb_get_window_attributes_reply_t> attributes{
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr)};
        // A window that is not viewable is skipped together with everything beneath it.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        Freed<xcb_get_property_reply_t> property{xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, children[i], m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr)};
        // Asks for one 32-bit item at offset 0. A value of any length other than 4 bytes, such as
        // a missing property or a different type, means no pid here.
        if (property && xcb_get_property_value_length(property.reply) == 4) {
            uint32_t owner = 0;
            std::memcpy(&owner, xcb_get_property_value(property.reply), 4);
            if (pid_t(owner) == pid) {
                *found = children[i];
                return true;
            }
        }
        // A window manager's frame holds the client below it.
        if (depth < 2 && windowOfIn(children[i], pid, depth + 1, found))
            return true;
    }
    return false;
}

QImage WindowObserver::grab(xcb_window_t window)
{
    Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr)};
    if (!geometry || geometry->width == 0 || geometry->height == 0)
        return {};
    // Z_PIXMAP with plane mask ~0u requests every plane of the whole window, packed per pixel.
    Freed<xcb_get_image_reply_t> image{xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0u),
        nullptr)};
    const int width = geometry->width;
    const int height = geometry->height;
    // Assumes 4 bytes per pixel and no row padding. A 100×50 window needs at least 20,000 bytes;
    // less data (another depth, or a failed request) gives a null image.
    if (!image || xcb_get_image_data_length(image.reply) < width * height * 4)
        return {};
    const QImage::Format format = geometry->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // The QImage wraps the reply's buffer, which Freed releases on return, so copy() gives the
    // result pixels of its own.
    return QImage(xcb_get_image_data(image.reply), width, height, width * 4, format).copy();
}

bool WindowObserver::painted(xcb_window_t window)
{
    const QImage image = grab(window);
    if (image.isNull())
        return false;
    // In RGB32 the top byte is not part of the colour, so it is ignored; with alpha, a change in
    // transparency alone also counts as painted.
    const uint32_t mask = image.format() == QImage::Format_RGB32 ? 0x00ffffffu : 0xffffffffu;
    const auto *pixels = reinterpret_cast<const uint32_t *>(image.constBits());
    const qsizetype count = qsizetype(image.width()) * image.height();
    // Every pixel is compared with the first, so a 1×1 window has nothing to differ and counts as
    // unpainted.
    const uint32_t first = pixels[0] & mask;
    for (qsizetype i = 1; i < count; ++i) {
        if ((pixels[i] & mask) != first)
            return true;
    }
    return false;
}

std::optional<std::pair<QPoint, QSize>> WindowObserver::geometry(xcb_window_t window)
{
    Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr)};
    // Translating the window's (0,0) into root coordinates gives its screen position even inside a
    // frame, whereas get_geometry's x and y are relative to the parent.
    Freed<xcb_translate_coordinates_reply_t> origin{
        xcb_translate_coordinates_reply(m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr)};
    if (!geometry || !origin)
        return std::nullopt;
    return std::make_pair(QPoint(origin->dst_x, origin->dst_y), QSize(geometry->width, geometry->height));
}

void WindowObserver::click(QPoint screenPoint)
{
    // The pointer is moved onto the point first; the press and release carry no position and act
    // wherever the pointer is. The coordinates are cut to 16 bits.
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(screenPoint.x()),
                        int16_t(screenPoint.y()), 0);
    xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // A request that has a reply flushes the three fake inputs and waits until the server has
    // handled them, so click returns only after that; the reply itself is unused.
    Freed<xcb_get_input_focus_reply_t> sync{xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)};
}

} // namespace kelvo::bench
