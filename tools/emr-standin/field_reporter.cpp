/*
 * Turns each report into one compact JSON line with a time stamp, queues it, and writes the whole
 * queue whenever the local socket is connected. An error or a disconnect starts a single-shot 100
 * ms retry, so attempts repeat until one connects, and the connected signal then flushes whatever
 * was waiting. With an empty server name no connection is ever tried, so reports only pile up in
 * the queue.
 */
#include "field_reporter.h"

#include <QDateTime>
#include <QJsonDocument>

FieldReporter::FieldReporter(QString serverName, QObject *parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
{
    m_retry.setInterval(100);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &FieldReporter::connectToListener);
    connect(&m_socket, &QLocalSocket::connected, this, &FieldReporter::flush);
    connect(&m_socket, &QLocalSocket::errorOccurred, this, [this] { m_retry.start(); });
    connect(&m_socket, &QLocalSocket::disconnected, this, [this] { m_retry.start(); });
    if (!m_serverName.isEmpty())
        connectToListener();
}

void FieldReporter::connectToListener()
{
    // Connecting only from the unconnected state keeps a retry from interrupting a connection that
    // is already being made.
    if (m_socket.state() == QLocalSocket::UnconnectedState)
        m_socket.connectToServer(m_serverName);
}

void FieldReporter::report(QJsonObject report)
{
    report.insert(QStringLiteral("time"), QDateTime::currentMSecsSinceEpoch());
    // Compact JSON keeps each report on a single line, and the newline separates one report from
    // the next.
    m_pending.append(QJsonDocument(report).toJson(QJsonDocument::Compact) + '\n');
    flush();
}

void FieldReporter::flush()
{
    if (m_socket.state() != QLocalSocket::ConnectedState)
        return;
    for (const QByteArray &line : std::as_const(m_pending))
        m_socket.write(line);
    m_pending.clear();
    m_socket.flush();
}
