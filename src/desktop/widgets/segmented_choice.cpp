/*
 * Builds a pill-shaped row of checkable buttons held in an exclusive button group, each button's
 * id being its position in the row. The row paints only the outline and the dividers between
 * segments. Each segment paints its own fill, state tint, focus ring, icon and label, clipped to
 * its share of the pill from segmentShape. A click on a segment other than the selected one
 * records it, repaints and emits chosen; setSelectedIndex changes the check state without
 * emitting.
 */
#include "desktop/widgets/segmented_choice.h"

#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "core/theme/theme_color.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace kelvo {

namespace {
constexpr int kIconSize = 18;
constexpr int kPadding = 12;
constexpr int kGap = 8;
constexpr int kLabelPixels = 14;
constexpr int kLabelWeight = 500;
} // namespace

// One segment: it paints its own fill, icon and label; the row paints the outline.
class SegmentedChoice::Segment final : public QAbstractButton
{
public:
    Segment(const QString &label, const QString &iconName, SegmentedChoice *row)
        : QAbstractButton(row)
        , m_row(row)
        , m_icon(iconName)
    {
        setText(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        QFont f = font();
        f.setPixelSize(kLabelPixels);
        f.setWeight(QFont::Weight(kLabelWeight));
        setFont(f);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const int label = fontMetrics().horizontalAdvance(text());
        // Padding on both sides plus icon, gap and label: a 40-pixel label gives 12·2 + 18 + 8 +
        // 40 = 90 wide, kHeight tall.
        return QSize(kPadding * 2 + kIconSize + kGap + label, kHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = activeTheme();
        const ColorScheme &c = theme.colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Every fill is clipped to the segment's share of the pill, so the first and last segments
        // take its rounded ends.
        painter.setClipPath(m_row->segmentShape(this));
        const QColor content = isChecked() ? c.onSecondaryContainer : c.onSurface;
        if (isChecked())
            painter.fillRect(rect(), c.secondaryContainer);
        if (isDown())
            painter.fillRect(rect(), withOpacity(content, theme.metrics.pressedStateOpacity));
        else if (underMouse())
            painter.fillRect(rect(), withOpacity(content, theme.metrics.hoverStateOpacity));
        // The focus ring only for keyboard users, as the standard controls do.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            painter.setPen(QPen(c.secondary, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(m_row->segmentShape(this));
        }

        const int label = fontMetrics().horizontalAdvance(text());
        // Icon, gap and label are centred as one group. At width 120 with a 40-pixel label the
        // group is 66 wide and starts at x 27. In a narrow segment it is capped to the width
        // inside the padding and starts at kPadding.
        const int total = std::min(width() - 2 * kPadding, kIconSize + kGap + label);
        int x = (width() - total) / 2;
        const QString glyph = materialicon::glyphName(isChecked() ? QStringLiteral("check") : m_icon);
        painter.setPen(content);
        painter.setFont(materialicon::font(kIconSize));
        painter.drawText(QRect(x, (height() - kIconSize) / 2, kIconSize, kIconSize), Qt::AlignCenter, glyph);
        x += kIconSize + kGap;
        painter.setFont(font());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, width() - x - kPadding));
        painter.drawText(QRect(x, 0, width() - x - kPadding, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    SegmentedChoice *m_row;
    QString m_icon;
};

SegmentedChoice::SegmentedChoice(QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // No margins or spacing: segments touch, and the row draws 1-pixel dividers on their shared
    // edges.
    layout->setSpacing(0);
    setFixedHeight(kHeight);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
        if (index == m_selected)
            return;
        m_selected = index;
        update();
        emit chosen(index);
    });
}

int SegmentedChoice::addSegment(const QString &label, const QString &iconName)
{
    auto *segment = new Segment(label, iconName, this);
    // The id is the count before appending, so ids match positions in m_segments.
    const int index = count();
    m_segments.append(segment);
    m_group->addButton(segment, index);
    layout()->addWidget(segment);
    return index;
}

void SegmentedChoice::setSelectedIndex(int index)
{
    m_selected = index;
    // An index in range checks that segment, and the group unchecks the previous one. Any other
    // index, such as -1, is still stored and returned by selectedIndex but leaves nothing checked.
    // An exclusive group will not uncheck its checked button, so exclusivity is lifted around that
    // one call.
    if (QAbstractButton *segment = m_segments.value(index)) {
        segment->setChecked(true);
    } else if (QAbstractButton *checked = m_group->checkedButton()) {
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
    update();
}

QPainterPath SegmentedChoice::segmentShape(const QWidget *segment) const
{
    // The whole row is a pill; a segment is its share of it, in the segment's coordinates.
    QPainterPath pill;
    // The pill lies 1 pixel inside the row, within the outline; its ends are half circles, radius
    // 19 in the 40-pixel row.
    const QRectF inside = QRectF(rect()).adjusted(1, 1, -1, -1);
    pill.addRoundedRect(inside, inside.height() / 2.0, inside.height() / 2.0);
    QPainterPath share;
    const bool first = !m_segments.isEmpty() && m_segments.first() == segment;
    // The intersection is made in row coordinates and then moved into the segment's own.
    share.addRect(QRectF(segment->geometry()).adjusted(first ? 0 : 1, 0, 0, 0)); // not over the divider
    return pill.intersected(share).translated(-QPointF(segment->pos()));
}

void SegmentedChoice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor outline = activeTheme().colors.outline;
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the 1-pixel pen covers whole pixels along the row's edge.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
    // A divider at the left edge of each segment from the second on: the column that segmentShape
    // leaves unfilled.
    for (int i = 1; i < count(); ++i) {
        const double x = m_segments[i]->x() + 0.5;
        painter.drawLine(QPointF(x, 0.5), QPointF(x, height() - 0.5));
    }
}

} // namespace kelvo
