/*
 * Holds a vertical stack of row widgets that the user can reorder by dragging a row's handle.
 * During a drag, the row leaves the layout and follows the pointer, while a blank placeholder of
 * its height moves through the layout to show where it would land; m_dragIndex, m_gapIndex and
 * m_gap hold that state. Dropping does not reorder: endDrag puts the row back and emits
 * reorderRequested, leaving the owner to move rows, for example with moveRow. Structural changes
 * cancel a drag first so the stored indices stay valid. Inside a scroll area, a frame ticker
 * scrolls while the pointer rests near an edge.
 */
#include "desktop/widgets/reorderable_list.h"

#include "desktop/widgets/active_theme.h"
#include "core/theme/theme_color.h"

#include <QAbstractScrollArea>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvo {

namespace {
constexpr int kScrollEdge = 32;  // pointer this close to a scroll area's edge scrolls it
constexpr int kScrollStep = 8;   // pixels per frame
} // namespace

ReorderableList::ReorderableList(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_scrollTicker([this](std::chrono::milliseconds) { autoScroll(); }, this)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void ReorderableList::addRow(QWidget *row, QWidget *handle)
{
    insertRow(rowCount(), row, handle);
}

void ReorderableList::insertRow(int index, QWidget *row, QWidget *handle)
{
    // Cancelling first keeps m_dragIndex pointing at the right entry once the list shifts.
    endDrag(false);
    // Out-of-range indices clamp: -5 inserts first, and anything past the end appends.
    index = std::clamp(index, 0, rowCount());
    m_rows.insert(index, Entry{row, handle});
    m_layout->insertWidget(index, row);
    if (handle) { // a row without a handle stays where it is put
        handle->setCursor(Qt::OpenHandCursor);
        // The list filters the handle's mouse events, which is how a drag starts.
        handle->installEventFilter(this);
    }
}

void ReorderableList::removeRow(int index)
{
    if (index < 0 || index >= rowCount())
        return;
    endDrag(false);
    const Entry entry = m_rows.takeAt(index);
    m_layout->removeWidget(entry.row);
    // Removed rows are deleted at once, so a caller must not use the pointer afterwards.
    delete entry.row;
}

void ReorderableList::moveRow(int from, int to)
{
    if (from < 0 || from >= rowCount())
        return;
    endDrag(false);
    // to is the row's final index, clamped to the last slot: moving row 0 of three to 5 makes it
    // last.
    to = std::clamp(to, 0, rowCount() - 1);
    const Entry entry = m_rows.takeAt(from);
    m_rows.insert(to, entry);
    m_layout->removeWidget(entry.row);
    m_layout->insertWidget(to, entry.row);
}

void ReorderableList::clear()
{
    endDrag(false);
    // Removes from the end so the remaining indices never shift.
    while (!m_rows.isEmpty())
        removeRow(rowCount() - 1);
}

int ReorderableList::indexOf(const QWidget *row) const
{
    for (int i = 0; i < rowCount(); ++i) {
        if (m_rows[i].row == row)
            return i;
    }
    return -1;
}

void ReorderableList::setSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

int ReorderableList::dropIndex() const
{
    if (!isDragging())
        return -1;
    // m_gapIndex counts the other rows above the placeholder, and past the dragged row's own slot
    // it is shifted by one. Dragging row 1 of four with rows 0 and 2 above the gap gives gap 2 and
    // drop index 3. A gap of 1 or 0 is returned as it is.
    return m_gapIndex <= m_dragIndex ? m_gapIndex : m_gapIndex + 1;
}

bool ReorderableList::eventFilter(QObject *watched, QEvent *event)
{
    const auto handleIndex = [&] {
        for (int i = 0; i < rowCount(); ++i) {
            if (m_rows[i].handle == watched)
                return i;
        }
        return -1;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int index = handleIndex();
        // Only a left press on a known handle starts a drag, and only one at a time. The press is
        // consumed so the handle does not act on it.
        if (mouse->button() == Qt::LeftButton && index >= 0 && !isDragging()) {
            beginDrag(index, mouse->globalPosition().toPoint());
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        // Moves and releases arrive at the handle that was pressed, and only the dragged row's
        // handle counts.
        if (isDragging() && watched == m_rows[m_dragIndex].handle) {
            dragTo(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (isDragging() && watched == m_rows[m_dragIndex].handle
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            endDrag(true);
            return true;
        }
        break;
    case QEvent::Hide:
        // A handle hidden mid-drag cancels the drag without a signal.
        if (isDragging() && watched == m_rows[m_dragIndex].handle)
            endDrag(false);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ReorderableList::beginDrag(int index, const QPoint &globalPointer)
{
    QWidget *row = m_rows[index].row;
    m_dragIndex = index;
    m_gapIndex = index;
    // Keeps the pointer on the same spot of the row, so the row does not jump when picked up.
    m_grabOffset = mapFromGlobal(globalPointer).y() - row->y();
    m_lastPointer = globalPointer;

    // The placeholder, as tall as the row, holds the row's slot so the other rows stay put while
    // the row itself is positioned by hand.
    m_gap = new QWidget(this);
    m_gap->setFixedHeight(row->height());
    m_layout->removeWidget(row);
    m_layout->insertWidget(index, m_gap);
    row->raise();
    // A row that already has an effect keeps it and gets no shadow. The object name marks the
    // shadow so endDrag removes only that one.
    if (!row->graphicsEffect()) {
        auto *shadow = new QGraphicsDropShadowEffect(row);
        shadow->setBlurRadius(16);
        shadow->setOffset(0, 3);
        shadow->setColor(withOpacity(activeTheme().colors.shadow, 0.35));
        shadow->setObjectName(QStringLiteral("reorderShadow"));
        row->setGraphicsEffect(shadow);
    }
    m_rows[index].handle->setCursor(Qt::ClosedHandCursor);
    dragTo(globalPointer);
    // Auto-scrolling starts only when some ancestor is a scroll area.
    if (scrollArea())
        m_scrollTicker.start();
}

void ReorderableList::dragTo(const QPoint &globalPointer)
{
    m_lastPointer = globalPointer;
    QWidget *row = m_rows[m_dragIndex].row;
    // The row's top is clamped so it stays within the list: with a 300-high list and a 40-high
    // row, top runs from 0 to 260.
    const int top = std::clamp(mapFromGlobal(globalPointer).y() - m_grabOffset, 0, std::max(0, height() - row->height()));
    row->setGeometry(0, top, width(), row->height());

    // Measured against the other rows' middles where they stood when the drag began: a row
    // above the dragged one stays above until the dragged row's top rises past its middle, a
    // row below moves above once the dragged row's bottom sinks past its middle.
    const int bottom = top + row->height();
    int y = 0;
    int gap = 0;
    for (int i = 0; i < rowCount(); ++i) {
        const int middle = y + m_rows[i].row->height() / 2;
        // Example with 40-high rows and no spacing, dragging row 0: at top 25 the bottom is 65,
        // past row 1's middle at 60, so gap becomes 1.
        if ((i < m_dragIndex && top >= middle) || (i > m_dragIndex && bottom > middle))
            ++gap;
        y += m_rows[i].row->height() + m_layout->spacing();
    }
    // The layout is touched only when the slot changes, not on every pointer move.
    if (gap != m_gapIndex) {
        m_gapIndex = gap;
        m_layout->removeWidget(m_gap);
        m_layout->insertWidget(gap, m_gap);
    }
}

void ReorderableList::endDrag(bool drop)
{
    if (!isDragging())
        return;
    m_scrollTicker.stop();
    const int from = m_dragIndex;
    // Read before the indices are reset, since dropIndex depends on them.
    const int to = dropIndex();
    const Entry entry = m_rows[from];
    m_dragIndex = -1;
    m_gapIndex = -1;
    m_layout->removeWidget(m_gap);
    delete std::exchange(m_gap, nullptr);
    // The row returns to its old place; reordering is left to whatever handles reorderRequested.
    m_layout->insertWidget(from, entry.row);
    if (QGraphicsEffect *effect = entry.row->graphicsEffect(); effect && effect->objectName() == QLatin1String("reorderShadow"))
        entry.row->setGraphicsEffect(nullptr);
    entry.handle->setCursor(Qt::OpenHandCursor); // a drag starts only from a handle
    // Only a drop at a new place emits; a cancellation or a drop in place does not.
    if (drop && to != from)
        emit reorderRequested(from, to);
}

QAbstractScrollArea *ReorderableList::scrollArea() const
{
    // Finds the nearest scroll area among the ancestors, searched afresh on each call.
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(ancestor))
            return area;
    }
    return nullptr;
}

void ReorderableList::autoScroll()
{
    QAbstractScrollArea *area = scrollArea();
    if (!area || !isDragging())
        return;
    // Uses the last stored pointer, since a pointer resting near the edge sends no move events.
    const QPoint pointer = area->viewport()->mapFromGlobal(m_lastPointer);
    int step = 0;
    // Within 32 pixels of the viewport's top or bottom, the view scrolls 8 pixels a frame in that
    // direction.
    if (pointer.y() < kScrollEdge)
        step = -kScrollStep;
    else if (pointer.y() > area->viewport()->height() - kScrollEdge)
        step = kScrollStep;
    QScrollBar *bar = area->verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + step);
    // If the scroll bar moved, the list shifted under a still pointer, so the row and gap are
    // placed again. At either end, setValue leaves the value unchanged and nothing is redone.
    if (bar->value() != before)
        dragTo(m_lastPointer);
}

} // namespace kelvo
