// The recording pipeline's figures, on the sound server of the audio tests (bench/pipeline/run
// starts one when none is running):
//   recorder_start_ms      from `start` to the first captured buffer, median of 20 recordings
//   recording_cpu_percent  process CPU time over wall time while recording 30 s of dense sound,
//                          in percent of one core
//   upload_peak_extra_ratio  peak memory added while building the processAiTaskV2 request of a
//                            60-minute recording (57.6 MB at 128 kbit/s), over the file's size
//   upload_cpu_s             CPU seconds of that build
// Options: --seconds N shortens the CPU measurement.
#include "core/services/cloud_function_requests.h"
#include "platform/audio/linux/qt_ffmpeg_audio_recorder.h"

#include "sound_room.h"
#include "coro_wait.h"
#include "process_memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace kelvo;

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void sleepMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Builds the request body of a 60-minute recording and prints its memory and CPU figures.
void benchUpload(const QTemporaryDir &dir)
{
    constexpr qint64 fileSize = 128000LL / 8 * 3600; // 60 min of AAC at 128 kbit/s
    const QString path = dir.filePath(QStringLiteral("recording_60min.m4a"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (qint64 written = 0; written < fileSize; written += chunk.size()) {
            const qint64 size = std::min<qint64>(chunk.size(), fileSize - written);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            file.write(chunk.constData(), size);
        }
    }
    cloud_functions::ProcessTaskRequest request;
    request.taskId = QStringLiteral("bench-task");
    request.patientId = QStringLiteral("bench-patient");
    request.screenshots = QList<QByteArray>{QByteArray(400000, 'p'), QByteArray(400000, 'q')};
    request.createdAt = QDateTime::currentDateTime();
    request.location = QStringLiteral("us");

    const test::PeakMemory peak;
    const double cpuBefore = processCpuSeconds();
    qint64 bodySize = 0;
    {
        QFile audio(path);
        audio.open(QIODevice::ReadOnly);
        const QByteArray body = cloud_functions::processTaskRequestBody(request, audio);
        bodySize = body.size();
    }
    const double cpu = processCpuSeconds() - cpuBefore;
    const qint64 grownKb = peak.grownKb();
    if (bodySize < fileSize)
        std::fprintf(stderr, "bench_pipeline: the request body is shorter than the recording\n");
    std::printf("upload_peak_extra_ratio: %.2f\n", double(grownKb) * 1024.0 / double(fileSize));
    std::printf("upload_cpu_s: %.3f\n", cpu);
    QFile::remove(path);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 30;
    const QStringList arguments = app.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--seconds")); at >= 0 && at + 1 < arguments.size())
        seconds = std::max(1, arguments[at + 1].toInt());
    {
        std::fprintf(stderr, "bench_pipeline: building the upload request of a 60-minute recording\n");
        const QTemporaryDir uploadDir;
        benchUpload(uploadDir);
        std::fflush(stdout);
    }
    if (!test::soundServerRunning()) {
        std::fprintf(stderr, "bench_pipeline: no PulseAudio server; run it through scripts/bench pipeline\n");
        return 1;
    }
    QTemporaryDir dir;
    QtFfmpegAudioRecorder recorder;

    std::fprintf(stderr, "bench_pipeline: timing 20 recorder starts\n");
    std::vector<double> startTimes;
    for (int i = 0; i < 20; ++i) {
        const QString path = dir.filePath(QStringLiteral("start_%1.m4a").arg(i));
        QElapsedTimer timer;
        double firstBufferMs = -1;
        QEventLoop loop;
        QObject::connect(&recorder, &AudioRecorder::captureStarted, &loop, [&] {
            firstBufferMs = double(timer.nsecsElapsed()) / 1e6;
            loop.quit();
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        timer.start();
        test::waitFor(recorder.start(RecordConfig{}, path));
        if (firstBufferMs < 0)
            loop.exec();
        if (firstBufferMs < 0) {
            std::fprintf(stderr, "bench_pipeline: no sound captured within 5 s\n");
            return 1;
        }
        startTimes.push_back(firstBufferMs);
        test::waitFor(recorder.stop());
        sleepMs(50);
    }
    std::sort(startTimes.begin(), startTimes.end());
    std::printf("recorder_start_ms: %.1f\n", (startTimes[9] + startTimes[10]) / 2);
    std::fflush(stdout);

    // Dense sound keeps the encoder at its busiest.
    std::fprintf(stderr, "bench_pipeline: recording %d s of dense sound for the CPU figure\n", seconds);
    const QString noise = test::noiseWav(QDir(dir.path()), seconds + 2);
    QProcess player;
    test::playIntoRoom(player, noise);
    sleepMs(500);
    test::waitFor(recorder.start(RecordConfig{}, dir.filePath(QStringLiteral("cpu.m4a"))));
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    sleepMs(seconds * 1000);
    const double cpu = processCpuSeconds() - cpuBefore;
    const double wallSeconds = wall.elapsed() / 1000.0;
    test::waitFor(recorder.stop());
    player.kill();
    player.waitForFinished();
    std::printf("recording_cpu_percent: %.2f\n", 100.0 * cpu / wallSeconds);
    return 0;
}
