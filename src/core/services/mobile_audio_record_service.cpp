/*
 * Implements the task recorder. start checks permission, picks an unused file path in the
 * recording folder, records there and remembers that path as expected. stop clears the expected
 * path and returns whichever of the recorder's reported path and the expected path is a non-empty
 * regular file. The constructor forwards the recorder's level readings to the stream and its
 * failures to the log. Each coroutine holds shared_from_this, so the service must be owned by a
 * shared_ptr.
 */
#include "core/services/mobile_audio_record_service.h"

#include "core/services/recording_folder.h"
#include "platform/async/async_error.h"
#include "platform/async/clock.h"
#include "platform/log/console_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kelvo {

namespace {

QString orNull(const std::optional<QString> &path)
{
    return path ? *path : QStringLiteral("null");
}

QString currentError()
{
    return describeException(std::current_exception());
}

} // namespace

MobileAudioRecordService::MobileAudioRecordService(std::unique_ptr<AudioRecorder> recorder, TaskRecorderHooks hooks)
    : m_recorder(std::move(recorder))
    , m_hooks(std::move(hooks))
{
    // The lambdas capture this, and m_amplitudes is destroyed before m_recorder, so the destructor
    // disconnects them explicitly.
    m_amplitudeConnection = QObject::connect(m_recorder.get(), &AudioRecorder::amplitudeChanged, m_recorder.get(),
                                             [this](const Amplitude &amplitude) { m_amplitudes.add(amplitude); });
    // The recorder keeps what it captured up to a device loss or a write failure; say so at once,
    // the file (or its absence) is reported at the stop.
    m_failedConnection = QObject::connect(m_recorder.get(), &AudioRecorder::failed, m_recorder.get(),
                                          [](const QString &message) {
                                              consoleLog(QStringLiteral("[REC] Recorder failed: ") + message);
                                          });
}

MobileAudioRecordService::~MobileAudioRecordService()
{
    QObject::disconnect(m_amplitudeConnection);
    QObject::disconnect(m_failedConnection);
}

void MobileAudioRecordService::setRecording(bool recording)
{
    if (m_hooks.setRecording)
        m_hooks.setRecording(recording);
}

QString MobileAudioRecordService::newRecordingPath(const QString &folder)
{
    const QDir dir(folder);
    qint64 milliseconds = Clock::instance().now().toMSecsSinceEpoch();
    QString path;
    // Counts up from the current milliseconds until a name is free. If recording_5000.m4a exists,
    // recording_5001.m4a is tried. A dangling symlink is also rejected, because exists() follows
    // links and would report it missing.
    do {
        path = dir.filePath(QStringLiteral("recording_%1.m4a").arg(milliseconds++));
    } while (QFileInfo::exists(path) || QFileInfo(path).isSymLink());
    return path;
}

QCoro::Task<> MobileAudioRecordService::start(std::optional<InputDevice> device)
{
    const auto self = shared_from_this();
    RecordConfig config; // AAC-LC, 128 kbit/s, 44.1 kHz, mono, no signal processing
    config.device = std::move(device);

    // Without permission nothing changes: the expected path and the recording flag stay as they
    // were.
    if (!co_await m_recorder->hasPermission(true)) {
        if (m_hooks.showMessage)
            m_hooks.showMessage(QStringLiteral("No recording permission"));
        co_return;
    }

    const QString path = newRecordingPath(ensureRecordingFolder());
    // A start while a recording runs must not lose that recording: a failure restores it.
    const std::optional<QString> previous = std::exchange(m_expectedPath, path);
    try {
        co_await m_recorder->start(config, path);
    } catch (...) {
        consoleLog(QStringLiteral("[REC] Failed to start recorder: ") + currentError());
        m_expectedPath = previous;
        // The flag follows whether an earlier path was restored, so a failed start with nothing
        // running reports not recording.
        setRecording(previous.has_value());
        throw;
    }
    setRecording(true);
}

QCoro::Task<std::optional<QString>> MobileAudioRecordService::stop()
{
    const auto self = shared_from_this();
    consoleLog(QStringLiteral("[REC] MobileAudioRecordService stop requested"));
    if (m_hooks.setDetecting)
        m_hooks.setDetecting(false);
    setRecording(false);
    // The expected path is cleared before any await, so a second stop arriving meanwhile takes the
    // not-recording branch.
    const std::optional<QString> expected = std::exchange(m_expectedPath, std::nullopt);

    if (!expected) {
        consoleLog(QStringLiteral("[REC] Not currently recording, nothing to stop"));
        try {
            if (co_await m_recorder->isRecording())
                co_await m_recorder->stop();
        } catch (...) {
            consoleLog(QStringLiteral("[REC] Error stopping inactive recorder: ") + currentError());
        }
        co_return std::nullopt;
    }

    std::optional<QString> actual;
    try {
        actual = co_await m_recorder->stop();
    } catch (...) {
        consoleLog(QStringLiteral("[REC] Error stopping recorder: ") + currentError());
        // A failed stop counts as no reported path and is logged as "null" in the mismatch line.
        actual.reset();
    }
    if (actual != expected)
        consoleLog(QStringLiteral("[REC] Recording path mismatch: ") + orNull(actual) + QStringLiteral(" != ") +
                   orNull(expected));

    if (actual && co_await isNonEmptyFile(actual)) {
        consoleLog(QStringLiteral("[REC] Valid audio file found at actual path: ") + *actual);
        co_return actual;
    }
    // Reached when the recorder reported no path, another path or an empty file; the file it was
    // told to write is used if it holds data.
    if (co_await isNonEmptyFile(expected)) {
        consoleLog(QStringLiteral("[REC] Falling back to expected audio path: ") + *expected);
        co_return expected;
    }
    consoleLog(QStringLiteral("[REC] Recording stopped but no non-empty audio file exists (actual: ") + orNull(actual) +
               QStringLiteral(", expected: ") + orNull(expected) + QStringLiteral(")"));
    co_return std::nullopt;
}

QCoro::Task<QList<InputDevice>> MobileAudioRecordService::getMicrophones()
{
    const auto self = shared_from_this();
    co_return co_await m_recorder->listInputDevices();
}

Stream<Amplitude> MobileAudioRecordService::onAmplitudeChanged(std::chrono::milliseconds interval)
{
    m_recorder->setAmplitudeInterval(interval);
    return m_amplitudes.stream();
}

QCoro::Task<bool> MobileAudioRecordService::isNonEmptyFile(std::optional<QString> path)
{
    if (!path || path->isEmpty())
        co_return false;
    struct stat info{};
    if (::stat(QFile::encodeName(*path).constData(), &info) != 0) {
        // A missing file or a path through a non-directory is the usual no-recording case and is
        // not logged; other stat errors are.
        if (errno != ENOENT && errno != ENOTDIR)
            consoleLog(QStringLiteral("[REC] Error checking file ") + *path + QStringLiteral(": ") +
                       QString::fromLocal8Bit(std::strerror(errno)));
        co_return false;
    }
    co_return S_ISREG(info.st_mode) && info.st_size > 0;
}

} // namespace kelvo
