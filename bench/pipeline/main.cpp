// The recording pipeline's figures, on the sound server of the audio tests (bench/pipeline/run
// starts one when none is running):
//   recorder_start_ms      from `start` to the first captured buffer, median of 20 recordings
//   recording_cpu_percent  process CPU time over wall time while recording 30 s of dense sound,
//                          in percent of one core
// Options: --seconds N shortens the CPU measurement.
#include "platform/audio/linux/qt_ffmpeg_audio_recorder.h"

#include "sound_room.h"
#include "task_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 30;
    const QStringList arguments = app.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--seconds")); at >= 0 && at + 1 < arguments.size())
        seconds = std::max(1, arguments[at + 1].toInt());
    if (!test::soundServerRunning()) {
        std::fprintf(stderr, "bench_pipeline: no PulseAudio server; run it through scripts/bench pipeline\n");
        return 1;
    }
    QTemporaryDir dir;
    QtFfmpegAudioRecorder recorder;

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
        test::waitForTask(recorder.start(RecordConfig{}, path));
        if (firstBufferMs < 0)
            loop.exec();
        if (firstBufferMs < 0) {
            std::fprintf(stderr, "bench_pipeline: no sound captured within 5 s\n");
            return 1;
        }
        startTimes.push_back(firstBufferMs);
        test::waitForTask(recorder.stop());
        sleepMs(50);
    }
    std::sort(startTimes.begin(), startTimes.end());
    std::printf("recorder_start_ms: %.1f\n", (startTimes[9] + startTimes[10]) / 2);
    std::fflush(stdout);

    // Dense sound keeps the encoder at its busiest.
    const QString noise = test::noiseWav(QDir(dir.path()), seconds + 2);
    QProcess player;
    test::playIntoRoom(player, noise);
    sleepMs(500);
    test::waitForTask(recorder.start(RecordConfig{}, dir.filePath(QStringLiteral("cpu.m4a"))));
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    sleepMs(seconds * 1000);
    const double cpu = processCpuSeconds() - cpuBefore;
    const double wallSeconds = wall.elapsed() / 1000.0;
    test::waitForTask(recorder.stop());
    player.kill();
    player.waitForFinished();
    std::printf("recording_cpu_percent: %.2f\n", 100.0 * cpu / wallSeconds);
    return 0;
}
