#include "desktop/features/recording_indicators/recording_visualizer.h"

#include "core/providers/recording_service_providers.h"
#include "desktop/widgets/shimmer.h"
#include "desktop/widgets/waveform_bars.h"

#include <QVBoxLayout>

namespace kelvo {

const QColor RecordingVisualizer::kVoiceColor = QColor(0x4C, 0xAF, 0x50);
const QColor RecordingVisualizer::kSilenceColor = QColor(0x9E, 0x9E, 0x9E);

namespace {

// The bars with some room around them inside the rounded background.
QWidget *padded(QWidget *bars)
{
    auto *inset = new QWidget;
    auto *layout = new QVBoxLayout(inset);
    layout->setContentsMargins(6, 5, 6, 5);
    layout->addWidget(bars);
    return inset;
}

} // namespace

RecordingVisualizer::RecordingVisualizer(QWidget *parent)
    : QWidget(parent)
    , m_bars(new WaveformBars)
    , m_clip(new RoundedClip(padded(m_bars), kCornerRadius, this))
    , m_ref(this)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_clip);
    m_clip->setBackground(kSilenceColor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // Every new reading of the stream; a holder that reloads (a new stream) or fails keeps its
    // last reading, which is not a new one.
    m_ref.listen(recorderAmplitudeProvider, [this](const AsyncValue<Amplitude> &next) {
        if (next.isLoading() || next.hasError() || !next.hasValue())
            return;
        onReading(next.value().current);
    });
}

QColor RecordingVisualizer::backgroundColor() const
{
    return m_clip->background();
}

QSize RecordingVisualizer::sizeHint() const
{
    return QSize(40, 40);
}

void RecordingVisualizer::onReading(double level)
{
    m_bars->addLevel(level);
    if (level > kVoiceThresholdDbfs) {
        m_voiceOff.cancel();
        setVoice(true);
        return;
    }
    // Quiet, or not a number: the voice goes 2 s after the first quiet reading.
    if (m_voice && !m_voiceOff.isActive())
        m_voiceOff = Clock::instance().startTimer(kVoiceHold, [this] { setVoice(false); });
}

void RecordingVisualizer::setVoice(bool voice)
{
    if (m_voice == voice)
        return;
    m_voice = voice;
    m_clip->setBackground(voice ? kVoiceColor : kSilenceColor);
    emit voiceChanged(voice);
}

} // namespace kelvo
