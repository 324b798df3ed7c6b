#include "emr_standin.h"

#include "stop_process.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QEventLoop>
#include <QTimer>
#include <QUuid>

namespace kelvo::test {

EmrStandin::EmrStandin(QString patientName, QString mrn)
    : m_name(std::move(patientName))
    , m_mrn(std::move(mrn))
{
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
}

EmrStandin::~EmrStandin()
{
    // The child process is stopped before the server and socket members are destroyed with the
    // object.
    stopProcess(m_process);
}

bool EmrStandin::start(int timeoutMs)
{
    const QString serverName = QStringLiteral("kelvo-emr-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // UserAccessOption limits the socket to the current user.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(serverName)) {
        m_error = QStringLiteral("EmrStandin: cannot listen: ") + m_server.errorString();
        return false;
    }
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            if (m_socket) {
                socket->deleteLater(); // one stand-in reports here
                continue;
            }
            m_socket = socket;
            connect(socket, &QLocalSocket::readyRead, this, &EmrStandin::readReports);
        }
    });
    // The program is told the server's full name with --report, which is how it connects back to
    // m_server.
    m_process.start(QStringLiteral(KELVO_EMR_STANDIN),
                    {QStringLiteral("--patient"), m_name, QStringLiteral("--mrn"), m_mrn, QStringLiteral("--report"),
                     m_server.fullServerName()});
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("EmrStandin: the program did not start: ") + m_process.errorString();
        return false;
    }
    // A window manager that is itself still starting may not give the new window the keyboard;
    // then the test activates it as the physician would, by clicking it.
    const QDeadlineTimer deadline(timeoutMs);
    // Each round waits at most 3 s for readiness or the program's exit, then activates the window
    // again. With timeoutMs 10000 the waits last 3, 3, 3 and 1 s; the qMax of 1 keeps the last
    // wait positive.
    while (!m_ready && m_process.state() == QProcess::Running && !deadline.hasExpired()) {
        if (waitFor([this] { return m_ready || m_process.state() == QProcess::NotRunning; },
                    int(qMin<qint64>(3000, qMax<qint64>(1, deadline.remainingTime())))))
            break;
        qWarning("EmrStandin: the window manager left the stand-in without the keyboard; activating it");
        QProcess activate;
        activate.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                  QString::number(m_process.processId()), QStringLiteral("windowactivate")});
        activate.waitForFinished(3000);
    }
    // On failure the message records whether the program still runs, how many reports came and
    // which window is active, so the test log shows why.
    if (!m_ready) {
        QProcess active;
        active.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
        active.waitForFinished(3000);
        m_error = QStringLiteral("EmrStandin: the note's first field did not get the keyboard (program %1, %2 reports, "
                                 "active window: %3)")
                      .arg(m_process.state() == QProcess::Running ? QStringLiteral("running") : QStringLiteral("ended"))
                      .arg(m_reports.size())
                      .arg(QString::fromLocal8Bit(active.readAllStandardOutput() + active.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

// Only "key" reports count, each as "field:key", in the order they arrived.
QStringList EmrStandin::keys() const
{
    QStringList all;
    for (const Report &report : m_reports) {
        if (report.type == QLatin1String("key"))
            all << report.field + QLatin1Char(':') + report.key;
    }
    return all;
}

// Runs a real event loop (QTest::qWaitFor sleeps between its turns, which would delay this
// process's answers to the stand-in's clipboard requests): it wakes at each report, and every
// 20 ms for conditions that do not depend on reports.
bool EmrStandin::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    // A new loop and timer each round mean connections made in one round end with it. The loop
    // quits on the tick, on any report, or on the program's exit, and then the condition is
    // checked again.
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer tick;
        tick.setSingleShot(true);
        connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &EmrStandin::reported, &loop, &QEventLoop::quit);
        connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
        tick.start(int(qMin<qint64>(20, qMax<qint64>(1, deadline.remainingTime()))));
        loop.exec();
    }
    return true;
}

bool EmrStandin::waitForText(const QString &field, const QString &text, int timeoutMs)
{
    // The condition reads fieldText on each wake, so it holds as soon as a "text" report gives the
    // field this exact text.
    return waitFor([&] { return fieldText(field) == text; }, timeoutMs);
}

bool EmrStandin::waitForFocus(const QString &field, int timeoutMs)
{
    return waitFor([&] { return m_focus == field; }, timeoutMs);
}

// Data is appended to m_buffer first, so a report split over two reads is parsed only once its
// newline has arrived.
void EmrStandin::readReports()
{
    m_buffer += m_socket->readAll();
    qsizetype end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        // A line that is not a JSON object yields an empty object, and so a report with empty
        // fields that is still recorded and emitted.
        const QJsonObject object = QJsonDocument::fromJson(m_buffer.left(end)).object();
        m_buffer.remove(0, end + 1);
        Report report{object.value(QLatin1String("type")).toString(), object.value(QLatin1String("field")).toString(),
                      object.value(QLatin1String("text")).toString(), object.value(QLatin1String("key")).toString(),
                      qint64(object.value(QLatin1String("time")).toDouble())};
        // A "ready" report replaces the field list and sets the focus, so a second ready starts
        // the state afresh.
        if (report.type == QLatin1String("ready")) {
            m_fields.clear();
            for (const QJsonValue &name : object.value(QLatin1String("fields")).toArray())
                m_fields << name.toString();
            m_focus = report.field;
            m_ready = true;
        } else if (report.type == QLatin1String("focus")) {
            m_focus = report.field;
        } else if (report.type == QLatin1String("text")) {
            m_texts.insert(report.field, report.text);
        }
        // Every report, including unknown types, is appended and emitted after the state above is
        // updated, so waiters woken by reported already see it.
        m_reports.append(report);
        emit reported(report);
    }
}

} // namespace kelvo::test
