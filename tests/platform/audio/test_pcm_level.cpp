// Level readings in dBFS from captured PCM of each sample format a device may deliver.
#include "platform/audio/amplitude.h"
#include "platform/audio/linux/pcm_level.h"

#include <QTest>

#include <cstdint>
#include <cstring>

using namespace kelvo;

namespace {

template<typename Sample>
QByteArray samples(std::initializer_list<Sample> values)
{
    QByteArray bytes;
    for (Sample value : values)
        bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
    return bytes;
}

} // namespace

class TestPcmLevel : public QObject
{
    Q_OBJECT

private slots:
    void peakLevel_data()
    {
        QTest::addColumn<QByteArray>("pcm");
        QTest::addColumn<QAudioFormat::SampleFormat>("format");
        QTest::addColumn<double>("dbfs");
        // An empty buffer reads as Amplitude::kSilence, the same value that all-zero samples give
        // below.
        QTest::newRow("no samples") << QByteArray() << QAudioFormat::Int16 << Amplitude::kSilence;
        QTest::newRow("int16 silence") << samples<int16_t>({0, 0, 0}) << QAudioFormat::Int16 << Amplitude::kSilence;
        // -32768 has magnitude 32768, the full 16-bit scale, so the reading is 0 dBFS; the 0 and 5
        // around it don't change a reading taken from the largest magnitude.
        QTest::newRow("int16 full scale negative") << samples<int16_t>({0, -32768, 5}) << QAudioFormat::Int16 << 0.0;
        // 16384 / 32768 = 0.5 and 20·log10(0.5) ≈ -6.0206; the smaller 100 and -200 leave the peak
        // where it is.
        QTest::newRow("int16 half") << samples<int16_t>({100, 16384, -200}) << QAudioFormat::Int16 << -6.0206;
        // One step out of 32768 gives 20·log10(1/32768) ≈ -90.309.
        QTest::newRow("int16 one step") << samples<int16_t>({1}) << QAudioFormat::Int16 << -90.309;
        // The extra byte can't form a whole 16-bit sample, so the reading stays that of 16384
        // alone.
        QTest::newRow("int16 odd trailing byte ignored") << samples<int16_t>({16384}) + QByteArray(1, '\x7f')
                                                         << QAudioFormat::Int16 << -6.0206;
        // 0.1 is the larger magnitude, and 20·log10(0.1) = -20.
        QTest::newRow("float tenth") << samples<float>({0.1f, -0.05f}) << QAudioFormat::Float << -20.0;
        // 1.5 would be about +3.5 dBFS, but the reading stops at 0.
        QTest::newRow("float over full scale clamps") << samples<float>({1.5f}) << QAudioFormat::Float << 0.0;
        // Unsigned 8-bit samples are centred on 128, so 128 is zero amplitude.
        QTest::newRow("uint8 midpoint is silence") << samples<uint8_t>({128, 128}) << QAudioFormat::UInt8
                                                   << Amplitude::kSilence;
        // 192 - 128 = 64, which is half of 128, so the reading is -6.0206.
        QTest::newRow("uint8 half") << samples<uint8_t>({192}) << QAudioFormat::UInt8 << -6.0206;
        // 2^30 over the 2^31 full scale is 0.5.
        QTest::newRow("int32 half") << samples<int32_t>({1 << 30}) << QAudioFormat::Int32 << -6.0206;
    }

    void peakLevel()
    {
        QFETCH(QByteArray, pcm);
        QFETCH(QAudioFormat::SampleFormat, format);
        QFETCH(double, dbfs);
        // A tolerance of 0.01 dB lets the rounded expected values pass, and on failure the message
        // shows the reading that was actually computed.
        QVERIFY2(std::abs(peakLevelDbfs(pcm, format) - dbfs) < 0.01, qPrintable(QString::number(peakLevelDbfs(pcm, format))));
    }
};

QTEST_GUILESS_MAIN(TestPcmLevel)
#include "test_pcm_level.moc"
