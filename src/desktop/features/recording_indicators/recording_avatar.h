#pragma once

#include "desktop/features/recording_indicators/visualizer_while_recording.h"

namespace kelvo {

// A round avatar, 40 across, that shows the recording: the RecordingVisualizer while the AI
// session records, else a microphone icon on the primary-container colour. Display only: the
// screens that embed it attach their own gestures (a click stops the session, and so on).
class RecordingAvatar : public VisualizerWhileRecording
{
    Q_OBJECT

public:
    static constexpr int kDiameter = 40;

    explicit RecordingAvatar(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(kDiameter, kDiameter); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kelvo
