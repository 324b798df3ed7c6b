// bench_app_real: the real `kelvo` program, started as a physician starts it, on an X server of its
// own (Xvfb and openbox) against a local cloud of its own (the Firestore emulator and
// kelvo-localcloud). Figures on stdout as "name value", progress on stderr:
//   startup_to_window_ms  from starting the process until its first screen is painted, as the X
//                         server holds the window; median of 10 warm starts
//   bare_qt_window_ms     the same for a minimal Qt Widgets program (bench_app_bare_window),
//                         the starts interleaved with the application's, seen by the same observer
//   startup_ratio         the two above divided
//   library_load_ms       loading libkelvo_app.so with everything it needs (the dynamic loader's
//                         work and the static initialisers) in an empty process; median of 10
//   idle_rss_mb           resident memory, signed in (the "Sign in with Google" button clicked,
//                         a command-line browser following the local cloud's sign-in page) with
//                         100 patients listed, 10 s after the list shows
//   app_recording_cpu_percent  the process's CPU time over the wall time of 60 s of recording
//                         (the Start key pressed in the compact panel, whose visualizer shows;
//                         the sound server's input), in percent of one core
// Arguments: --recording-seconds N (60), --skip-startup, --skip-signed-in.
#include "firestore_emulator.h"
#include "local_cloud_process.h"
#include "stop_process.h"
#include "window_observer.h"
#include "x11_display.h"

#include "core/repositories/default_firestore.h"
#include "platform/firebase/firestore/firestore.h"
#include "platform/firebase/firestore/token_source.h"
#include "platform/input/linux/xcb_keyboard.h"

#include "coro_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace kelvo;

