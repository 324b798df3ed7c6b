/*
 * Drives the kelvo-localcloud program. start() launches it on port 0 and learns the chosen port
 * from its output; that port then feeds url() and settings(). waitForOutput() keeps reading later
 * output into a buffer. runCommand() runs a separate one-off instance, and providerIdToken() asks
 * the running server's sign-in page for a token.
 */
#include "local_cloud_process.h"

#include "stop_process.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>

namespace kelvo::test {

LocalCloudProcess::LocalCloudProcess(QStringList extraArguments)
    : m_arguments(std::move(extraArguments))
{
}

LocalCloudProcess::~LocalCloudProcess()
{
    stop();
}

bool LocalCloudProcess::start(QString *error)
{
    m_process.setProgram(QStringLiteral(KELVO_LOCALCLOUD_PROGRAM));
    // Port 0 makes the program choose a free port, which is read back below from its listening
    // line.
    QStringList arguments{QStringLiteral("--config"), QStringLiteral("local"), QStringLiteral("--port"), QStringLiteral("0")};
    // Without a database of the test's own the functions only check their requests.
    if (!m_arguments.contains(QStringLiteral("--firestore")))
        arguments << QStringLiteral("--firestore") << QStringLiteral("none");
    m_process.setArguments(arguments + m_arguments);
    // Standard error goes straight to the test's own stderr, leaving standard output to be parsed
    // here.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test program that crashes or hangs in its crash handler must not leave the server behind.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start();
    static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
    QByteArray output;
    const QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(100);
        // Output is gathered across reads because the listening line may arrive in pieces. What is
        // read here is not kept in m_output.
        output += m_process.readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_port = quint16(match.captured(1).toUInt());
            return true;
        }
    }
    if (error)
        *error = QStringLiteral("kelvo-localcloud did not start: ") + QString::fromUtf8(output) + m_process.errorString();
    stop();
    return false;
}

bool LocalCloudProcess::waitForOutput(const QString &line, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // Output is read before the deadline and state are checked, so text already printed is
        // found even with a zero timeout or after the program ended. m_output only grows, so a
        // line matched once also matches on every later call.
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        if (m_output.contains(line))
            return true;
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return false;
        m_process.waitForReadyRead(100);
    }
}

void LocalCloudProcess::stop()
{
    stopProcess(m_process, 5000);
}

int LocalCloudProcess::runCommand(const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(KELVO_LOCALCLOUD_PROGRAM), arguments);
    // If the program cannot start, waitForFinished fails at once and the result is -1.
    const bool finished = process.waitForFinished(60000);
    if (output)
        *output = QString::fromUtf8(process.readAll());
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    // A crash gives -1, like a timeout.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QUrl LocalCloudProcess::url(const QString &pathAndQuery) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery));
}

BuildSettings LocalCloudProcess::settings() const
{
    BuildSettings settings = BuildSettings::load(QStringLiteral("local"));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(m_port);
    settings.firebase.authEmulatorHost = host;
    settings.firebase.functionsEmulatorHost = host;
    settings.google.authorizationUrl = url(QStringLiteral("/o/oauth2/v2/auth"));
    settings.google.tokenUrl = url(QStringLiteral("/token"));
    settings.portal.host = host;
    settings.feedUrl = url(QStringLiteral("/appcast.xml"));
    // Only the port of the default DSN changes; its scheme, host and path stay as in the local
    // settings.
    QUrl dsn(settings.defaultDsn);
    dsn.setPort(m_port);
    settings.defaultDsn = dsn.toString();
    return settings;
}

QString LocalCloudProcess::providerIdToken(const QString &issuer) const
{
    QNetworkAccessManager network;
    QNetworkRequest request(url(QStringLiteral("/signin?desktop=true&port=1&issuer=") + issuer));
    // The sign-in answers with a redirect whose Location header carries id_token in its query.
    // Manual redirects keep that header readable instead of following it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        return {};
    const QUrl location = reply->header(QNetworkRequest::LocationHeader).toUrl();
    delete reply;
    // A missing Location header gives an empty URL, and so an empty token.
    return QUrlQuery(location).queryItemValue(QStringLiteral("id_token"), QUrl::FullyDecoded);
}

} // namespace kelvo::test
