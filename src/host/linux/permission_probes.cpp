#include "host/permissions_channel.h"

#include <QGuiApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPixmap>
#include <QScreen>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace kelvo {

namespace {

// The XTest extension is there and takes a synthetic event: a pointer motion by nothing, which
// the server refuses like any synthetic input where a security policy forbids it, and which
// changes nothing where it is accepted.
bool syntheticInputAccepted()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_test_id);
    if (!extension || !extension->present)
        return false;
    xcb_test_get_version_reply_t *version =
        xcb_test_get_version_reply(connection, xcb_test_get_version(connection, 2, 2), nullptr);
    if (!version)
        return false;
    std::free(version);
    constexpr std::uint8_t relative = 1;
    const xcb_void_cookie_t cookie =
        xcb_test_fake_input_checked(connection, XCB_MOTION_NOTIFY, relative, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_generic_error_t *error = xcb_request_check(connection, cookie);
    const bool accepted = !error;
    std::free(error);
    return accepted;
}

// Qt's list of audio inputs follows the sound server: empty when no server answers.
bool captureSourceListed()
{
    return !QMediaDevices::audioInputs().isEmpty();
}

bool screenCaptured()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QPixmap capture = screen->grabWindow(0);
    const QSize expected = (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
    return !capture.isNull() && capture.size() == expected;
}

} // namespace

PermissionProbes linuxPermissionProbes()
{
    return PermissionProbes{syntheticInputAccepted, captureSourceListed, screenCaptured};
}

} // namespace kelvo
