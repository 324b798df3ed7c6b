/*
 * Implements the gate buttons, which are push buttons whose colours, radius, padding and font come
 * from a style sheet that restyle rebuilds from the active theme each time ThemeFollower calls it.
 * The icon comes from the icon font, except for the name "apple", which gets a vector icon engine
 * drawn here. setCompact switches the sizes and then restyles. fitLabel runs after setCompact and
 * after every resize, and writes only the shown text, so m_label always keeps the whole label.
 */
#include "desktop/features/gates/gate_button.h"

#include "core/theme/theme_color.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kelvo {

namespace {

constexpr int kHeight = 44;
constexpr int kCompactHeight = 30;

// An apple: two lobes, a bite out of the right side and a leaf, drawn at any size.
class AppleIconEngine final : public QIconEngine
{
public:
    explicit AppleIconEngine(QColor color)
        : m_color(color)
    {
    }

    // This draws in a 24 × 24 design space, scaled into the largest square centred in rect. A 40 ×
    // 20 rect gives s = 20, an offset of (10, 0) and a scale of 20/24 ≈ 0.83.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal s = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - s) / 2.0, rect.y() + (rect.height() - s) / 2.0);
        painter->scale(s / 24.0, s / 24.0);
        QPainterPath body;
        body.addEllipse(QRectF(3.0, 7.0, 10.5, 15.0));
        body.addEllipse(QRectF(9.0, 7.0, 10.5, 15.0));
        // Winding fill merges the overlapping lobes, and simplified() turns them into one outline
        // before the bite is subtracted from it.
        body.setFillRule(Qt::WindingFill);
        QPainterPath bite;
        bite.addEllipse(QRectF(16.2, 10.0, 6.0, 7.0));
        QPainterPath leaf;
        leaf.moveTo(12.0, 6.3);
        leaf.cubicTo(11.6, 3.6, 13.4, 1.6, 16.0, 1.2);
        leaf.cubicTo(16.3, 3.9, 14.6, 5.9, 12.0, 6.3);
        QColor color = m_color;
        // A disabled icon keeps 38% of the colour's alpha, the same fraction the style sheet gives
        // disabled text.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38);
        painter->fillPath(body.simplified().subtracted(bite), color);
        painter->fillPath(leaf, color);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // The pixmap is rendered through paint at exactly the requested size, so no bitmap is ever
        // scaled.
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new AppleIconEngine(m_color); }

private:
    QColor m_color;
};

} // namespace

QIcon appleIcon(const QColor &color)
{
    return QIcon(new AppleIconEngine(color));
}

GateButton::GateButton(const QString &label, const QString &iconName, Look look, QWidget *parent)
    : QPushButton(label, parent)
    , m_label(label)
    , m_iconName(iconName)
    , m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kHeight);
    setIconSize(QSize(20, 20));
    // restyle is the only place that sets colours and the icon; the follower calls it again after
    // a theme change.
    ThemeFollower::attach(this, [this] { restyle(); });
}

void GateButton::setCompact(bool compact)
{
    m_compact = compact;
    setMinimumHeight(compact ? kCompactHeight : kHeight);
    setMaximumHeight(compact ? kCompactHeight : QWIDGETSIZE_MAX);
    setIconSize(compact ? QSize(16, 16) : QSize(20, 20));
    // A compact button may be narrower than its label: the label is cut instead.
    setMinimumWidth(compact ? 40 : 0);
    // Ignored width lets the layout shrink a compact button below its label; the height is fixed
    // in both forms.
    setSizePolicy(compact ? QSizePolicy::Ignored : QSizePolicy::Expanding, QSizePolicy::Fixed);
    restyle();
    fitLabel();
}

void GateButton::restyle()
{
    const ColorScheme &c = activeTheme().colors;
    QColor background;
    QColor text;
    QColor border = Qt::transparent;
    switch (m_look) {
    case Look::Outlined:
        background = c.surface;
        text = c.onSurface;
        border = c.outline;
        break;
    case Look::Black:
        background = QColor(0, 0, 0);
        text = QColor(0xFF, 0xFF, 0xFF);
        // On a dark theme the border takes outlineVariant; otherwise it matches the black fill.
        border = activeTheme().brightness == Brightness::Dark ? c.outlineVariant : QColor(0, 0, 0);
        break;
    case Look::Tonal:
        background = c.secondaryContainer;
        text = c.onSecondaryContainer;
        break;
    case Look::Filled:
        background = c.primary;
        text = c.onPrimary;
        break;
    case Look::ErrorText:
        background = Qt::transparent;
        text = c.error;
        break;
    }
    // Hover lays 8% of the text colour over the background. ErrorText has a transparent
    // background, so it uses the error colour at 8% opacity instead.
    const QColor hover = m_look == Look::ErrorText ? withOpacity(c.error, 0.08) : overlaid(background, text, 0.08);
    const int radius = m_compact ? 8 : 12;
    // The arg calls fill the placeholders in order: %1 to %3 from the first call, then the radius,
    // the horizontal padding and the pixel font size, and finally the hover colour (%7) and the
    // disabled text colour (%8).
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3;"
                                 " border-radius: %4px; padding: 0px %5px; font-size: %6px; font-weight: 600; }"
                                 "QPushButton:hover { background-color: %7; }"
                                 "QPushButton:disabled { color: %8; }")
                      .arg(styleSheetColor(background), styleSheetColor(text), styleSheetColor(border))
                      .arg(radius)
                      .arg(m_compact ? 6 : 16)
                      .arg(m_compact ? 12 : 15)
                      .arg(styleSheetColor(hover), styleSheetColor(withOpacity(text, 0.38))));
    if (m_iconName == QLatin1String("apple"))
        setIcon(appleIcon(text));
    else
        setIcon(materialicon::icon(m_iconName, text));
}

void GateButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    fitLabel();
}

void GateButton::fitLabel()
{
    if (!m_compact) {
        setText(m_label);
        return;
    }
    // Text is measured with the font the compact style sheet sets (12 px, weight 600), not the
    // widget's default font.
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    // This is the width left for text after the two 6 px paddings, the two 1 px borders, the icon
    // and a 6 px gap. For example, a 100 px button with a 16 px icon leaves 100 − 12 − 2 − 16 − 6
    // = 64 px.
    const int room = width() - 12 - 2 - iconSize().width() - 6;
    // The width is clamped at zero, so a button narrower than its padding and icon gets no text
    // instead of a negative width.
    setText(QFontMetrics(f).elidedText(m_label, Qt::ElideRight, std::max(0, room)));
}

} // namespace kelvo
