#pragma once

// Recordings in the app's upload format (AAC-LC in an .m4a file, 44.1 kHz mono, 128 kbit/s),
// made with espeak-ng and the ffmpeg program, for tests of what reads uploaded recordings.
#include "sound_room.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace kelvo::test {

namespace detail {
inline QStringList m4aOutput(double seconds, const QString &path)
{
    return {QStringLiteral("-t"), QString::number(seconds, 'f', 3), QStringLiteral("-ac"), QStringLiteral("1"),
            QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-c:a"), QStringLiteral("aac"),
            QStringLiteral("-b:a"), QStringLiteral("128k"), QStringLiteral("-y"), path};
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace detail

// Spoken text, padded with silence to `seconds`; empty when a tool is missing or fails.
inline QByteArray speechM4a(const QDir &dir, const QString &text, double seconds)
{
    const QString wav = speechWav(dir, text, QStringLiteral("speech-for-m4a.wav"));
    const QString path = dir.filePath(QStringLiteral("speech.m4a"));
    if (wav.isEmpty() ||
        !runTool(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-i"), wav,
                                                       QStringLiteral("-af"), QStringLiteral("apad")} +
                                               detail::m4aOutput(seconds, path)))
        return {};
    return detail::readAll(path);
}

// Digital silence of `seconds`; empty when ffmpeg is missing or fails.
inline QByteArray silentM4a(const QDir &dir, double seconds)
{
    const QString path = dir.filePath(QStringLiteral("silence.m4a"));
    if (!runTool(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                                       QStringLiteral("-i"), QStringLiteral("anullsrc=r=44100:cl=mono")} +
                                               detail::m4aOutput(seconds, path)))
        return {};
    return detail::readAll(path);
}

} // namespace kelvo::test
