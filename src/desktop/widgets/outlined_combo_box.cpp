/*
 * Paints a combo box by hand as an outlined field: a rounded border that thickens and takes the
 * primary colour on focus, a faint fill on hover, and the current text elided to leave room for a
 * drop-down arrow icon. The open list is coloured by a style sheet that restyle() builds from the
 * active theme, and OptionDelegate draws each option. The field reads theme colours on every
 * paint. The list's colours stay fixed in the style sheet until restyle() runs again.
 */
#include "desktop/widgets/outlined_combo_box.h"

#include "core/theme/theme_color.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace kelvo {

namespace {

constexpr int kArrowSize = 24;
constexpr qreal kRadius = 8.0;
// One text size for both the closed field and the open list, set in the constructor and in the
// delegate.
constexpr int kOptionPixels = 13;

// One option of the open list: 30 high, its label inset, grey when disabled, tinted when
// hovered or current.
class OptionDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const AppTheme &theme = activeTheme();
        const ColorScheme &c = theme.colors;
        const bool enabled = index.flags().testFlag(Qt::ItemIsEnabled);
        painter->save();
        // A disabled option gets no tint, even when hovered or current.
        if (enabled && (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)))
            painter->fillRect(option.rect, withOpacity(c.primary, 0.14));
        QFont f = option.font;
        f.setPixelSize(kOptionPixels);
        painter->setFont(f);
        painter->setPen(enabled ? c.onSurface : withOpacity(c.onSurface, theme.metrics.disabledContentOpacity));
        painter->drawText(option.rect.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Adds 24 to the base width for the 12-pixel inset on each side of the label; the height
        // is always 30.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width() + 24, 30);
    }
};

} // namespace

OutlinedComboBox::OutlinedComboBox(int height, QWidget *parent)
    : QComboBox(parent)
{
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
    // The width is hinted from at least 4 characters rather than from the longest option, and the
    // field expands horizontally from there.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = font();
    f.setPixelSize(kOptionPixels);
    setFont(f);
    setItemDelegate(new OptionDelegate(this));
    restyle();
}

void OutlinedComboBox::restyle()
{
    const ColorScheme &c = activeTheme().colors;
    // combobox-popup: 0 asks for the plain list popup instead of the style's own. The list colours
    // are baked into the string, hence the need to call restyle() after a theme change.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"
                                 "QComboBox QAbstractItemView { background: %1; border: 1px solid %2; padding: 4px 0px;"
                                 " outline: 0px; }")
                      .arg(styleSheetColor(c.surfaceContainer), styleSheetColor(c.outlineVariant)));
}

void OutlinedComboBox::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = activeTheme().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    // The pen is centred on the path, so the rect is inset by half the pen width to keep the
    // stroke inside: a 2-pixel focused border insets by 1 on every side.
    const qreal border = focused ? 2.0 : 1.0;
    painter.setPen(QPen(focused ? c.primary : c.outline, border));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), kRadius, kRadius);
    // The hover tint uses half the theme's hover opacity. It is skipped while focused, since the
    // primary border already marks the field then.
    if (underMouse() && !focused) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(c.onSurface, activeTheme().metrics.hoverStateOpacity / 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
    }
    painter.setPen(c.onSurface);
    painter.setFont(font());
    // Leaves 12 pixels on the left and kArrowSize plus 8 on the right, so elided text never runs
    // under the arrow, which sits 6 pixels from the right edge.
    const QRect text = rect().adjusted(12, 0, -(kArrowSize + 8), 0);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(currentText(), Qt::ElideRight, text.width()));
    painter.drawPixmap(QPoint(width() - kArrowSize - 6, (height() - kArrowSize) / 2),
                       materialicon::pixmap(QStringLiteral("arrow_drop_down"), kArrowSize, c.onSurfaceVariant,
                                            devicePixelRatioF()));
}

void OutlinedComboBox::enterEvent(QEnterEvent *event)
{
    QComboBox::enterEvent(event);
    // Repaints on entering and leaving, because paintEvent reads underMouse() for the hover tint.
    update();
}

void OutlinedComboBox::leaveEvent(QEvent *event)
{
    QComboBox::leaveEvent(event);
    update();
}

} // namespace kelvo
