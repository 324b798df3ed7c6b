/*
 * Turns an uploaded recording into two transcript lines: one giving its length and loudness, and
 * one with the words PocketSphinx recognised. listen writes the upload into a private temporary
 * folder. It runs FFmpeg once, both to measure volume and to convert to 16 kHz mono 16-bit WAV,
 * then takes the length from the WAV header. It then runs the recognizer with a timeout that grows
 * with that length. runProgram sorts each child run into finished, failed, missing or timed out,
 * and every failure becomes a readable line rather than an exception.
 */
#include "recording_listener.h"

#include "child_process.h"

#include <QCoro/QCoroProcess>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <optional>

namespace kelvo::localcloud {

namespace {

using std::chrono::milliseconds;

// The outcome stays failed unless set otherwise. The output buffers are filled only when the
// program ends within its timeout.
struct ProgramRun
{
    enum class Outcome { finished, failed, missing, timedOut };
    Outcome outcome = Outcome::failed;
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs a program with its arguments (no shell), reading nothing from stdin; a program still
// running after `timeout` is killed.
QCoro::Task<ProgramRun> runProgram(QString program, QStringList arguments, milliseconds timeout)
{
    ProgramRun run;
    // Looked up first: the awaitable start sees a missing program only at its own timeout.
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty()) {
        run.outcome = ProgramRun::Outcome::missing;
        co_return run;
    }
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    // A null stdin means a program that tries to read input sees end-of-file instead of hanging
    // until the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    endWithLocalCloud(process);
    const bool started = co_await qCoro(process).start(QIODevice::ReadOnly, std::chrono::seconds(10));
    if (!started) {
        // A start that fails outright is reported as missing; any other start failure is reported
        // as failed.
        run.outcome = process.error() == QProcess::FailedToStart ? ProgramRun::Outcome::missing : ProgramRun::Outcome::failed;
        co_return run;
    }
    const bool finished = co_await qCoro(process).waitForFinished(timeout);
    if (!finished) {
        // After the kill it waits up to 5 s more, so the process has ended before the QProcess is
        // destroyed.
        process.kill();
        co_await qCoro(process).waitForFinished(std::chrono::seconds(5));
        run.outcome = ProgramRun::Outcome::timedOut;
        co_return run;
    }
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    // Only a normal exit with code 0 counts as finished; a crash or non-zero code is failed.
    run.outcome = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? ProgramRun::Outcome::finished
                                                                                          : ProgramRun::Outcome::failed;
    co_return run;
}

QString seconds(milliseconds duration)
{
    // Truncates, e.g. 1500 ms gives "1".
    return QString::number(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

// Why a program did not do its work, for the transcript line.
QString failureReason(const QString &program, const ProgramRun &run, milliseconds timeout)
{
    switch (run.outcome) {
    case ProgramRun::Outcome::missing:
        return program + QStringLiteral(" not found");
    case ProgramRun::Outcome::timedOut:
        return program + QStringLiteral(" timed out after ") + seconds(timeout) + QStringLiteral(" s");
    case ProgramRun::Outcome::failed:
    case ProgramRun::Outcome::finished:
        break;
    }
    // failed, and finished if it is ever passed, both read "<program> failed".
    return program + QStringLiteral(" failed");
}

// The length of a PCM WAV file's sound, from its format and data chunks; nullopt when the
// file is no such WAV.
std::optional<double> wavSeconds(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    // Only the first 4096 bytes are searched, so a data chunk starting beyond them gives nullopt.
    const QByteArray head = file.read(4096);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return std::nullopt;
    quint32 bytesPerSecond = 0;
    for (qsizetype at = 12; at + 8 <= head.size();) {
        const QByteArray id = head.mid(at, 4);
        // Chunk sizes and the byte rate are little-endian, as in every RIFF file.
        const quint32 chunkSize = qFromLittleEndian<quint32>(head.constData() + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && body + 12 <= head.size())
            bytesPerSecond = qFromLittleEndian<quint32>(head.constData() + body + 8);
        if (id == "data") {
            // The data run to the end of the file (the size field of a file written as a
            // stream may be left unset).
            if (bytesPerSecond == 0)
                return std::nullopt;
            // Example: 16 kHz mono 16-bit audio has 32000 bytes/s, so 64000 bytes after the data
            // header give 2.0 s.
            return double(size - body) / bytesPerSecond;
        }
        // Chunks are padded to an even length, so a 17-byte chunk is followed 18 bytes after its
        // body starts.
        at = body + qsizetype(chunkSize) + (chunkSize & 1);
    }
    return std::nullopt;
}

// A level volumedetect printed ("-21.9", "-91.0", "-inf") with one decimal.
QString level(const QString &log, const QString &name)
{
    // Matches lines such as "mean_volume: -21.93 dB"; the captured number is printed with one
    // decimal, -21.9.
    const QRegularExpression pattern(name + QStringLiteral(":\\s*(\\S+)\\s*dB"));
    const QRegularExpressionMatch match = pattern.match(log);
    if (!match.hasMatch())
        return QStringLiteral("-inf"); // no samples were measured
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    // A captured value that does not parse as a number also reads as -inf.
    return ok ? QString::number(value, 'f', 1) : QStringLiteral("-inf");
}

HeardRecording notDecoded(const QString &reason)
{
    // When the audio cannot be decoded, the heard line always says so, since there is nothing to
    // recognise.
    return {QStringLiteral("Audio: not decoded (") + reason + QLatin1Char(')'),
            QStringLiteral("Heard: not transcribed (audio not decoded)")};
}

QString notTranscribed(const QString &reason)
{
    return QStringLiteral("Heard: not transcribed (") + reason + QLatin1Char(')');
}

} // namespace

RecordingListener::RecordingListener(ListenerPrograms programs)
    : m_programs(std::move(programs))
{
}

QCoro::Task<HeardRecording> RecordingListener::listen(QByteArray audio) const
{
    // An empty upload is reported without creating a folder or running any program.
    if (audio.isEmpty())
        co_return notDecoded(QStringLiteral("empty upload"));

    // Owner-only folder (mkdtemp); removed with everything in it when this returns.
    const QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("kelvo-localcloud-audio-XXXXXX")));
    const QString upload = folder.filePath(QStringLiteral("upload"));
    const QString wav = folder.filePath(QStringLiteral("speech.wav"));
    QFile uploadFile(upload);
    // An invalid folder, a failed open or a short write all give the same "cannot write" line.
    if (!folder.isValid() || !uploadFile.open(QIODevice::WriteOnly) || uploadFile.write(audio) != audio.size() ||
        !uploadFile.flush())
        co_return notDecoded(QStringLiteral("cannot write a temporary file"));
    uploadFile.close();

