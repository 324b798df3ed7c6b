#pragma once

// The "room" of the audio tests: sound played into PulseAudio's null sink, which the remapped
// source (the default input) hears. scripts/test starts that sound server.
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace kelvo::test {

// Runs a helper program to its end; false when it is missing or fails.
inline bool runTool(const QString &program, const QStringList &arguments, int timeoutMs = 30000)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Speech as a WAV file made by espeak-ng (about 0.4 s per word).
inline QString speechWav(const QDir &dir, const QString &text, const QString &name = QStringLiteral("speech.wav"))
{
    const QString path = dir.filePath(name);
    return runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), path, text}) ? path : QString();
}

// White noise at half of full scale: dense sound that keeps an encoder busy.
inline QString noiseWav(const QDir &dir, double seconds, const QString &name = QStringLiteral("noise.wav"))
{
    const QString path = dir.filePath(name);
    return runTool(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                           QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                                           QStringLiteral("16"), path, QStringLiteral("synth"),
                                           QString::number(seconds), QStringLiteral("whitenoise"),
                                           QStringLiteral("vol"), QStringLiteral("0.5")})
               ? path
               : QString();
}

// Plays a file into the room in real time; the process ends when the sound has been played.
inline void playIntoRoom(QProcess &player, const QString &wavPath)
{
    player.start(QStringLiteral("paplay"), {wavPath});
}

// Plays a file into the room and waits, with the event loop running (recorders keep
// capturing), until it has been played; false when playing failed.
inline bool playIntoRoomAndWait(const QString &wavPath, int timeoutMs = 20000)
{
    QProcess player;
    QEventLoop loop;
    QObject::connect(&player, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&player, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    playIntoRoom(player, wavPath);
    loop.exec();
    return player.state() == QProcess::NotRunning && player.exitStatus() == QProcess::NormalExit &&
           player.exitCode() == 0;
}

// Whether the sound server of the audio tests is reachable.
inline bool soundServerRunning()
{
    return runTool(QStringLiteral("pactl"), {QStringLiteral("info")}, 5000);
}

} // namespace kelvo::test
