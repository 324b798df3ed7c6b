#pragma once

#include <QByteArrayList>
#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>
#include <QTimer>

// Sends reports as JSON lines to the listener on a local socket. Lines written before the
// connection stands (or while it is being made again) wait and go out in order.
class FieldReporter : public QObject
{
    Q_OBJECT

public:
    explicit FieldReporter(QString serverName, QObject *parent = nullptr);

    // Adds "time" (ms since the epoch, now) and sends the report.
    void report(QJsonObject report);

private:
    void connectToListener();
    void flush();

    QString m_serverName;
    QLocalSocket m_socket;
    QTimer m_retry;
    QByteArrayList m_pending;
};
