/*
 * Shows either an icon or a RecordingVisualizer in the same widget, chosen in build from
 * aiIsRecordingProvider. The visualizer is created on a build that sees a recording and deleted on
 * one that sees none. place keeps the icon centred at its own size and the visualizer over the
 * whole widget, on each build and each resize.
 */
#include "desktop/features/recording_indicators/visualizer_while_recording.h"

#include "core/providers/ai_session_state.h"
#include "desktop/features/recording_indicators/recording_visualizer.h"
#include "desktop/widgets/material_icon.h"

namespace kelvo {

VisualizerWhileRecording::VisualizerWhileRecording(const QString &iconName, int iconSize,
                                                   QColor ColorScheme::*iconColor, QWidget *parent)
    : QWidget(parent)
    , m_icon(new IconView(iconName, iconSize, this))
    , m_ref(this)
{
    m_icon->setColorRole(iconColor);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_ref.setBuild([this] { build(); });
}

RecordingVisualizer *VisualizerWhileRecording::visualizer() const
{
    return m_visualizer.data();
}

void VisualizerWhileRecording::build()
{
    const bool recording = m_ref.watch(aiIsRecordingProvider);
    // The second test keeps repeated builds during one recording from stacking a new visualizer
    // over the first.
    if (recording && !m_visualizer) {
        m_visualizer = new RecordingVisualizer(this);
        // Gestures belong to whoever embeds the avatar.
        m_visualizer->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_visualizer->show();
    } else if (!recording && m_visualizer) {
        delete m_visualizer;
    }
    m_icon->setVisible(!recording);
    place();
    update();
}

void VisualizerWhileRecording::place()
{
    const int size = m_icon->iconSize();
    // For example, a 40 × 40 RecordingAvatar with a 22 icon places it at (9, 9), and a 50 × 50
    // LargeRecordingAvatar with a 48 icon at (1, 1).
    m_icon->setGeometry(QRect(QPoint((width() - size) / 2, (height() - size) / 2), QSize(size, size)));
    if (m_visualizer)
        m_visualizer->setGeometry(rect());
}

void VisualizerWhileRecording::resizeEvent(QResizeEvent *)
{
    place();
}

} // namespace kelvo
