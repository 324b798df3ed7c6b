#pragma once

#include "desktop/features/recording_indicators/visualizer_while_recording.h"

namespace kelvo {

// The session-start screen's indicator: the RecordingVisualizer while the AI session records,
// else a crossed-out microphone of size 48. It fills the size its parent gives it (50 × 50 on
// the session-start screen).
class LargeRecordingAvatar : public VisualizerWhileRecording
{
    Q_OBJECT

public:
    static constexpr int kIconSize = 48;

    explicit LargeRecordingAvatar(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(50, 50); }
};

} // namespace kelvo
