/*
 * Owns one file recording's writer on the encode thread. begin takes the writer, encode writes
 * each batch and finish completes the file. The first write or finish error abandons the writer
 * and emits failed, so later batches are ignored. The error is kept and reported once by finished.
 */
#include "platform/audio/linux/file_encode_worker.h"

#include "platform/audio/audio_error.h"
#include "platform/audio/linux/ffmpeg_codecs.h"

namespace kelvo {

FileEncodeWorker::FileEncodeWorker() = default;
FileEncodeWorker::~FileEncodeWorker() = default;

void FileEncodeWorker::begin(AacFileSink *writer)
{
    m_writer.reset(writer);
    m_error.clear();
}

void FileEncodeWorker::encode(const QByteArray &pcm)
{
    if (!m_writer)
        return;
    try {
        m_writer->write(pcm);
    } catch (const AudioError &error) {
        fail(error.message());
    }
}

void FileEncodeWorker::finish()
{
    if (m_writer) {
        try {
            m_writer->finish();
            m_writer.reset();
        } catch (const AudioError &error) {
            fail(error.message());
        }
    }
    // Taken out, so a later finish does not report this recording's error again.
    const QString error = std::exchange(m_error, QString());
    emit finished(error);
}

void FileEncodeWorker::fail(const QString &message)
{
    m_writer->abandon();
    m_writer.reset();
    m_error = message;
    emit failed(message);
}

} // namespace kelvo
