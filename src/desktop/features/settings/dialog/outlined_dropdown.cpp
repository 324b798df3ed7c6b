/*
 * A QComboBox that paints itself as an outlined field. The optional label sits in a gap cut into
 * the top edge, and the box grows by topInset to make room for it. Option values live in
 * Qt::UserRole item data. activated, which Qt emits only for user choices, becomes `chosen`, while
 * setOptions and showValue run with signals blocked. The popup's stylesheet and the painted
 * colours come from the active theme and are reapplied on each theme change.
 */
#include "desktop/features/settings/dialog/outlined_dropdown.h"

#include "core/theme/theme_color.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

namespace kelvo {

namespace {
constexpr int kBoxHeight = 48;
constexpr int kArrowSize = 24;
constexpr qreal kRadius = 8.0;
constexpr int kTextPixels = 14;
constexpr int kLabelPixels = 12;
} // namespace

OutlinedDropdown::OutlinedDropdown(const QString &label, QWidget *parent)
    : QComboBox(parent)
    , m_label(label)
{
    // With a label the height is 48 + (12 / 2 + 1) = 55 px; without one it is 48.
    setFixedHeight(kBoxHeight + topInset());
    setCursor(Qt::PointingHandCursor);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The box is sized to fit at least 8 characters plus an icon, whatever the items' lengths.
    setMinimumContentsLength(8);
    QFont f = font();
    f.setPixelSize(kTextPixels);
    setFont(f);
    setAccessibleName(label);
    connect(this, &QComboBox::activated, this, [this](int index) {
        // An item without data emits nothing.
        const QVariant value = itemData(index, Qt::UserRole);
        if (value.isValid())
            emit chosen(value.toString());
    });
    ThemeFollower::attach(this, [this] { restyle(); });
}

int OutlinedDropdown::topInset() const
{
    // Half the label's pixel size plus 1, so the outline runs through the middle of the label
    // band.
    return m_label.isEmpty() ? 0 : kLabelPixels / 2 + 1;
}

void OutlinedDropdown::setOptions(const QList<std::pair<QString, QString>> &options)
{
    const QSignalBlocker blocker(this);
    const QString shown = shownValue();
    // An identical list returns early, keeping the current item and not rebuilding the model.
    bool same = count() == options.size();
    for (int i = 0; same && i < options.size(); ++i)
        same = itemText(i) == options.at(i).first && itemData(i, Qt::UserRole).toString() == options.at(i).second;
    if (same)
        return;
    clear();
    for (const auto &[text, value] : options)
        addItem(text, value);
    // If the shown value is no longer listed, findData gives −1 and no option is shown.
    showValue(shown);
}

void OutlinedDropdown::showValue(const QString &value)
{
    const QSignalBlocker blocker(this);
    // A value no item holds gives index −1, which clears the shown text.
    setCurrentIndex(findData(value, Qt::UserRole));
}

QString OutlinedDropdown::shownValue() const
{
    return currentIndex() >= 0 ? currentData(Qt::UserRole).toString() : QString();
}

QSize OutlinedDropdown::sizeHint() const
{
    // 24 px more than QComboBox asks for, leaving room for the painted arrow.
    return {QComboBox::sizeHint().width() + 24, kBoxHeight + topInset()};
}

QSize OutlinedDropdown::minimumSizeHint() const
{
    return {120, kBoxHeight + topInset()};
}

void OutlinedDropdown::restyle()
{
    const ColorScheme &c = activeTheme().colors;
    // combobox-popup: 0 makes the options open as a plain list below the box rather than over it.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"
                                 "QComboBox QAbstractItemView { background: %1; color: %3; border: 1px solid %2;"
                                 " padding: 4px 0px; outline: 0px; selection-background-color: %4; selection-color: %3; }")
                      .arg(styleSheetColor(c.surfaceContainer), styleSheetColor(c.outlineVariant), styleSheetColor(c.onSurface),
                           styleSheetColor(withOpacity(c.primary, 0.14))));
}

void OutlinedDropdown::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = activeTheme();
    const ColorScheme &c = theme.colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    const qreal border = focused ? 2.0 : 1.0;
    // The outline is inset by half its width so the 2 px focus stroke stays inside the widget. Its
    // top is pushed down by topInset.
    const QRectF box = QRectF(rect()).adjusted(border / 2, topInset() + border / 2, -border / 2, -border / 2);

    QFont labelFont = font();
    labelFont.setPixelSize(kLabelPixels);
    const QFontMetrics labelMetrics(labelFont);
    // The gap starts 8 px in and has 4 px of padding on each side of the label. It is 2 × topInset
    // high, e.g. 14 px, which puts the outline's top line at its middle.
    const QRectF labelGap(12 - 4, 0, labelMetrics.horizontalAdvance(m_label) + 8, topInset() * 2);

    painter.save();
    if (!m_label.isEmpty()) {
        QPainterPath clip;
        clip.addRect(QRectF(rect()));
        QPainterPath gap;
        gap.addRect(labelGap);
        // Clipping out the gap breaks the outline behind the label.
        painter.setClipPath(clip.subtracted(gap));
    }
    painter.setPen(QPen(focused ? c.primary : c.outline, border));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, kRadius, kRadius);
    painter.restore();
    // The hover tint is drawn only when the box is hovered, unfocused and enabled, at half the
    // theme's hover opacity and 1 px inside the border.
    if (underMouse() && !focused && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(c.onSurface, theme.metrics.hoverStateOpacity / 2));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), kRadius, kRadius);
    }
    if (!m_label.isEmpty()) {
        painter.setFont(labelFont);
        painter.setPen(focused ? c.primary : c.onSurfaceVariant);
        painter.drawText(labelGap, Qt::AlignCenter, m_label);
    }
    painter.setFont(font());
    painter.setPen(isEnabled() ? c.onSurface : withOpacity(c.onSurface, theme.metrics.disabledContentOpacity));
    // 14 px of left padding; the right side reserves the 24 px arrow plus 10 px.
    const QRect text = box.toRect().adjusted(14, 0, -(kArrowSize + 10), 0);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(currentText(), Qt::ElideRight, text.width()));
    painter.drawPixmap(QPointF(box.right() - kArrowSize - 8, box.center().y() - kArrowSize / 2.0),
                       materialicon::pixmap(QStringLiteral("arrow_drop_down"), kArrowSize, c.onSurfaceVariant, devicePixelRatioF()));
}

void OutlinedDropdown::enterEvent(QEnterEvent *event)
{
    QComboBox::enterEvent(event);
    // Repainting on enter and leave shows or removes the hover tint, which paintEvent derives from
    // underMouse.
    update();
}

void OutlinedDropdown::leaveEvent(QEvent *event)
{
    QComboBox::leaveEvent(event);
    update();
}

} // namespace kelvo
