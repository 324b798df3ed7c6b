/*
 * Gives a test program its own X display: a private Xvfb server and, unless WindowManager::None is
 * chosen, openbox, with start() returning only once each is ready to use. start() makes a private
 * runtime folder, runs startServer (with one retry), exports DISPLAY and XDG_RUNTIME_DIR, then
 * runs startWindowManager (with one retry). startServer learns the display number from Xvfb's
 * -displayfd output. startWindowManager waits first for openbox's EWMH announcement and then for a
 * probe window to be managed. Both children get a parent-death signal, and the destructor stops
 * the window manager before the server.
 */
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
    // The modifier runs in the child before exec; PR_SET_PDEATHSIG has the kernel send SIGKILL to
    // the child when its parent dies, so a crashed test leaves no Xvfb or openbox running.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void stopProcess(std::unique_ptr<QProcess> &process)
{
    // Lets callers pass a process that was never created, such as the window manager under
    // WindowManager::None; a running process gets TERM, then KILL.
    if (process)
        kelvo::test::stopProcess(*process);
}

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    // A failed request gives a null reply, and XCB_ATOM_NONE is returned then.
    const xcb_atom_t result = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(atom);
    return result;
}

bool isManaged(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t wmState)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, wmState, XCB_ATOM_ANY, 0, 2), nullptr);
    // The window manager writes WM_STATE on a client window once it manages it; any non-empty
    // value counts as managed.
    const bool managed = reply && xcb_get_property_value_length(reply) > 0;
    free(reply);
    return managed;
}

// openbox announces itself before its start-up is over, and a window mapped in that time is never
// managed. Maps a probe window until the window manager takes it.
bool windowManagerTakesWindows(int timeoutMs)
{
    // A null display name makes xcb read DISPLAY, so this only works after start() has exported
    // it.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    // xcb_connect hands back a connection object even when it fails, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t wmState = atomNamed(connection, "WM_STATE");
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    bool managed = false;
    QElapsedTimer waited;
    waited.start();
    // Each round maps the probe and polls WM_STATE every 20 ms for up to a second. An unmanaged
    // probe is unmapped so that the next map is a fresh request; a 15000 ms timeout allows about
    // 15 rounds.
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

// A window manager that follows the EWMH announces itself in the root window's
// _NET_SUPPORTING_WM_CHECK. Asked on one connection, without starting a program per probe.
bool windowManagerAnnounced(int timeoutMs)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t check = atomNamed(connection, "_NET_SUPPORTING_WM_CHECK");
    bool announced = false;
    QElapsedTimer waited;
    waited.start();
    // Stops early if the connection breaks, for example when the server has ended.
    while (!announced && waited.elapsed() < timeoutMs && !xcb_connection_has_error(connection)) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        // The property holds a window id; a value shorter than one window means it is not set yet.
        announced = reply && xcb_get_property_value_length(reply) >= int(sizeof(xcb_window_t));
        free(reply);
        if (!announced)
            QThread::msleep(50);
    }
    xcb_disconnect(connection);
    return announced;
}

QString lastLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(nothing)");
    const QString text = QString::fromLocal8Bit(file.readAll()).trimmed();
    // Keeps only the last 4000 characters, so a long log does not flood the error text.
    return text.isEmpty() ? QStringLiteral("(nothing)") : text.right(4000);
}

} // namespace

X11TestDisplay::X11TestDisplay(QSize screen, WindowManager windowManager)
    : m_screen(screen)
    , m_windowManagerKind(windowManager)
{
}

