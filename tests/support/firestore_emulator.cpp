/*
 * Runs the Firestore emulator jar under java as one owned child process, whose port and log file
 * stay in members for later calls. start() replaces any earlier run, launches java, then polls the
 * emulator's root URL until it answers, the process ends or the deadline passes. stop() and the
 * destructor end the process. clear() and the start-up probe share one blocking HTTP helper.
 */
#include "firestore_emulator.h"

#include "stop_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>

#include <csignal>
#include <sys/prctl.h>
#include <QThread>
#include <QTimer>

namespace kelvo::test {

namespace {

// Asks the system for a free loopback port by listening on port 0. The server closes on return,
// which leaves the port for the emulator; 0 means listening failed.
int freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

// One blocking HTTP request to the emulator; the status code, or 0 when it did not answer.
int request(const QByteArray &verb, const QUrl &url, int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest req(url);
    req.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager.sendCustomRequest(req, verb);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that times out or fails still emits finished, which ends this loop.
    loop.exec();
    // With no status attribute, as on a refused connection or a timeout, this reads as 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

} // namespace

FirestoreEmulator::FirestoreEmulator() = default;

FirestoreEmulator::~FirestoreEmulator()
{
    stop();
}

QString FirestoreEmulator::jarPath()
{
    // When KELVO_FIRESTORE_EMULATOR_JAR is set and non-empty, it overrides the SDK install path.
    const QString fromEnv = qEnvironmentVariable("KELVO_FIRESTORE_EMULATOR_JAR");
    return fromEnv.isEmpty()
        ? QStringLiteral("/usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud-firestore-emulator.jar")
        : fromEnv;
}

QString FirestoreEmulator::defaultRulesFile()
{
    const QString source = qEnvironmentVariable("KELVO_SOURCE_DIR", QStringLiteral(KELVO_SOURCE_DIR));
    return QDir(source).filePath(QStringLiteral("firebase/firestore.rules"));
}

bool FirestoreEmulator::start(const QString &rulesFile, int port, int timeoutMs)
{
    // Stopping first turns start() into a restart when a process is already held.
    stop();
    m_error.clear();
    if (!QFileInfo::exists(jarPath())) {
        m_error = QStringLiteral("The Firestore emulator is not installed (%1 is missing; run scripts/setup)").arg(jarPath());
        return false;
    }
    m_port = port > 0 ? port : freePort();
    m_process = std::make_unique<QProcess>();
    // There is one log per port in the temp folder. Standard output truncates it at start and
    // standard error appends, so both streams land in it.
    m_logFile = QDir::temp().filePath(QStringLiteral("kelvo-firestore-emulator-%1.log").arg(m_port));
    m_process->setStandardOutputFile(m_logFile);
    m_process->setStandardErrorFile(m_logFile, QIODevice::Append);
    // JVM options must come before -cp and the main class, or java would hand them to the emulator
    // instead.
    QStringList arguments = m_jvmOptions;
    arguments << QStringList{QStringLiteral("-cp"), jarPath(),
                          QStringLiteral("com.google.cloud.datastore.emulator.firestore.CloudFirestore"),
                          QStringLiteral("start"), QStringLiteral("--host=127.0.0.1"),
                          QStringLiteral("--port=%1").arg(m_port)};
    if (!rulesFile.isEmpty())
        arguments << QStringLiteral("--rules=%1").arg(rulesFile);
    // Should the test program die without stopping it, the emulator goes with it.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start(QStringLiteral("java"), arguments);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("java did not start: %1").arg(m_process->errorString());
        m_process.reset();
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    const QUrl probe(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
    while (!deadline.hasExpired()) {
        // This is checked before each probe, so an emulator that quits early is reported with its
        // log instead of waiting out the deadline.
        if (m_process->state() != QProcess::Running) {
            m_error = QStringLiteral("The Firestore emulator exited at start; see %1").arg(m_logFile);
            m_process.reset();
            return false;
        }
        // A 200 from the root URL counts as ready. Each probe gives up after 1 s, and the loop
        // pauses 100 ms between probes.
        if (request("GET", probe, 1000) == 200)
            return true;
        QThread::msleep(100);
    }
    m_error = QStringLiteral("The Firestore emulator did not answer on port %1; see %2").arg(m_port).arg(m_logFile);
    // Unlike the early-exit case, the process may still be running here, so it is stopped rather
    // than just dropped.
    stop();
    return false;
}

void FirestoreEmulator::stop()
{
    if (!m_process)
        return;
    stopProcess(*m_process, 10000);
    m_process.reset();
}

bool FirestoreEmulator::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

bool FirestoreEmulator::clear(const QString &projectId)
{
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/emulator/v1/projects/%2/databases/(default)/documents")
                       .arg(m_port)
                       .arg(projectId));
    // Deletes every document of the project's (default) database through the emulator's own
    // endpoint. Only a 200 within 30 s counts, since request() gives 0 when nothing answered.
    return request("DELETE", url, 30000) == 200;
}

} // namespace kelvo::test
