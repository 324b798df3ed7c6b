#pragma once

#include "platform/audio/linux/ffmpeg_codecs.h"
#include "platform/audio/record_config.h"

#include <QAudioFormat>
#include <QByteArrayView>
#include <QString>

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace kelvo {

class PcmConverter;

// Encodes PCM into an AAC-LC .m4a file (MP4, "ipod" flavour) as it arrives. The file is created
// with mode 0600 and becomes complete (playable) with `finish`. Every failure throws AudioError;
// after a failure the writer is finished with and `abandon` removes the unusable file.
// Not thread-affine: may be created on one thread and used on another, one at a time.
class AacFileWriter final : public AacFileSink
{
public:
    // `input` is the format of the PCM handed to `write`; the file gets the config's sample
    // rate, channel count and bit rate.
    AacFileWriter(const QString &path, const RecordConfig &config, const QAudioFormat &input);
    ~AacFileWriter() override;
    AacFileWriter(const AacFileWriter &) = delete;
    AacFileWriter &operator=(const AacFileWriter &) = delete;

    void write(QByteArrayView pcm) override;
    // Encodes the rest, writes the file's index and closes it.
    void finish() override;
    // Closes and removes the file (it is not playable without `finish`).
    void abandon() override;

    const QString &path() const override { return m_path; }

private:
    void openFile();
    void openEncoder(const RecordConfig &config);
    void openMuxer();
    void encodeAvailable(bool final);
    void sendFrame(AVFrame *frame);
    void check(int result, const char *step);
    void releaseEncoder();
    int closeFile(); // 0 or the errno of a failed close

    static int writeToFile(void *opaque, uint8_t *data, int size);
    static int64_t seekInFile(void *opaque, int64_t offset, int whence);

    QString m_path;
    int m_fd = -1;
    bool m_regularFile = false;
    AVCodecContext *m_codec = nullptr;
    AVFormatContext *m_format = nullptr;
    AVStream *m_stream = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    std::unique_ptr<PcmConverter> m_converter;
    int64_t m_nextPts = 0;
};

} // namespace kelvo
