#pragma once

#include "platform/config/build_settings.h"

#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace kelvo::test {

// kelvo-localcloud running as a child process on a free loopback port, for one test program.
// Its functions write to the Firestore service given as "--firestore HOST:PORT" among the
// extra arguments; without one they only check their requests.
class LocalCloudProcess
{
public:
    explicit LocalCloudProcess(QStringList extraArguments = {});
    ~LocalCloudProcess();

    // Starts the program and waits until it listens; false (with the reason) when it did not.
    bool start(QString *error = nullptr);
    void stop();

    quint16 port() const { return m_port; }
    bool running() const { return m_process.state() == QProcess::Running; }
    // Waits up to `timeoutMs` until the program has printed `line` since it started listening;
    // false when it did not, or ended first.
    bool waitForOutput(const QString &line, int timeoutMs);
    QUrl url(const QString &pathAndQuery) const;
    // The local settings, every service pointed at this process.
    BuildSettings settings() const;

    // Runs one command of the program to its end ("seed", ...): its exit code (-1 when it did
    // not finish), its output in `output`.
    static int runCommand(const QStringList &arguments, QString *output = nullptr);

    // An identity-provider ID token for the test physician from the web portal stand-in
    // (`issuer`: "apple", "google", "google-host", "other"); empty on failure.
    QString providerIdToken(const QString &issuer = QStringLiteral("google")) const;

private:
    QStringList m_arguments;
    QProcess m_process;
    QString m_output;
    quint16 m_port = 0;
};

} // namespace kelvo::test
