#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace kelvo {

class TapGestures;

// Makes a widget (and everything on it that does not take the mouse itself) a handle that
// moves the window: once a press with the primary button has moved a few pixels, the window
// manager takes over the move. A press that does not move stays a tap, so taps and double taps
// on the area still work (see gestures()).
//
//   auto *area = WindowDragArea::attach(bar);
//   area->gestures()->onDoubleTap = [] { runDetached(restoreFullWindow()); };
class WindowDragArea : public QObject
{
    Q_OBJECT

public:
    // How far a press moves before it becomes a drag.
    static constexpr int kDragSlop = 4;

    // Lives as long as `area`.
    static WindowDragArea *attach(QWidget *area);

    // The area's taps, double taps and long presses.
    TapGestures *gestures() const { return m_gestures; }

    // Whether the last press became a move of the window.
    bool dragStarted() const { return m_dragStarted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowDragArea(QWidget *area);

    QWidget *m_area;
    TapGestures *m_gestures;
    bool m_pressed = false;
    bool m_dragStarted = false;
    QPoint m_pressAt;
};

} // namespace kelvo