X11TestDisplay::~X11TestDisplay()
{
    // The window manager is a client of the server, so it is stopped first.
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
    // Owner-only access, as the XDG base directory rules require of a runtime folder.
    QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // On a loaded machine either program may be slow to come up: each gets a second start
    // before the display counts as failed, with what the first printed shown.
    const auto startTwice = [this](bool (X11TestDisplay::*start)(QString *), std::unique_ptr<QProcess> &process,
                                   const char *name) {
        QString first;
        // The first failure's text is only warned about; the second attempt writes its failure
        // into m_error, which errorString() reports.
        if ((this->*start)(&first))
            return true;
        qWarning("%s; starting %s again", qPrintable(first), name);
        // Ends whatever the failed attempt left running before the start function creates a new
        // process.
        stopProcess(process);
        return (this->*start)(&m_error);
    };
    if (!startTwice(&X11TestDisplay::startServer, m_server, "Xvfb"))
        return false;
    // Exported before the window manager starts, because openbox and the xcb probes find the
    // server through DISPLAY.
    qputenv("DISPLAY", m_display.toLatin1());
    qputenv("XDG_RUNTIME_DIR", m_runtime->path().toLocal8Bit());
    // Under WindowManager::None the display counts as ready without openbox.
    return m_windowManagerKind == WindowManager::None
           || startTwice(&X11TestDisplay::startWindowManager, m_windowManager, "openbox");
}

bool X11TestDisplay::startServer(QString *error)
{
    // -displayfd makes the server pick a free display number and write it to our pipe once it
    // accepts connections, so the number is known and the server ready in one step.
    m_server = std::make_unique<QProcess>();
    dieWithParent(*m_server);
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    const QString screen = QStringLiteral("%1x%2x24").arg(m_screen.width()).arg(m_screen.height());
    // With -displayfd 1 the number arrives on standard output; -nolisten tcp leaves only the local
    // socket.
    m_server->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                             QStringLiteral("-screen"), QStringLiteral("0"), screen,
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server->waitForStarted(10000)) {
        *error = QStringLiteral("X11TestDisplay: Xvfb did not start: ") + m_server->errorString();
        return false;
    }
    QByteArray number;
    QElapsedTimer waited;
    waited.start();
    // Reads until a full line arrives or 30 s pass.
    while (!number.contains('\n') && waited.elapsed() < 30000) {
        // waitForReadyRead also returns false on a plain timeout, so the loop only gives up early
        // once Xvfb has ended.
        if (!m_server->waitForReadyRead(200) && m_server->state() == QProcess::NotRunning)
            break;
        number += m_server->readAllStandardOutput();
    }
    number = number.trimmed();
    // Standard error is kept on a separate channel, so it can be shown here without mixing into
    // the display number.
    if (number.isEmpty()) {
        *error = QStringLiteral("X11TestDisplay: Xvfb gave no display number within 30 s; it printed: ")
            + QString::fromLocal8Bit(m_server->readAllStandardError()).trimmed();
        return false;
    }
    // For example, output "1\n" is trimmed to "1" and gives ":1".
    m_display = QStringLiteral(":") + QString::fromLatin1(number);
    return true;
}

bool X11TestDisplay::startWindowManager(QString *error)
{
    // The window manager: always-on-top, decorations and focus changes are observable only
    // under one. Its output goes to a file of the runtime folder, shown when it fails.
    const QString log = m_runtime->filePath(QStringLiteral("openbox.log"));
    // Removing the old log means lastLines shows only what this attempt printed.
    QFile::remove(log);
    m_windowManager = std::make_unique<QProcess>();
    dieWithParent(*m_windowManager);
    m_windowManager->setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager->setStandardOutputFile(log);
    m_windowManager->start(QStringLiteral("openbox"), {});
    if (!m_windowManager->waitForStarted(10000)) {
        *error = QStringLiteral("X11TestDisplay: openbox did not start: ") + m_windowManager->errorString();
        return false;
    }
    // openbox announces itself before it manages windows, so both checks must pass: up to 45 s for
    // the announcement, then 15 s for the probe.
    if (windowManagerAnnounced(45000) && windowManagerTakesWindows(15000))
        return true;
    *error = QStringLiteral("X11TestDisplay: openbox did not take over the display ") + m_display;
    // The exit status is added only when openbox has already ended.
    if (m_windowManager->state() == QProcess::NotRunning)
        *error += QStringLiteral(" (openbox ended with status %1%2)")
                      .arg(m_windowManager->exitCode())
                      .arg(m_windowManager->exitStatus() == QProcess::CrashExit ? QStringLiteral(", crashed") : QString());
    *error += QStringLiteral("; openbox printed: ") + lastLines(log);
    return false;
}

} // namespace kelvo::test
