/*
 * Turns the target's mouse events into taps, double taps and long presses. The event filter feeds
 * press, move and release, which follow one held button at a time through m_button, m_pressAt and
 * three flags. A press starts the long-press timer, a move past the slop cancels the gesture, and
 * a release picks the handler. reset clears the held button after each release or a hide, and
 * every handler is called through fire.
 */
#include "desktop/widgets/tap_gestures.h"

#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace kelvo {

TapGestures *TapGestures::attach(QWidget *target)
{
    return new TapGestures(target);
}

// Parented to the target, so it is destroyed with it.
TapGestures::TapGestures(QWidget *target)
    : QObject(target)
    , m_target(target)
{
    target->installEventFilter(this);
}

bool TapGestures::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: // the second press of a double click
        press(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        release(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseMove:
        move(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::Hide:
        m_doubleTapTimer.cancel();
        reset();
        break;
    default:
        break;
    }
    // The event is always passed on, so the widget still gets its mouse events.
    return QObject::eventFilter(watched, event);
}

void TapGestures::press(QMouseEvent *event)
{
    if (m_button != Qt::NoButton)
        return; // one button at a time
    m_button = event->button();
    m_pressAt = event->position().toPoint();
    m_cancelled = false;
    m_longPressed = false;
    // A left press while the double-tap timer runs is the second tap: cancelling the timer drops
    // the pending single tap, and no long press is timed for it.
    if (m_button == Qt::LeftButton && m_doubleTapTimer.isActive()) {
        m_doubleTapTimer.cancel();
        m_secondPress = true;
        return;
    }
    m_secondPress = false;
    const std::function<void()> *longPress = m_button == Qt::LeftButton    ? &onLongPress
                                             : m_button == Qt::RightButton ? &onSecondaryLongPress
                                                                           : nullptr;
    if (longPress && *longPress) {
        // The pointer is dereferenced when the timer fires, so the handler set at that moment
        // runs; m_longPressed then keeps the release from counting as a tap.
        m_longPressTimer = Clock::instance().startTimer(kLongPressTimeout, [this, longPress] {
            m_longPressed = true;
            fire(*longPress);
        });
    }
}

void TapGestures::move(QMouseEvent *event)
{
    if (m_button == Qt::NoButton || m_cancelled)
        return;
    // Manhattan distance, e.g. 10 right and 9 down is 19, past the slop of 18, so the tap and the
    // long press are both cancelled.
    if ((event->position().toPoint() - m_pressAt).manhattanLength() > kSlop) {
        m_cancelled = true;
        m_longPressTimer.cancel();
    }
}

void TapGestures::release(QMouseEvent *event)
{
    if (event->button() != m_button)
        return;
    const Qt::MouseButton button = m_button;
    const bool counts = !m_cancelled && !m_longPressed && m_target->rect().contains(event->position().toPoint());
    const bool secondPress = m_secondPress;
    // Reset before any handler runs, because a handler may destroy this object.
    reset();
    if (!counts)
        return;
    if (button == Qt::LeftButton) {
        if (secondPress) {
            fire(onDoubleTap ? onDoubleTap : onTap);
        } else if (onDoubleTap) {
            // The single tap waits kDoubleTapTimeout; a left press in that time cancels it and
            // becomes the second tap.
            m_doubleTapTimer = Clock::instance().startTimer(kDoubleTapTimeout, [this] { fire(onTap); });
        } else {
            fire(onTap);
        }
    } else if (button == Qt::RightButton) {
        fire(onSecondaryTap);
    } else if (button == Qt::MiddleButton) {
        fire(onTertiaryTap);
    }
}

void TapGestures::reset()
{
    m_button = Qt::NoButton;
    m_longPressTimer.cancel();
    m_secondPress = false;
}

bool TapGestures::fire(const std::function<void()> &handler)
{
    if (!handler)
        return true;
    QPointer<TapGestures> alive(this);
    const std::function<void()> call = handler; // the handler may replace or destroy itself
    call();
    return !alive.isNull();
}

} // namespace kelvo
