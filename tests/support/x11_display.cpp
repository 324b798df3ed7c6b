#include "x11_display.h"

#include "stop_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>

namespace kelvo::test {

namespace {

void dieWithParent(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void stopProcess(std::unique_ptr<QProcess> &process)
{
    if (process)
        kelvo::test::stopProcess(*process);
}

bool isManaged(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t wmState)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, wmState, XCB_ATOM_ANY, 0, 2), nullptr);
    const bool managed = reply && xcb_get_property_value_length(reply) > 0;
    free(reply);
    return managed;
}

// openbox announces itself before its start-up is over, and a window mapped in that time is never
// managed. Maps a probe window until the window manager takes it.
bool windowManagerTakesWindows(int timeoutMs)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const char name[] = "WM_STATE";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t wmState = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(atom);
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    bool managed = false;
    QElapsedTimer waited;
    waited.start();
    while (!managed && waited.elapsed() < timeoutMs) {
        xcb_map_window(connection, probe);
        xcb_flush(connection);
        QElapsedTimer attempt;
        attempt.start();
        while (!(managed = isManaged(connection, probe, wmState)) && attempt.elapsed() < 1000)
            QThread::msleep(20);
        if (!managed) {
            xcb_unmap_window(connection, probe);
            xcb_flush(connection);
        }
    }
    xcb_destroy_window(connection, probe);
    xcb_disconnect(connection);
    return managed;
}

} // namespace

X11TestDisplay::X11TestDisplay(QSize screen)
    : m_screen(screen)
{
}

X11TestDisplay::~X11TestDisplay()
{
    stopProcess(m_windowManager);
    stopProcess(m_server);
}

QString X11TestDisplay::runtimeDir() const
{
    return m_runtime ? m_runtime->path() : QString();
}

bool X11TestDisplay::start()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    if (!m_runtime->isValid()) {
        m_error = QStringLiteral("X11TestDisplay: no temporary folder for the runtime folder");
        return false;
    }
    QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // -displayfd makes the server pick a free display number and write it to our pipe once it
    // accepts connections, so the number is known and the server ready in one step.
    m_server = std::make_unique<QProcess>();
    dieWithParent(*m_server);
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    const QString screen = QStringLiteral("%1x%2x24").arg(m_screen.width()).arg(m_screen.height());
    m_server->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                             QStringLiteral("-screen"), QStringLiteral("0"), screen,
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server->waitForStarted(5000)) {
        m_error = QStringLiteral("X11TestDisplay: Xvfb did not start: ") + m_server->errorString();
        return false;
    }
    QByteArray number;
    QElapsedTimer waited;
    waited.start();
    while (!number.contains('\n') && waited.elapsed() < 30000) {
        if (!m_server->waitForReadyRead(200) && m_server->state() == QProcess::NotRunning)
            break;
        number += m_server->readAllStandardOutput();
    }
    number = number.trimmed();
    if (number.isEmpty()) {
        m_error = QStringLiteral("X11TestDisplay: Xvfb gave no display number: ")
            + QString::fromLocal8Bit(m_server->readAllStandardError());
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(number);
    qputenv("DISPLAY", m_display.toLatin1());
    qputenv("XDG_RUNTIME_DIR", m_runtime->path().toLocal8Bit());

    // The window manager: always-on-top, decorations and focus changes are observable only
    // under one. It has taken over once it owns the WM_S0 selection; wmctrl -m says so.
    m_windowManager = std::make_unique<QProcess>();
    dieWithParent(*m_windowManager);
    m_windowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    m_windowManager->start(QStringLiteral("openbox"), {});
    if (!m_windowManager->waitForStarted(5000)) {
        m_error = QStringLiteral("X11TestDisplay: openbox did not start: ") + m_windowManager->errorString();
        return false;
    }
    waited.restart();
    while (waited.elapsed() < 60000) {
        QProcess probe;
        probe.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        probe.waitForFinished(2000);
        if (probe.exitCode() == 0 && probe.readAllStandardOutput().contains("window id")) {
            if (windowManagerTakesWindows(15000))
                return true;
            m_error = QStringLiteral("X11TestDisplay: openbox does not manage windows");
            return false;
        }
        QThread::msleep(20);
    }
    m_error = QStringLiteral("X11TestDisplay: openbox did not take over the display ") + m_display;
    if (m_windowManager->state() == QProcess::NotRunning)
        m_error += QStringLiteral(" (openbox ended with status %1%2)")
                       .arg(m_windowManager->exitCode())
                       .arg(m_windowManager->exitStatus() == QProcess::CrashExit ? QStringLiteral(", crashed") : QString());
    return false;
}

} // namespace kelvo::test
