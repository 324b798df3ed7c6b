/*
 * Streams PCM into an AAC-LC MP4 file through FFmpeg. The constructor opens the descriptor, the
 * encoder, a PcmConverter to the encoder's planar float format and the muxer, in that order,
 * ending with the header. write feeds the converter and encodes the full frames its FIFO holds.
 * finish drains the resampler, encodes the rest, flushes the encoder, writes the trailer and
 * closes the descriptor. The muxer writes through callbacks on the raw descriptor, and once finish
 * has released everything m_format is null, so write or finish throw.
 */
#include "ffmpeg/aac_file_writer.h"

#include "platform/audio/audio_error.h"
#include "ffmpeg/ffmpeg_support.h"
#include "ffmpeg/pcm_converter.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {
constexpr int kIoBufferSize = 32 * 1024;
}

AacFileWriter::AacFileWriter(const QString &path, const RecordConfig &config, const QAudioFormat &input)
    : m_path(path)
{
    quietFfmpegLog();
    try {
        openFile();
        openEncoder(config);
        m_converter = std::make_unique<PcmConverter>(input, m_codec->sample_rate, config.numChannels,
                                                     m_codec->sample_fmt);
        openMuxer();
    } catch (...) {
        abandon();
        throw;
    }
}

AacFileWriter::~AacFileWriter()
{
    releaseEncoder();
    closeFile();
}

void AacFileWriter::openFile()
{
    const QByteArray nativePath = QFile::encodeName(m_path);
    // Created private to the user from the first byte: recordings hold patients' voices.
    m_fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        throw AudioError(QStringLiteral("Could not create the recording file %1: %2")
                             .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info{};
    // Only a regular file is marked, so abandon removes nothing when the path named a device or
    // pipe.
    if (::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode)) {
        m_regularFile = true;
        ::fchmod(m_fd, 0600); // an existing file keeps its mode on open
    }
}

void AacFileWriter::openEncoder(const RecordConfig &config)
{
    const AVCodec *encoder = avcodec_find_encoder_by_name("aac");
    if (!encoder)
        throw AudioError(QStringLiteral("The AAC encoder is not available"));
    m_codec = avcodec_alloc_context3(encoder);
    if (!m_codec)
        throw AudioError(QStringLiteral("Could not set up the AAC encoder: out of memory"));
    m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_codec->sample_rate = config.sampleRate;
    m_codec->bit_rate = config.bitRate;
    m_codec->profile = FF_PROFILE_AAC_LOW;
    m_codec->time_base = AVRational{1, config.sampleRate};
    av_channel_layout_default(&m_codec->ch_layout, config.numChannels);
    // The MP4 container carries the decoder configuration once, in its header.
    m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The fast coder takes a fraction of the default's CPU time; speech loses nothing audible.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "aac_coder", "fast", 0);
    // The dictionary is freed before check, so a failed open throws without leaking it.
    const int opened = avcodec_open2(m_codec, encoder, &options);
    av_dict_free(&options);
    check(opened, "open the AAC encoder");

    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet)
        throw AudioError(QStringLiteral("Could not set up the AAC encoder: out of memory"));
}

void AacFileWriter::openMuxer()
{
    check(avformat_alloc_output_context2(&m_format, nullptr, "ipod", nullptr), "set up the .m4a file");
    m_stream = avformat_new_stream(m_format, nullptr);
    if (!m_stream)
        throw AudioError(QStringLiteral("Could not set up the .m4a file: out of memory"));
    check(avcodec_parameters_from_context(m_stream->codecpar, m_codec), "set up the .m4a file");
    m_stream->time_base = m_codec->time_base;

    auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
    // this is the opaque pointer the static callbacks use to reach m_fd; on failure no context
    // owns the buffer yet, hence av_free.
    m_format->pb = buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, &writeToFile, &seekInFile)
                          : nullptr;
    if (!m_format->pb) {
        av_free(buffer);
        throw AudioError(QStringLiteral("Could not set up the .m4a file: out of memory"));
    }
    // With custom I/O the format context does not free pb, so releaseEncoder frees the buffer and
    // context itself.
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    check(avformat_write_header(m_format, nullptr), "write the recording");
}

void AacFileWriter::write(QByteArrayView pcm)
{
    if (!m_format)
        throw AudioError(QStringLiteral("The recording file is already closed"));
    m_converter->push(pcm);
    encodeAvailable(false);
}

void AacFileWriter::finish()
{
    if (!m_format)
        throw AudioError(QStringLiteral("The recording file is already closed"));
    m_converter->flush();
    encodeAvailable(true);
    sendFrame(nullptr);
    check(av_write_trailer(m_format), "write the recording");
    releaseEncoder();
    if (const int error = closeFile())
        throw AudioError(QStringLiteral("Could not write the recording: ") +
                         QString::fromLocal8Bit(std::strerror(error)));
}

