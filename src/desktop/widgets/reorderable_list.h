#pragma once

#include "desktop/widgets/clock_animation.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class QAbstractScrollArea;

namespace kelvo {

// A column of row widgets that the user reorders by dragging a row's handle; the drag starts
// as soon as the handle is pressed. The list is as tall as its rows and does not scroll by
// itself; while a row is dragged near the edge of a scroll area around it, that area scrolls.
//
// A drop reports reorderRequested(oldIndex, newIndex): `newIndex` counts the positions of the
// list before the row is taken out, so dragging the first of three rows below the third reports
// (0, 3). A drop where the row started reports nothing. The list does not move the row by
// itself: the owner updates its data and calls moveRow() (or rebuilds the rows).
//
//   list->addRow(row, handle);
//   connect(list, &ReorderableList::reorderRequested, this, [=](int from, int to) {
//       if (from < to) --to;
//       m_items.move(from, to);
//       list->moveRow(from, to);
//   });
class ReorderableList : public QWidget
{
    Q_OBJECT

public:
    explicit ReorderableList(QWidget *parent = nullptr);

    // Adds a row (taking it as a child); `handle` is a widget inside the row that starts drags.
    void addRow(QWidget *row, QWidget *handle);
    void insertRow(int index, QWidget *row, QWidget *handle);
    // Removes and deletes the row.
    void removeRow(int index);
    // Moves a row from one index to another (both in the list as it is, the target counted
    // after the row was taken out).
    void moveRow(int from, int to);
    void clear();

    int rowCount() const { return int(m_rows.size()); }
    QWidget *row(int index) const { return m_rows.value(index).row; }
    int indexOf(const QWidget *row) const;

    void setSpacing(int spacing);

    // While a row is dragged: its index, and where it would be dropped (as reported).
    bool isDragging() const { return m_dragIndex >= 0; }
    int dropIndex() const;

signals:
    void reorderRequested(int oldIndex, int newIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QWidget *row;
        QWidget *handle;
    };

    void beginDrag(int index, const QPoint &globalPointer);
    void dragTo(const QPoint &globalPointer);
    void endDrag(bool drop);
    void layOutDrag();
    void autoScroll();
    QAbstractScrollArea *scrollArea() const;

    QVBoxLayout *m_layout;
    QList<Entry> m_rows;

    int m_dragIndex = -1;     // the dragged row's index before the drag
    int m_gapIndex = -1;      // where its gap is among the other rows
    int m_grabOffset = 0;     // pointer's distance from the row's top
    QPoint m_lastPointer;     // global
    QWidget *m_gap = nullptr; // stands in for the dragged row in the layout
    FrameTicker m_scrollTicker;
};

} // namespace kelvo
