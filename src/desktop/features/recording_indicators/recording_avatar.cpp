/*
 * Fixes the avatar at kDiameter square and paints its primary-container circle behind the
 * microphone only while no visualizer covers it.
 */
#include "desktop/features/recording_indicators/recording_avatar.h"

#include "desktop/widgets/active_theme.h"

#include <QPainter>

namespace kelvo {

RecordingAvatar::RecordingAvatar(QWidget *parent)
    : VisualizerWhileRecording(QStringLiteral("mic"), 22, &ColorScheme::onPrimaryContainer, parent)
{
    // Equal width and height make drawEllipse over rect() a circle.
    setFixedSize(kDiameter, kDiameter);
}

void RecordingAvatar::paintEvent(QPaintEvent *)
{
    if (visualizer())
        return; // the visualizer fills the circle itself
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(activeTheme().colors.primaryContainer);
    painter.drawEllipse(QRectF(rect()));
}

} // namespace kelvo
