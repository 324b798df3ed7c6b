#include "core/services/recording_folder.h"

#include "platform/audio/audio_error.h"
#include "platform/log/console_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvo {

namespace {

// The fresh private folder made when neither usual place could be used; reused for the run.
QString g_freshFolder;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file descriptor closed at the end of its scope.
class FileDescriptor
{
public:
    // A failed open passes -1, which valid() reports; the destructor skips closing it.
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// `parent`/`name` as a private folder of this user, made when missing: a real folder (not a
// link) owned by the user, with mode 0700. None, with the reason in `why`, when it cannot be.
std::optional<QString> privateFolder(const QString &parent, const QString &name, QString &why)
{
    // mkpath also creates missing parents and succeeds when the parent already exists.
    if (!QDir().mkpath(parent)) {
        why = QStringLiteral("cannot create %1").arg(parent);
        return std::nullopt;
    }
    const QString path = QDir(parent).filePath(name);
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is accepted whatever the existing entry is, because the checks below run on the
    // opened descriptor and reject a link or a file.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        why = QStringLiteral("cannot create %1: %2").arg(path, errnoText(errno));
        return std::nullopt;
    }
    // O_NOFOLLOW makes the open fail when the entry is a link, and O_DIRECTORY makes it fail when
    // the entry is not a folder. Later checks then apply to the object actually opened.
    const FileDescriptor folder(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        why = errno == ELOOP || errno == ENOTDIR ? QStringLiteral("%1 is a link or not a folder").arg(path)
                                                 : QStringLiteral("cannot open %1: %2").arg(path, errnoText(errno));
        return std::nullopt;
    }
    struct stat info{};
    if (::fstat(folder.get(), &info) != 0) {
        why = QStringLiteral("cannot read %1: %2").arg(path, errnoText(errno));
        return std::nullopt;
    }
    // Ownership is compared with the effective user id, matching the id that mkdir and mkdtemp
    // create with.
    if (info.st_uid != ::geteuid()) {
        why = QStringLiteral("%1 belongs to another user").arg(path);
        return std::nullopt;
    }
    // The mask 07777 also counts the setuid, setgid and sticky bits. For example, 0755 or 01700 is
    // changed to 0700, while an exact 0700 is left alone.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0) {
        why = QStringLiteral("cannot make %1 private: %2").arg(path, errnoText(errno));
        return std::nullopt;
    }
    return path;
}

// The user's runtime folder when it is set and private to the user.
std::optional<QString> runtimeFolder()
{
    // An unset, empty or relative value means there is no runtime folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
        return std::nullopt;
    struct stat info{};
    // lstat rejects a link. Any group or other bit fails the check (0700 passes, 0750 does not),
    // and unlike privateFolder this mode is never corrected.
    if (::lstat(QFile::encodeName(runtime).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 0077) != 0)
        return std::nullopt;
    return runtime;
}

QString freshFolderPattern()
{
    // The result is "kelvo_record-"; newFreshFolder appends "XXXXXX", and cleanup appends six "?"
    // wildcards to match those names.
    return QStringLiteral("%1-").arg(QLatin1String(kRecordingFolderName));
}

// A new folder with a random name in the temporary folder (mkdtemp makes it 0700).
std::optional<QString> newFreshFolder(QString &why)
{
    // mkdtemp replaces the trailing XXXXXX in place, so on success the buffer holds the created
    // folder's path.
    QByteArray pattern = QFile::encodeName(QDir(QDir::tempPath()).filePath(freshFolderPattern() + "XXXXXX"));
    if (!::mkdtemp(pattern.data())) {
        why = QStringLiteral("cannot create a private folder in %1: %2").arg(QDir::tempPath(), errnoText(errno));
        return std::nullopt;
    }
    return QFile::decodeName(pattern);
}

