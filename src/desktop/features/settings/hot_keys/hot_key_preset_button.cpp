/*
 * Paints a fixed-height preset button by hand. From back to front it draws a rounded outline whose
 * pen and fill depend on the selected flag, a hover or press wash, a keyboard-focus ring, the
 * icon, and the elided label. setSelected() repaints only when the flag changes, and
 * shownIconName() swaps in a check mark while selected. The size hints use the same padding, icon
 * and gap constants as paintEvent, so the sizes they ask for match what is drawn.
 */
#include "desktop/features/settings/hot_keys/hot_key_preset_button.h"

#include "core/theme/theme_color.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"

#include <QPainter>

namespace kelvo {

namespace {
constexpr int kPadding = 14;
constexpr int kIconSize = 18;
constexpr int kGap = 8;
constexpr qreal kRadius = 10.0;
} // namespace

HotKeyPresetButton::HotKeyPresetButton(const QString &label, const QString &iconName, QWidget *parent)
    : QAbstractButton(parent)
    , m_iconName(iconName)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    // WA_Hover makes the widget repaint on mouse enter and leave, which the underMouse() wash in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HotKeyPresetButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QString HotKeyPresetButton::shownIconName() const
{
    return m_selected ? QStringLiteral("check_circle") : m_iconName;
}

QSize HotKeyPresetButton::sizeHint() const
{
    // One pixel more than the text: its advance is rounded, the drawing is not.
    return QSize(2 * kPadding + kIconSize + kGap + fontMetrics().horizontalAdvance(text()) + 1, kHeight);
}

QSize HotKeyPresetButton::minimumSizeHint() const
{
    // Leaves room for about eight average characters; when the button is narrower than its full
    // text, paintEvent elides the label.
    return QSize(2 * kPadding + kIconSize + kGap + fontMetrics().averageCharWidth() * 8, kHeight);
}

void HotKeyPresetButton::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = activeTheme();
    const ColorScheme &c = theme.colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal border = m_selected ? 1.5 : 1.0;
    // Insets by half the pen width so the stroke, which is centred on the path, stays inside the
    // widget; the selected 1.5 px border is inset by 0.75 px on each side.
    const QRectF shape = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(m_selected ? c.primary : withOpacity(c.outline, 0.3), border));
    painter.setBrush(m_selected ? withOpacity(c.primary, 0.08) : QColor(Qt::transparent));
    painter.drawRoundedRect(shape, kRadius, kRadius);
    const QColor content = m_selected ? c.primary : c.onSurface;
    // The state layer is laid over the same shape with no pen, tinted with the content colour and
    // the theme's pressed or hover opacity.
    if (isDown() || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(content, isDown() ? theme.metrics.pressedStateOpacity : theme.metrics.hoverStateOpacity));
        painter.drawRoundedRect(shape, kRadius, kRadius);
    }
    // The ring shows only when the window has seen keyboard focus movement, not after a mouse
    // click.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(c.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
    }

    int x = kPadding;
    const QColor iconColor = m_selected ? c.primary : c.onSurfaceVariant;
    painter.drawPixmap(QPoint(x, (height() - kIconSize) / 2),
                       materialicon::pixmap(shownIconName(), kIconSize, iconColor, devicePixelRatioF()));
    x += kIconSize + kGap;
    painter.setPen(content);
    painter.setFont(font());
    // Clamped at zero so a button narrower than padding plus icon gets an empty text rectangle
    // rather than a negative one.
    const int room = std::max(0, width() - x - kPadding);
    painter.drawText(QRect(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(text(), Qt::ElideRight, room));
}

} // namespace kelvo
