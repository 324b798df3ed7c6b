/*
 * Draws an on/off switch whose state changes only through setOn(). A state change triggers a
 * repaint only when it actually differs. paintEvent() draws the track, a hover or focus layer, and
 * the thumb from the active theme's colours.
 */
#include "desktop/features/gates/permission_switch.h"

#include "core/theme/theme_color.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"

#include <QPainter>

namespace kelvo {

namespace {
// The widget is always 52 by 32, since the constructor fixes its size and sizeHint returns the
// same.
constexpr int kWidth = 52;
constexpr int kHeight = 32;
} // namespace

PermissionSwitch::PermissionSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::StrongFocus);
    // With WA_Hover, Qt repaints when the mouse enters or leaves, so the underMouse() layer
    // appears and disappears.
    setAttribute(Qt::WA_Hover);
}

void PermissionSwitch::setOn(bool on)
{
    // An unchanged state skips the repaint.
    if (m_on == on)
        return;
    m_on = on;
    update();
}

QSize PermissionSwitch::sizeHint() const
{
    return QSize(kWidth, kHeight);
}

void PermissionSwitch::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = activeTheme();
    const ColorScheme &c = theme.colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The one-pixel inset gives a 50 by 30 track at (1,1), with a corner radius of 15.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    painter.setPen(m_on ? Qt::NoPen : QPen(c.outline, 2.0));
    painter.setBrush(m_on ? c.primary : c.surfaceContainerHighest);
    // When off, the track shrinks one more pixel on each side, to 48 by 28, so the 2-pixel outline
    // pen stays inside the widget.
    painter.drawRoundedRect(track.adjusted(m_on ? 0 : 1, m_on ? 0 : 1, m_on ? 0 : -1, m_on ? 0 : -1), radius, radius);
    if (underMouse() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(m_on ? c.onPrimary : c.onSurface, theme.metrics.hoverStateOpacity));
        painter.drawRoundedRect(track, radius, radius);
    }
    // The thumb: large with a check when on, small when off.
    const qreal thumb = m_on ? 24.0 : 16.0;
    // With the track from x=1 to x=51, the on thumb (24) starts at 51-4-24=23 and the off thumb
    // (16) at 1+8=9. Both are centred on y=16.
    const qreal x = m_on ? track.right() - 4 - thumb : track.left() + 8;
    const QRectF knob(x, track.center().y() - thumb / 2, thumb, thumb);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_on ? c.onPrimary : c.outline);
    painter.drawEllipse(knob);
    if (m_on) {
        // The knob is inset by 4, giving a 16 by 16 box on the on thumb (24-8). The check is drawn
        // there in primary on the onPrimary knob.
        painter.drawPixmap(knob.adjusted(4, 4, -4, -4).toRect(),
                           materialicon::pixmap(QStringLiteral("check"), 16, c.primary, devicePixelRatioF()));
    }
}

} // namespace kelvo
