/*
 * Holds a per-user lock file and serves a local socket beside it, so that a second start can ask
 * the first to raise its window. acquire() tries the lock, waiting only as long as it is told; on
 * success it starts listening. If another process holds the lock, it sends the raise request over
 * the socket instead. The server accepts each connection, reads at most one line, disconnects, and
 * emits raiseRequested only when the line is exactly the request.
 */
#include "platform/system/single_instance.h"

#include "platform/log/console_log.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace kelvo {

namespace {

constexpr char lockName[] = "kelvo.lock";
constexpr char socketName[] = "kelvo.socket";
// The newline ends the request, so the server can wait for a complete line.
constexpr QByteArrayView raiseRequest = "raise\n";
constexpr int socketTimeoutMs = 2000;

// Falls back to the temporary folder when the platform reports no runtime folder.
QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder.isEmpty() ? runtimeFolder() : std::move(folder))
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            // Each accepted socket deletes itself once its connection ends.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Only the one request is understood; anything else closes the connection.
                if (!socket->canReadLine() && socket->bytesAvailable() < qint64(raiseRequest.size()))
                    return;
                // At most one byte past the request is read, so "raise\n" matches, while a longer
                // or different line does not match and only closes the connection.
                const QByteArray line = socket->readLine(raiseRequest.size() + 1);
                socket->disconnectFromServer();
                if (line == raiseRequest)
                    emit raiseRequested();
            });
        }
    });
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

QString SingleInstance::lockPath() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(lockName));
}

QString SingleInstance::socketPath() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(socketName));
}

std::chrono::milliseconds SingleInstance::lockWaitForThisProcess()
{
    // Read and then unset, so programs this process starts are not taken for restarts.
    const bool restarted = qEnvironmentVariableIsSet(restartVariable);
    qunsetenv(restartVariable);
    return restarted ? restartLockWait : std::chrono::milliseconds(0);
}

SingleInstance::Outcome SingleInstance::acquire(std::chrono::milliseconds waitForLock)
{
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(lockPath());
    // A lock whose process is gone is taken over at once; a live holder is never stale.
    m_lock->setStaleLockTime(0);
    // With a wait of 0 this is one attempt with no waiting.
    if (m_lock->tryLock(int(waitForLock.count()))) {
        listen();
        return Outcome::First;
    }
    // Taken before reset, which destroys the lock object and its error.
    const QLockFile::LockError error = m_lock->error();
    m_lock.reset();
    // LockFailedError means another process holds the lock; any other error, such as a folder that
    // cannot be written, lets this process run without the lock.
    if (error != QLockFile::LockFailedError) {
        consoleLog(QStringLiteral("Could not take the single-instance lock ") + lockPath()
                   + QStringLiteral("; starting without it"));
        return Outcome::Unavailable;
    }
    if (askRunningToRaise()) {
        consoleLog(QStringLiteral("Kelvo is already running: showing its window instead of starting again"));
        return Outcome::RaisedOther;
    }
    consoleLog(QStringLiteral("Kelvo is already running (its window could not be reached): not starting again"));
    return Outcome::OtherRunning;
}

bool SingleInstance::askRunningToRaise() const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    // Each step waits up to socketTimeoutMs, so an unresponsive holder costs at most a few
    // seconds.
    if (!socket.waitForConnected(socketTimeoutMs))
        return false;
    socket.write(raiseRequest.data(), raiseRequest.size());
    if (!socket.waitForBytesWritten(socketTimeoutMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::listen()
{
    // The lock is ours, so a socket file left behind belongs to a process that is gone.
    QLocalServer::removeServer(socketPath());
    // Only the same user can connect to the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // A failed listen is only logged; the lock is still held and acquire still returns First.
    if (!m_server.listen(socketPath()))
        consoleLog(QStringLiteral("Could not listen for other starts of Kelvo: ") + m_server.errorString());
}

} // namespace kelvo