void AacFileWriter::encodeAvailable(bool final)
{
    AVAudioFifo *fifo = m_converter->fifo();
    const int frameSize = m_codec->frame_size > 0 ? m_codec->frame_size : 1024;
    const bool smallLast = m_codec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    // Mid-stream only full frames are encoded; the final pass also takes the remainder. With
    // 1024-sample frames and 2500 samples queued, write encodes two and leaves 452, which finish
    // encodes as a last frame.
    while (av_audio_fifo_size(fifo) >= frameSize || (final && av_audio_fifo_size(fifo) > 0)) {
        const int available = std::min(av_audio_fifo_size(fifo), frameSize);
        av_frame_unref(m_frame);
        m_frame->format = m_codec->sample_fmt;
        m_frame->sample_rate = m_codec->sample_rate;
        // Without the small-last-frame capability a short last frame keeps full size, with silence
        // after its real samples.
        m_frame->nb_samples = smallLast ? available : frameSize;
        check(av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout), "encode the recording");
        check(av_frame_get_buffer(m_frame, 0), "encode the recording");
        if (available < m_frame->nb_samples)
            av_samples_set_silence(m_frame->extended_data, 0, m_frame->nb_samples, m_codec->ch_layout.nb_channels,
                                   m_codec->sample_fmt);
        av_audio_fifo_read(fifo, reinterpret_cast<void **>(m_frame->extended_data), available);
        // Timestamps count samples in the 1/sampleRate time base, padding included.
        m_frame->pts = m_nextPts;
        m_nextPts += m_frame->nb_samples;
        sendFrame(m_frame);
    }
}

void AacFileWriter::sendFrame(AVFrame *frame)
{
    check(avcodec_send_frame(m_codec, frame), "encode the recording");
    for (;;) {
        const int result = avcodec_receive_packet(m_codec, m_packet);
        // EAGAIN means the encoder needs more input, and EOF follows the null frame from finish;
        // both end this drain normally.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        check(result, "encode the recording");
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        check(av_write_frame(m_format, m_packet), "write the recording");
        // A write failure may surface only in the I/O context.
        check(m_format->pb->error, "write the recording");
    }
}

void AacFileWriter::check(int result, const char *step)
{
    if (result < 0)
        throw AudioError(QStringLiteral("Could not %1: %2").arg(QLatin1String(step), ffmpegErrorText(result)));
}

int AacFileWriter::writeToFile(void *opaque, uint8_t *data, int size)
{
    auto *self = static_cast<AacFileWriter *>(opaque);
    int written = 0;
    while (written < size) {
        // Partial writes are continued and signal interruptions retried; a zero-byte write becomes
        // EIO so the loop cannot spin.
        const ssize_t result = ::write(self->m_fd, data + written, size_t(size - written));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        if (result == 0)
            return AVERROR(EIO);
        written += int(result);
    }
    return written;
}

int64_t AacFileWriter::seekInFile(void *opaque, int64_t offset, int whence)
{
    auto *self = static_cast<AacFileWriter *>(opaque);
    // AVSEEK_SIZE asks for the file size rather than a seek; AVSEEK_FORCE is masked off before
    // lseek.
    if (whence & AVSEEK_SIZE) {
        struct stat info{};
        return ::fstat(self->m_fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    const off_t result = ::lseek(self->m_fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return result < 0 ? AVERROR(errno) : int64_t(result);
}

void AacFileWriter::releaseEncoder()
{
    if (m_format) {
        if (m_format->pb) {
            // Freed through pb->buffer because avio may have replaced the buffer it was given.
            av_freep(&m_format->pb->buffer);
            avio_context_free(&m_format->pb);
        }
        avformat_free_context(m_format);
        m_format = nullptr;
        m_stream = nullptr;
    }
    // These frees null their pointers, so releaseEncoder may run again from the destructor after
    // finish or abandon.
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
    m_converter.reset();
}

int AacFileWriter::closeFile()
{
    if (m_fd < 0)
        return 0;
    const int result = ::close(m_fd);
    // errno is saved at once. m_fd is cleared even on failure so the descriptor is never closed
    // twice, and EINTR counts as success.
    const int error = errno;
    m_fd = -1;
    // Some file systems report a failed write only on close.
    return result < 0 && error != EINTR ? error : 0;
}

void AacFileWriter::abandon()
{
    releaseEncoder();
    closeFile();
    if (m_regularFile)
        QFile::remove(m_path);
    // Cleared so a second abandon removes nothing.
    m_regularFile = false;
}

} // namespace kelvo