    // One decoding: the levels as volumedetect measures them, and the WAV the recognizer reads.
    const QStringList decodeArguments{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
                                      QStringLiteral("-i"), upload, QStringLiteral("-vn"), QStringLiteral("-af"),
                                      QStringLiteral("volumedetect"), QStringLiteral("-ac"), QStringLiteral("1"),
                                      QStringLiteral("-ar"), QStringLiteral("16000"), QStringLiteral("-c:a"),
                                      QStringLiteral("pcm_s16le"), QStringLiteral("-f"), QStringLiteral("wav"),
                                      QStringLiteral("-y"), wav};
    const ProgramRun decoding = co_await runProgram(m_programs.ffmpeg, decodeArguments, m_programs.decodeTimeout);
    // A failed run means FFmpeg started and exited badly, so the upload is taken to be unreadable.
    // Missing and timed-out runs go through failureReason instead.
    if (decoding.outcome == ProgramRun::Outcome::failed)
        co_return notDecoded(QStringLiteral("not a recording FFmpeg can read"));
    if (decoding.outcome != ProgramRun::Outcome::finished)
        co_return notDecoded(failureReason(QStringLiteral("ffmpeg"), decoding, m_programs.decodeTimeout));
    // An FFmpeg exit of 0 is not enough; the WAV must also have a readable header and data chunk.
    const std::optional<double> length = wavSeconds(wav);
    if (!length)
        co_return notDecoded(QStringLiteral("ffmpeg wrote no sound"));
    const QString log = QString::fromUtf8(decoding.standardError);

    // From here on the audio line is always filled in, even if recognition fails later.
    HeardRecording heard;
    heard.audioLine = QStringLiteral("Audio: %1 s, mean level %2 dB, peak level %3 dB")
                          .arg(QString::number(*length, 'f', 2), level(log, QStringLiteral("mean_volume")),
                               level(log, QStringLiteral("max_volume")));

    const QDir model(m_programs.modelDir);
    const QString acoustic = model.filePath(QStringLiteral("en-us"));
    const QString language = model.filePath(QStringLiteral("en-us.lm.bin"));
    const QString dictionary = model.filePath(QStringLiteral("cmudict-en-us.dict"));
    // All three model parts must be present under modelDir; otherwise the audio line is kept and
    // recognition is skipped.
    if (!QFileInfo(acoustic).isDir() || !QFileInfo::exists(language) || !QFileInfo::exists(dictionary)) {
        heard.heardLine = notTranscribed(QStringLiteral("the English model is not installed"));
        co_return heard;
    }
    // The timeout is the base plus two seconds per second of audio, capped at the limit. E.g. a 30
    // s base and a 12.5 s recording give 55 s, unless the limit is lower.
    const milliseconds recognizeTimeout =
        std::min(m_programs.recognizeTimeoutLimit, m_programs.recognizeTimeout + milliseconds(qint64(*length * 2000)));
    const QStringList recognizeArguments{QStringLiteral("-infile"), wav, QStringLiteral("-hmm"), acoustic,
                                         QStringLiteral("-lm"), language, QStringLiteral("-dict"), dictionary,
                                         QStringLiteral("-logfn"), QStringLiteral("/dev/null")};
    const ProgramRun recognizing = co_await runProgram(m_programs.pocketsphinx, recognizeArguments, recognizeTimeout);
    if (recognizing.outcome != ProgramRun::Outcome::finished) {
        heard.heardLine = notTranscribed(failureReason(QStringLiteral("pocketsphinx"), recognizing, recognizeTimeout));
        co_return heard;
    }
    // One hypothesis line per utterance.
    const QString words = QString::fromUtf8(recognizing.standardOutput).simplified();
    // Output that is empty or only whitespace reads as "nothing recognised".
    heard.heardLine = words.isEmpty() ? QStringLiteral("Heard: nothing recognised") : QStringLiteral("Heard: ") + words;
    co_return heard;
}

} // namespace kelvo::localcloud
