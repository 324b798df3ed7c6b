/*
 * Lays items out in lines: arrange holds the one placement routine, which measures for
 * heightForWidth and lineCount and places items for setGeometry. The layout owns its QLayoutItems
 * and deletes the remaining ones when it is destroyed. sizeHint assumes that everything fits on
 * one line, and minimumSize allows for the widest single item.
 */
#include "desktop/features/settings/wrap_layout.h"

#include <QWidget>

#include <algorithm>

namespace kelvo {

WrapLayout::WrapLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent)
    , m_horizontal(horizontalSpacing)
    , m_vertical(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    // takeAt returns nullptr once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    // invalidate makes the owning widget recompute the geometry with the new item.
    invalidate();
}

QLayoutItem *WrapLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int WrapLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // The rect's height is zero, because arrange reads only its x, y and width.
    return arrange(QRect(0, 0, width - margins.left() - margins.right(), 0), false) + margins.top() + margins.bottom();
}

QSize WrapLayout::minimumSize() const
{
    QSize size;
    // At the narrowest width each item sits on a line of its own, so the minimum is the largest
    // minimum of any visible item.
    for (const QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize WrapLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++visible;
    }
    // Spacing falls only between visible items: three items 50 wide with spacing 8 give 150 + 16 =
    // 166.
    width += std::max(0, visible - 1) * m_horizontal;
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void WrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

int WrapLayout::lineCount(int width) const
{
    const QMargins margins = contentsMargins();
    int lines = 0;
    arrange(QRect(0, 0, width - margins.left() - margins.right(), 0), false, &lines);
    return lines;
}

int WrapLayout::arrange(const QRect &rect, bool apply, int *lines) const
{
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    int lineTotal = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint();
        // The hint is capped at the rect's width but never goes below the item's minimum: a
        // 300-wide hint in a 200-wide rect becomes 200, unless the item's minimum is 250, in which
        // case it becomes 250.
        size.setWidth(std::min(size.width(), std::max(rect.width(), item->minimumSize().width())));
        // rect.right() + 1 is the exclusive right edge. The first item never wraps, so no line is
        // ever empty. Example: width 200, items 120 and 90, spacing 8. The second item would start
        // at 128, and 128 + 90 = 218 > 200, so it moves down by the line height plus 8.
        if (lineTotal > 0 && x + size.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + m_vertical;
            lineHeight = 0;
            ++lineTotal;
        } else if (lineTotal == 0) {
            lineTotal = 1;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + m_horizontal;
        lineHeight = std::max(lineHeight, size.height());
    }
    if (lines)
        *lines = lineTotal;
    // The height runs from the rect's top to the bottom of the last line, and it is 0 when no item
    // is visible.
    return lineTotal == 0 ? 0 : y + lineHeight - rect.y();
}

} // namespace kelvo
