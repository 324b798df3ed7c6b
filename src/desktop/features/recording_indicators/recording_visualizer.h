#pragma once

#include "desktop/binding/widget_ref.h"
#include "platform/async/clock.h"

#include <QColor>
#include <QWidget>

#include <chrono>

namespace kelvo {

class RoundedClip;
class WaveformBars;

// The running recorder's level as moving waveform bars, on green while the microphone hears a
// voice and on grey otherwise, clipped to a rounded rectangle. It turns green at the first
// reading above −35 dBFS and grey 2 s after the last such reading (the voice-off timer starts
// at the first quiet reading after a voice and is not restarted by further quiet ones).
//
// It reads `recorderAmplitudeProvider` through the scope above it, so a page that overrides
// that holder in its own nested scope (the microphone test, with the test recorder's levels)
// shows its own levels while every other indicator keeps the task recorder's. It fills the
// size its parent gives it.
class RecordingVisualizer : public QWidget
{
    Q_OBJECT

public:
    // Fixed: the physician's silence threshold of the microphone test does not apply here.
    static constexpr double kVoiceThresholdDbfs = -35.0;
    static constexpr std::chrono::milliseconds kVoiceHold{2000};
    static constexpr qreal kCornerRadius = 20.0;
    static const QColor kVoiceColor;   // green
    static const QColor kSilenceColor; // grey

    explicit RecordingVisualizer(QWidget *parent = nullptr);

    bool hasVoice() const { return m_voice; }
    QColor backgroundColor() const;
    WaveformBars *bars() const { return m_bars; }

    QSize sizeHint() const override;

signals:
    void voiceChanged(bool voice);

private:
    void onReading(double level);
    void setVoice(bool voice);

    WaveformBars *m_bars;
    RoundedClip *m_clip;
    bool m_voice = false;
    ClockTimer m_voiceOff; // cancelled when the widget goes
    WidgetRef m_ref;
};

} // namespace kelvo