// Removes `name` inside the folder `parentFd` with everything below it, never following a
// link: a link is removed as an entry.
void removeTreeAt(int parentFd, const QByteArray &name)
{
    // The entry is opened relative to its parent's descriptor with O_NOFOLLOW, so a link anywhere
    // in the tree is never descended into.
    const FileDescriptor folder(::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        // A link or a non-folder is unlinked as an entry, leaving its target untouched. ENOENT
        // means it has already gone.
        if (errno == ELOOP || errno == ENOTDIR) {
            if (::unlinkat(parentFd, name.constData(), 0) != 0 && errno != ENOENT)
                throw std::runtime_error(QStringLiteral("cannot delete %1: %2")
                                             .arg(QFile::decodeName(name), errnoText(errno))
                                             .toStdString());
            return;
        }
        if (errno == ENOENT)
            return;
        throw std::runtime_error(
            QStringLiteral("cannot open %1: %2").arg(QFile::decodeName(name), errnoText(errno)).toStdString());
    }

    // All names are collected before any deletion, so removing entries does not disturb the
    // readdir listing.
    std::vector<QByteArray> entries;
    {
        // The descriptor is duplicated because closedir closes the one it was given, and folder is
        // still needed afterwards. If dup fails, fdopendir gets -1 and fails, which throws here.
        DIR *listing = ::fdopendir(::dup(folder.get()));
        if (!listing)
            throw std::runtime_error(
                QStringLiteral("cannot list %1: %2").arg(QFile::decodeName(name), errnoText(errno)).toStdString());
        while (const dirent *entry = ::readdir(listing)) {
            const QByteArray entryName(entry->d_name);
            if (entryName != "." && entryName != "..")
                entries.push_back(entryName);
        }
        ::closedir(listing);
    }
    for (const QByteArray &entry : entries) {
        struct stat info{};
        // AT_SYMLINK_NOFOLLOW makes a link report as a link, so it is unlinked below instead of
        // recursed into.
        if (::fstatat(folder.get(), entry.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        if (S_ISDIR(info.st_mode))
            removeTreeAt(folder.get(), entry);
        else if (::unlinkat(folder.get(), entry.constData(), 0) != 0 && errno != ENOENT)
            throw std::runtime_error(QStringLiteral("cannot delete %1: %2")
                                         .arg(QFile::decodeName(entry), errnoText(errno))
                                         .toStdString());
    }
    // The folder itself is removed last, once its contents are gone; ENOENT is tolerated.
    if (::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        throw std::runtime_error(
            QStringLiteral("cannot delete %1: %2").arg(QFile::decodeName(name), errnoText(errno)).toStdString());
}

// Deletes `parent`/`name` when it is a real folder of this user; true when it did.
bool removeOwnFolder(const QString &parent, const QString &name)
{
    // The parent is opened without O_NOFOLLOW, so it may be reached through a link; only the final
    // entry is checked.
    const FileDescriptor parentFolder(
        ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFolder.valid())
        return false; // no such place, nothing of ours in it
    const QByteArray nativeName = QFile::encodeName(name);
    struct stat info{};
    if (::fstatat(parentFolder.get(), nativeName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // This check uses the entry's own status, so a link named like the folder is left in place,
    // not removed.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false; // a link, a file or somebody else's: not a recording folder of ours
    removeTreeAt(parentFolder.get(), nativeName);
    return true;
}

} // namespace

// This only builds the path; it neither creates nor checks the folder, and it can differ from what
// ensureRecordingFolder returns.
QString recordingFolderPath()
{
    return QDir(QDir::tempPath()).filePath(QLatin1String(kRecordingFolderName));
}

QString ensureRecordingFolder()
{
    const QString name = QLatin1String(kRecordingFolderName);
    QString why;
    if (auto folder = privateFolder(QDir::tempPath(), name, why))
        return *folder;
    // The first failure is kept because why is overwritten by each later attempt. The thrown error
    // then joins the first and the last reasons.
    QString reason = why;
    if (auto runtime = runtimeFolder()) {
        if (auto folder = privateFolder(*runtime, name, why))
            return *folder;
    }
    // The remembered fresh folder is reused only while it is still a folder, and privateFolder
    // checks it again before it is returned.
    if (!g_freshFolder.isEmpty() && QFileInfo(g_freshFolder).isDir()) {
        const QFileInfo fresh(g_freshFolder);
        if (auto folder = privateFolder(fresh.path(), fresh.fileName(), why))
            return *folder;
    }
    if (auto folder = newFreshFolder(why)) {
        // The new folder is remembered so later calls in the same run return it instead of making
        // another.
        g_freshFolder = *folder;
        return *folder;
    }
    throw AudioError(QStringLiteral("No private recording folder: %1; %2").arg(reason, why));
}

QCoro::Task<> cleanupRecordingTempFiles()
{
    const QString name = QLatin1String(kRecordingFolderName);
    std::vector<std::pair<QString, QString>> folders{{QDir::tempPath(), name}};
    if (auto runtime = runtimeFolder())
        folders.emplace_back(*runtime, name);
    // Six "?" wildcards match exactly the six characters mkdtemp substitutes. Any link among the
    // matches is still refused by removeOwnFolder.
    const QStringList fresh = QDir(QDir::tempPath())
                                  .entryList({freshFolderPattern() + QStringLiteral("??????")},
                                             QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : fresh)
        folders.emplace_back(QDir::tempPath(), entry);

    for (const auto &[parent, entry] : folders) {
        // Each folder has its own try block, so one failure is printed and the remaining folders
        // are still cleaned.
        try {
            if (removeOwnFolder(parent, entry))
                consoleLog(QStringLiteral("[REC] Cleaned up ") + QDir(parent).filePath(entry));
        } catch (const std::exception &error) {
            consoleLog(QStringLiteral("[REC] Failed to clean up recording temp files: ") +
                       QString::fromStdString(error.what()));
        }
    }
    // Once the fresh folder is deleted it is forgotten, so the next ensureRecordingFolder makes a
    // new one. If its deletion failed, it stays remembered.
    if (!g_freshFolder.isEmpty() && !QFileInfo::exists(g_freshFolder))
        g_freshFolder.clear();
    // Nothing is awaited; all of the work runs synchronously inside the task.
    co_return;
}

} // namespace kelvo