namespace {

constexpr xcb_keysym_t f12Symbol = 0xffc9;

int g_figures = STDOUT_FILENO;

void figure(const char *name, double value, const char *goal = nullptr)
{
    dprintf(g_figures, "%s %.1f\n", name, value);
    std::fprintf(stderr, "bench app: %s %.1f%s%s\n", name, value, goal ? "  goal: " : "", goal ? goal : "");
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void pause(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A program the benchmark started, with its output collected as it comes.
class Program
{
public:
    Program(const QString &path, const QStringList &arguments, const QProcessEnvironment &environment)
    {
        m_process.setProgram(path);
        m_process.setArguments(arguments);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_started.start();
        m_process.start();
    }
    ~Program() { stop(); }

    bool waitForStarted() { return m_process.waitForStarted(10000); }
    pid_t pid() const { return pid_t(m_process.processId()); }
    double elapsedMs() const { return double(m_started.nsecsElapsed()) / 1e6; }
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    // What it printed so far.
    const QString &output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }

    void stop() { test::stopProcess(m_process, 5000); }

private:
    QProcess m_process;
    QElapsedTimer m_started;
    QString m_output;
};

// Starts `path` and waits until its window is painted: the milliseconds since the start, or a
// negative number when no window was painted within 30 s.
double timeToFirstPaint(bench::WindowObserver &observer, Program &program)
{
    if (!program.waitForStarted())
        return -1;
    std::optional<xcb_window_t> window;
    while (program.elapsedMs() < 30000 && program.running()) {
        if (!window)
            window = observer.windowOf(program.pid());
        if (window && observer.painted(*window))
            return program.elapsedMs();
        QThread::usleep(1000);
    }
    return -1;
}

qint64 residentKb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    const auto match = rss.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// User plus system CPU time of a process in clock ticks.
qint64 cpuTicks(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// The settings of a local cloud on the given ports: config/local.json with its addresses moved.
QString writeSettings(const QDir &folder, int cloudPort, int firestorePort)
{
    QFile local(QStringLiteral(KELVO_SOURCE_DIR "/config/local.json"));
    if (!local.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(local.readAll());
    text.replace(QStringLiteral("127.0.0.1:9099"), QStringLiteral("127.0.0.1:%1").arg(cloudPort));
    text.replace(QStringLiteral("127.0.0.1:8080"), QStringLiteral("127.0.0.1:%1").arg(firestorePort));
    QFile settings(folder.filePath(QStringLiteral("bench.json")));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(text.toUtf8()) != text.toUtf8().size())
        return {};
    return settings.fileName();
}

// 100 open patients of the physician, created over the last four days.
bool seedPatients(int firestorePort, const QString &uid)
{
    FirebaseOptions options;
    options.projectId = QStringLiteral("kelvo-local");
    options.firestoreHost = QStringLiteral("127.0.0.1:%1").arg(firestorePort);
    options.firestoreTls = false;
    firestore::Firestore owner(firestoreSettings(options, std::make_shared<firestore::StaticTokenSource>(QStringLiteral("owner"))));
    const QStringList last{"Smith", "Okafor", "Lindqvist", "Moreau", "Tanaka", "Alvarez", "Novak", "Brennan", "Haddad", "Kowalski"};
    const QStringList first{"Anna", "Ben", "Carla", "Dev", "Eli", "Fatima", "Gus", "Hana", "Ivan", "June"};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    try {
        for (int i = 0; i < 100; ++i) {
            const firestore::Timestamp created = firestore::Timestamp::fromDateTime(now.addSecs(-qint64(i) * 3600));
            const firestore::Map patient{
                {"mrn", QStringLiteral("5%1").arg(i, 7, 10, QLatin1Char('0'))},
                {"firstName", first[i % first.size()]},
                {"lastName", last[(i / 10) % last.size()]},
                {"birthdate", "1970-01-01"},
                {"completed", false},
                {"isUnidentified", false},
                {"deleted", false},
                {"history", "History of the present illness."},
                {"attachedProviders", firestore::Array{uid}},
                {"createdAt", created},
                {"updatedAt", created},
            };
            test::waitFor(owner.doc(QStringLiteral("patients/bench-%1").arg(i)).set(patient), 30000);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench app: seeding failed: %s\n", error.what());
        return false;
    }
    return true;
}

// Waits until the window's content has not changed for `quietMs`; false after `timeoutMs`.
bool waitUntilStill(bench::WindowObserver &observer, xcb_window_t window, int quietMs, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QImage last = observer.grab(window);
    QElapsedTimer still;
    still.start();
    while (timer.elapsed() < timeoutMs) {
        pause(100);
        QImage now = observer.grab(window);
        if (now != last) {
            last = std::move(now);
            still.restart();
        } else if (still.elapsed() >= quietMs) {
            return true;
        }
    }
    return false;
}

bool waitForOutput(Program &program, const QRegularExpression &line, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (line.match(program.output()).hasMatch())
            return true;
        pause(50);
    }
    return false;
}

void tapKey(xcb_connection_t *connection, xcb_keycode_t code)
{
    xcb_test_fake_input(connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// A window of another program, given the focus, as the record system's window would be.
xcb_window_t focusAnotherWindow(xcb_connection_t *connection)
{
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {screen->white_pixel};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 600, 400, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(connection, window);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    pause(500); // the window manager maps it
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return window;
}

// What the application reported to the local cloud's error-report stand-in (its stack traces
// name the fault when the application restarted itself).
void printErrorReports(const test::LocalCloudProcess &cloud)
{
    QProcess fetch;
    fetch.start(QStringLiteral("curl"), {QStringLiteral("--silent"), cloud.url(QStringLiteral("/localcloud/error-reports")).toString()});
    fetch.waitForFinished(10000);
    std::fprintf(stderr, "bench app: the error reports the application sent:\n%s\n", fetch.readAllStandardOutput().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    // Console lines of the helpers go to stderr with the progress; stdout carries the figures.
    g_figures = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);

    test::X11TestDisplay display;
    if (!display.start()) {
        std::fprintf(stderr, "bench app: %s\n", qPrintable(display.errorString()));
        return 1;
    }
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    int recordingSeconds = 60;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--recording-seconds")); at > 0 && at + 1 < arguments.size())
        recordingSeconds = arguments[at + 1].toInt();
    const bool startupFigures = !arguments.contains(QStringLiteral("--skip-startup"));
    const bool signedInFigures = !arguments.contains(QStringLiteral("--skip-signed-in"));

    bench::WindowObserver observer;
    if (!observer.valid()) {
        std::fprintf(stderr, "bench app: no connection to the X server\n");
        return 1;
    }

    std::fprintf(stderr, "bench app: starting the Firestore emulator and the local cloud\n");
    test::FirestoreEmulator emulator;
    if (!emulator.start()) {
        std::fprintf(stderr, "bench app: %s\n", qPrintable(emulator.errorString()));
        return 1;
    }
    const QString firestoreAddress = QStringLiteral("127.0.0.1:%1").arg(emulator.port());
    test::LocalCloudProcess cloud({QStringLiteral("--firestore"), firestoreAddress});
    QString problem;
    if (!cloud.start(&problem)) {
        std::fprintf(stderr, "bench app: %s\n", qPrintable(problem));
        return 1;
    }
    QString seedOutput;
    if (test::LocalCloudProcess::runCommand({QStringLiteral("seed"), QStringLiteral("--config"), QStringLiteral("local"),
                                             QStringLiteral("--firestore"), firestoreAddress},
                                            &seedOutput)
        != 0) {
        std::fprintf(stderr, "bench app: seeding failed: %s\n", qPrintable(seedOutput));
        return 1;
    }
    static const QRegularExpression seeded(QStringLiteral("seeded physician (\\S+) with"));
    const QString uid = seeded.match(seedOutput).captured(1);
    if (uid.isEmpty() || !seedPatients(emulator.port(), uid))
        return 1;

    // The programs get settings, data and a runtime folder of their own, and a browser that
    // follows the sign-in page's redirects.
    QTemporaryDir home;
    const QDir folder(home.path());
    const QString settings = writeSettings(folder, cloud.port(), emulator.port());
    QFile browser(folder.filePath(QStringLiteral("browser")));
    if (settings.isEmpty() || !browser.open(QIODevice::WriteOnly)
        || browser.write("#!/bin/sh\nexec curl --silent --location --max-time 30 --output /dev/null \"$1\"\n") < 0) {
        std::fprintf(stderr, "bench app: cannot write the settings in %s\n", qPrintable(home.path()));
        return 1;
    }
    browser.close();
    browser.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("KELVO_CONFIG"), settings);
    environment.insert(QStringLiteral("BROWSER"), browser.fileName());
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString path = folder.filePath(QString::fromLatin1(variable).toLower());
        QDir().mkpath(path);
        environment.insert(QString::fromLatin1(variable), path);
    }

    // Start-up: the bare window and the application in turns, the first of each a warm-up.
    constexpr int kStarts = 10;
    if (startupFigures) {
    std::vector<double> bare;
    std::vector<double> kelvo;
    for (int start = 0; start <= kStarts; ++start) {
        for (const bool application : {false, true}) {
            Program program(application ? QStringLiteral(KELVO_PROGRAM) : QStringLiteral(KELVO_BARE_WINDOW_PROGRAM), {},
                            environment);
            const double ms = timeToFirstPaint(observer, program);
            if (ms < 0) {
                std::fprintf(stderr, "bench app: %s showed no painted window\n%s\n", application ? "kelvo" : "the bare window",
                             qPrintable(program.output()));
                return 1;
            }
            std::fprintf(stderr, "start %d: %s %.1f ms\n", start, application ? "kelvo" : "bare window", ms);
            if (start > 0)
                (application ? kelvo : bare).push_back(ms);
        }
    }
    const double startup = median(kelvo);
    const double bareWindow = median(bare);
    figure("startup_to_window_ms", startup);
    figure("bare_qt_window_ms", bareWindow);
    figure("startup_ratio", startup / bareWindow, "<= 4");

    std::vector<double> loads;
    for (int run = 0; run <= kStarts; ++run) {
        QProcess load;
        load.start(QStringLiteral(KELVO_LIBRARY_LOAD_PROGRAM), {QStringLiteral(KELVO_APP_LIBRARY)});
        load.waitForFinished(30000);
        bool ok = false;
        const double ms = load.readAllStandardOutput().trimmed().toDouble(&ok);
        if (!ok) {
            std::fprintf(stderr, "bench app: the library did not load: %s\n", load.readAllStandardError().constData());
            return 1;
        }
        if (run > 0)
            loads.push_back(ms);
    }
    figure("library_load_ms", median(loads));
    }

    if (!signedInFigures)
        return 0;

    // Signed in, with the list of 100 patients.
    Program kelvoProgram(QStringLiteral(KELVO_PROGRAM), {}, environment);
    if (timeToFirstPaint(observer, kelvoProgram) < 0) {
        std::fprintf(stderr, "bench app: kelvo showed no window\n%s\n", qPrintable(kelvoProgram.output()));
        return 1;
    }
    const xcb_window_t window = *observer.windowOf(kelvoProgram.pid());
    waitUntilStill(observer, window, 500, 10000);
    const auto [origin, size] = *observer.geometry(window);
    // "Sign in with Google" is the first of the login card's buttons, below its centre.
    static const QRegularExpression signedIn(QStringLiteral("Router detected auth state change: (?!null)\\S+"));
    bool signInSeen = false;
    for (int step = 0; step < 30 && !signInSeen; ++step) {
        observer.click(origin + QPoint(size.width() / 2, size.height() / 2 + step * 6));
        signInSeen = waitForOutput(kelvoProgram, signedIn, 1500);
    }
    if (!signInSeen) {
        std::fprintf(stderr, "bench app: the sign-in did not happen\n%s\n", qPrintable(kelvoProgram.output()));
        return 1;
    }
    if (!waitUntilStill(observer, window, 1500, 30000))
        std::fprintf(stderr, "bench app: the window still changes 30 s after the sign-in\n");
    if (!kelvoProgram.running() || kelvoProgram.output().contains(QStringLiteral("SENTRY CAPTURED ERROR"))) {
        std::fprintf(stderr, "bench app: the application failed after the sign-in\n%s\n", qPrintable(kelvoProgram.output()));
        printErrorReports(cloud);
        return 1;
    }
    observer.grab(window).save(QStringLiteral("%1/bench-signed-in.png").arg(QStringLiteral(KELVO_BUILD_DIR "/screenshots")));
    std::fprintf(stderr, "bench app: signed in, the list shows (build/screenshots/bench-signed-in.png); waiting 10 s\n");
    pause(10000);
    figure("idle_rss_mb", double(residentKb(kelvoProgram.pid())) / 1024, "<= 90");

    // Recording in the compact panel: another window takes the focus, then the Start key.
    const xcb_window_t other = focusAnotherWindow(observer.connection());
    pause(1500);
    // The Start key's code under the server's key map, read as the program reads it.
    xcb_keycode_t start = 0;
    if (const std::unique_ptr<XcbKeyboard> keyboard = XcbKeyboard::open())
        start = keyboard->keycodeFor(f12Symbol).value_or(0);
    if (start == 0) {
        std::fprintf(stderr, "bench app: no key code for F12\n");
        return 1;
    }
    tapKey(observer.connection(), start);
    if (!waitForOutput(kelvoProgram, QRegularExpression(QStringLiteral("\\[CF\\] Starting recording\\.")), 10000)) {
        std::fprintf(stderr, "bench app: the Start key started no recording\n%s\n", qPrintable(kelvoProgram.output()));
        return 1;
    }
    pause(3000); // the session's screenshot and identification
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const qint64 before = cpuTicks(kelvoProgram.pid());
    QElapsedTimer wall;
    wall.start();
    std::fprintf(stderr, "bench app: recording for %d s\n", recordingSeconds);
    pause(recordingSeconds * 1000);
    const qint64 after = cpuTicks(kelvoProgram.pid());
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    if (const auto panel = observer.windowOf(kelvoProgram.pid()))
        observer.grab(*panel).save(QStringLiteral(KELVO_BUILD_DIR "/screenshots/bench-recording-panel.png"));
    figure("app_recording_cpu_percent", 100.0 * double(after - before) / double(ticksPerSecond) / seconds, "<= 5");
    if (!kelvoProgram.output().contains(QStringLiteral("Starting recording")) || kelvoProgram.output().contains(QStringLiteral("[REC] Recorder failed")))
        std::fprintf(stderr, "bench app: the recording failed on the way\n");
    xcb_destroy_window(observer.connection(), other);
    kelvoProgram.stop();
    std::fprintf(stderr, "bench app: what the signed-in kelvo printed:\n%s\n", qPrintable(kelvoProgram.output()));
    return 0;
}
