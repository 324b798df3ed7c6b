/*
 * Turns a press-and-move on a widget into a window move through an event filter. A left press
 * records its global position, and the first move at least kDragSlop pixels away (Manhattan
 * length) asks the window manager to start dragging and sends the area a synthetic release. The
 * filter passes every event on, so the tap gestures attached in the constructor see them too.
 */
#include "desktop/window/window_drag_area.h"

#include "desktop/widgets/tap_gestures.h"
#include "desktop/window/window_request.h"
#include "platform/window/window_manager.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace kelvo {

WindowDragArea *WindowDragArea::attach(QWidget *area)
{
    return new WindowDragArea(area);
}

WindowDragArea::WindowDragArea(QWidget *area)
    : QObject(area)
    , m_area(area)
    , m_gestures(TapGestures::attach(area))
{
    area->installEventFilter(this);
}

bool WindowDragArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_area)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_pressed = mouse->button() == Qt::LeftButton;
        m_dragStarted = false;
        m_pressAt = mouse->globalPosition().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pressed || m_dragStarted || !(mouse->buttons() & Qt::LeftButton))
            break;
        // With kDragSlop 4, a move of 2 right and 1 down (length 3) stays a press; 3 right and 1
        // down starts the drag.
        if ((mouse->globalPosition().toPoint() - m_pressAt).manhattanLength() < kDragSlop)
            break;
        m_dragStarted = true;
        m_pressed = false;
        if (const std::shared_ptr<WindowManager> window = windowManagerOrNull())
            window->startDragging();
        // The window manager has the pointer from here on and the release goes to it: end the
        // press here, outside the area, so that it counts as no tap.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), mouse->globalPosition(), Qt::LeftButton,
                            Qt::NoButton, mouse->modifiers());
        // Sent synchronously, so the release also runs through this filter and clears m_pressed.
        QCoreApplication::sendEvent(m_area, &release);
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kelvo
