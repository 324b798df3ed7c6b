#pragma once

#include "platform/async/clock.h"

#include <QObject>
#include <QPoint>

#include <chrono>
#include <functional>

class QWidget;
class QMouseEvent;

namespace kelvo {

// Tap, double tap and long press on a widget, by mouse button, timed on the Clock. A tap is a
// press and a release inside the widget without moving further than a small slop. With a
// double-tap handler, a single tap waits for the double-tap time before it counts; a long
// press fires while the button is still held and then no tap follows. Mouse events still
// reach the widget.
//
//   auto *gestures = TapGestures::attach(avatar);
//   gestures->onTap = [this] { ... };
//   gestures->onSecondaryLongPress = [this] { ... };
class TapGestures : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDoubleTapTimeout{300};
    static constexpr std::chrono::milliseconds kLongPressTimeout{500};
    static constexpr int kSlop = 18;

    // Lives as long as `target`.
    static TapGestures *attach(QWidget *target);

    std::function<void()> onTap;
    std::function<void()> onDoubleTap;
    std::function<void()> onLongPress;
    std::function<void()> onSecondaryTap;
    std::function<void()> onSecondaryLongPress;
    std::function<void()> onTertiaryTap; // on release

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TapGestures(QWidget *target);

    void press(QMouseEvent *event);
    void release(QMouseEvent *event);
    void move(QMouseEvent *event);
    void reset();
    // Calls `handler` (when set); false when that destroyed this object.
    bool fire(const std::function<void()> &handler);

    QWidget *m_target;
    Qt::MouseButton m_button = Qt::NoButton;
    QPoint m_pressAt;
    bool m_cancelled = false;
    bool m_longPressed = false;
    bool m_secondPress = false;
    ClockTimer m_longPressTimer;
    ClockTimer m_doubleTapTimer;
};

} // namespace kelvo
