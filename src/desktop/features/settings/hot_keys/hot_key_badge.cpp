/*
 * Draws one key name as a fixed-size rounded chip. Its width is the label's text advance plus
 * padding, and its colours come from HotKeyColors for the active theme at each paint.
 */
#include "desktop/features/settings/hot_keys/hot_key_badge.h"

#include "desktop/features/settings/hot_keys/hot_key_colors.h"
#include "desktop/features/settings/screen_text.h"

#include <QFontMetrics>
#include <QPainter>

namespace kelvo {

namespace {
constexpr int kHorizontalPadding = 7;
constexpr int kHeight = 22;
constexpr qreal kRadius = 4.0;
} // namespace

HotKeyBadge::HotKeyBadge(const QString &label, const HotKeySwatch &color, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_color(color)
{
    // A fixed size policy makes layouts use exactly `sizeHint`, so the chip never stretches.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont HotKeyBadge::labelFont() const
{
    // The same font feeds both `sizeHint` and `paintEvent`, so the measured width matches the
    // drawn text.
    QFont f = pixelFont(monospaceFont(font()), 10.0, 700);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

QSize HotKeyBadge::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    // The height is fixed. For example, a label 20 pixels wide gives 20 + 2 × 7 = 34 by 22.
    return QSize(metrics.horizontalAdvance(m_label) + 2 * kHorizontalPadding, kHeight);
}

void HotKeyBadge::paintEvent(QPaintEvent *)
{
    const HotKeyColors colors = HotKeyColors::of(m_color);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.badgeBorder, 1.0));
    painter.setBrush(colors.badgeFill);
    // The half-pixel inset puts the 1-pixel border on pixel centres, so it isn't clipped at the
    // widget's edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.setFont(labelFont());
    painter.setPen(colors.text);
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}

} // namespace kelvo
