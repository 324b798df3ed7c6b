#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace kelvo {

// One Kelvo per user. The first start holds a lock file in the user's runtime folder and listens
// on a local socket beside it; a later start finds the lock, asks the running one over the socket
// to raise its window, and leaves.
//
// A restart's new process is started while the old one still holds the lock: it waits, bounded,
// for the old one to let go (the restarter marks it with restartVariable).
class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    // Set by the restarter in the environment of the process it starts.
    static constexpr char restartVariable[] = "KELVO_RESTART_OF";
    // How long a restarted process waits for its predecessor's lock.
    static constexpr std::chrono::milliseconds restartLockWait{10000};

    enum class Outcome {
        First,        // this process holds the lock and answers raise requests
        RaisedOther,  // another Kelvo runs; it was asked to raise its window
        OtherRunning, // another Kelvo holds the lock but could not be reached
        Unavailable,  // no lock could be had for another reason (this one runs unguarded)
    };

    // `folder`: where the lock file and socket live (the user's runtime folder when empty).
    explicit SingleInstance(QString folder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or asks the holder to raise its window. `waitForLock`: how long to wait for
    // a lock that another process holds (a restart waits for its predecessor).
    Outcome acquire(std::chrono::milliseconds waitForLock = std::chrono::milliseconds(0));

    QString lockPath() const;
    QString socketPath() const;

    // The wait acquire() should use in this process: restartLockWait when the restarter started
    // it (and then the mark is removed, so programs it starts do not carry it on), else none.
    static std::chrono::milliseconds lockWaitForThisProcess();

signals:
    // Another start asked this one to show its window.
    void raiseRequested();

private:
    bool askRunningToRaise() const;
    void listen();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace kelvo
