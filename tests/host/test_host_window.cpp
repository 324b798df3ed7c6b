// The host program under a real X server: its window is a 32-bit (translucent) top-level
// window, and the process ends with status 0 when the window manager asks it to close.
#include <QApplication>
#include <QProcess>
#include <QTest>

#include "x11_display.h"

#include <xcb/xcb.h>

namespace {

// only_if_exists is 0, so the server creates the atom if it does not exist yet. A failed request
// yields XCB_ATOM_NONE. xcb allocates the reply with malloc, hence free(), which also accepts
// nullptr.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// Reads up to 256 32-bit units (1024 bytes) of WM_NAME, of any type, and decodes them as UTF-8. It
// gives an empty name when there is no reply or no such property.
QString windowName(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256), nullptr);
    QString name;
    if (reply) {
        name = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                 xcb_get_property_value_length(reply));
        free(reply);
    }
    return name;
}

// Depth-first search: each child's whole subtree is searched before its next sibling, and the
// first window in that order whose name matches is returned. XCB_WINDOW_NONE means no match or a
// failed tree query.
xcb_window_t findWindow(xcb_connection_t *connection, xcb_window_t parent, const QString &name)
{
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr);
    if (!tree)
        return XCB_WINDOW_NONE;
    xcb_window_t found = XCB_WINDOW_NONE;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    // The loop ends as soon as a match is found, whether from a child itself or from its subtree.
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        if (windowName(connection, children[i]) == name)
            found = children[i];
        else
            found = findWindow(connection, children[i], name);
    }
    free(tree);
    return found;
}

// Viewable means mapped with every ancestor mapped too. A missing reply counts as not viewable.
bool isViewable(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    return viewable;
}

// Builds the standard WM_PROTOCOLS/WM_DELETE_WINDOW client message that a window manager sends.
// With an empty event mask and no propagation, X delivers it to the client that created the
// window.
void sendDeleteWindow(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the receiver read the data as data32 words, where the atom and the timestamp
    // are stored.
    event.format = 32;
    event.window = window;
    event.type = internAtom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = internAtom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    // Flushes so the message leaves xcb's output buffer now, not at some later request.
    xcb_flush(connection);
}

} // namespace

class TestHostWindow : public QObject
{
    Q_OBJECT
private slots:
    void opensTranslucentWindowAndExitsCleanlyOnClose()
    {
        QProcess host;
        // The host's output goes straight to the test log instead of being kept in the QProcess
        // buffers.
        host.setProcessChannelMode(QProcess::ForwardedChannels);
        host.start(qEnvironmentVariable("KELVO_BINARY_DIR") + QStringLiteral("/src/host/kelvo"));
        QVERIFY(host.waitForStarted());

        // Connects to the display named by DISPLAY; the first screen's root is where the search
        // starts.
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(connection));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

        xcb_window_t window = XCB_WINDOW_NONE;
        // Searches the whole tree again until a window named "Kelvo" appears, for up to 10 s. The
        // assignment inside the check keeps the id that was found.
        QTRY_VERIFY_WITH_TIMEOUT((window = findWindow(connection, root, QStringLiteral("Kelvo"))), 10000);

        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        QVERIFY(geometry);
        // Depth 32 means a visual with an alpha channel, as a translucent window needs. 800×600 is
        // the size the window must open with.
        QCOMPARE(int(geometry->depth), 32);
        QCOMPARE(int(geometry->width), 800);
        QCOMPARE(int(geometry->height), 600);
        free(geometry);

        // Ask politely, as a window manager's close button does, once the window is mapped.
        // The message is sent again should it arrive before the window is ready for it.
        QTRY_VERIFY_WITH_TIMEOUT(isViewable(connection, window), 10000);
        // Up to 5 messages, waiting up to 2 s after each. It stops as soon as the host has exited.
        for (int attempt = 0; attempt < 5 && host.state() != QProcess::NotRunning; ++attempt) {
            sendDeleteWindow(connection, window);
            host.waitForFinished(2000);
        }
        // Disconnects before the checks so that a failing check does not leave the connection
        // open.
        xcb_disconnect(connection);

        QCOMPARE(host.state(), QProcess::NotRunning);
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 0);
    }
};

KELVO_X11_TEST_MAIN(TestHostWindow)
#include "test_host_window.moc"
