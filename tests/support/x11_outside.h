#pragma once

// The world outside the application in an x11 test: an X client of its own on the test's
// display, which reads what the X server holds and maps a window of "another application".

#include "platform/window/linux/x11_properties.h"

#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace kelvo::test {

class X11Outside
{
public:
    X11Outside()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~X11Outside()
    {
        if (m_other != XCB_NONE)
            xcb_destroy_window(m_connection, m_other);
        xcb_disconnect(m_connection);
    }

    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t otherWindow() const { return m_other; }

    QStringList atomNames(xcb_window_t window, const char *property) const
    {
        QStringList names;
        for (std::uint32_t atom : x11::property32(m_connection, window, x11::internAtom(m_connection, property))) {
            xcb_get_atom_name_reply_t *reply =
                xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr);
            if (reply) {
                names << QString::fromLatin1(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
                free(reply);
            }
        }
        return names;
    }

    std::vector<std::uint32_t> cardinals(xcb_window_t window, const char *property) const
    {
        return x11::property32(m_connection, window, x11::internAtom(m_connection, property));
    }

    // The whole window, frame included, as the X server has it.
    QRect frameRect(xcb_window_t window) const
    {
        const x11::ClientRect client = x11::clientRect(m_connection, m_root, window);
        std::vector<std::uint32_t> extents = cardinals(window, "_NET_FRAME_EXTENTS");
        extents.resize(4, 0);
        return QRect(client.x - int(extents[0]), client.y - int(extents[2]), client.width, client.height);
    }

    QSize clientSize(xcb_window_t window) const
    {
        const x11::ClientRect client = x11::clientRect(m_connection, m_root, window);
        return QSize(client.width, client.height);
    }

    bool viewable(xcb_window_t window) const
    {
        return x11::mapState(m_connection, window) == XCB_MAP_STATE_VIEWABLE;
    }

    xcb_window_t focus() const { return x11::inputFocus(m_connection); }

    // Maps a window of another application and gives it the focus through the window manager.
    void focusOtherWindow()
    {
        if (m_other == XCB_NONE) {
            m_other = xcb_generate_id(m_connection);
            const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_other, m_root, 700, 400, 300, 200, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(m_connection, m_other);
            xcb_flush(m_connection);
            QTRY_VERIFY_WITH_TIMEOUT(viewable(m_other), 10000);
        }
        QVERIFY(run({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QString::number(m_other)}));
    }

    // Passes for a compositing manager of the first screen, as far as clients can tell: owns the
    // selection _NET_WM_CM_S0 (and draws nothing) until this connection closes.
    void claimCompositorSelection()
    {
        const xcb_window_t owner = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, owner, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(m_connection, owner, x11::internAtom(m_connection, "_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

    static bool run(const QStringList &command)
    {
        QProcess process;
        process.start(command.first(), command.mid(1));
        return process.waitForFinished(10000) && process.exitCode() == 0;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_other = XCB_NONE;
};

} // namespace kelvo::test
