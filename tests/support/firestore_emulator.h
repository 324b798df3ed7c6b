#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace kelvo::test {

// The official Cloud Firestore emulator as a test fixture: started with Java directly on a free
// loopback port with the project's access rules, cleared between cases, stopped by its process.
// Calls block (they are for test set-up, outside coroutines).
class FirestoreEmulator
{
public:
    FirestoreEmulator();
    ~FirestoreEmulator();
    FirestoreEmulator(const FirestoreEmulator &) = delete;
    FirestoreEmulator &operator=(const FirestoreEmulator &) = delete;

    static QString jarPath();
    static QString defaultRulesFile(); // firebase/firestore.rules of the source tree

    // Starts and waits until it answers (up to `timeoutMs`). Port 0 picks a free port; a restart
    // can pass the previous port. False, with errorString(), when it could not start.
    bool start(const QString &rulesFile = defaultRulesFile(), int port = 0, int timeoutMs = 60000);
    void stop();
    bool isRunning() const;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }

    // Java options of the next start. Tests keep the default (a quick start that leaves the
    // other test programs room); a benchmark clears them to measure the emulator at full speed.
    void setJvmOptions(QStringList options) { m_jvmOptions = std::move(options); }
    QString errorString() const { return m_error; }

    // Deletes every document of the project's default database.
    bool clear(const QString &projectId);

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
    QString m_logFile;
    QStringList m_jvmOptions{QStringLiteral("-XX:TieredStopAtLevel=1"), QStringLiteral("-XX:+UseSerialGC")};
};

} // namespace kelvo::test
