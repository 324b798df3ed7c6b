/*
 * Gives VisualizerWhileRecording a crossed-out microphone of kIconSize in the on-surface-variant
 * colour; switching and placement stay in the base.
 */
#include "desktop/features/recording_indicators/large_recording_avatar.h"

namespace kelvo {

LargeRecordingAvatar::LargeRecordingAvatar(QWidget *parent)
    : VisualizerWhileRecording(QStringLiteral("mic_off"), kIconSize, &ColorScheme::onSurfaceVariant, parent)
{
}

} // namespace kelvo
