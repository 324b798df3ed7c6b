#include "desktop/widgets/rounded_window_shape.h"

#include "platform/window/compositing.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kelvo {

RoundedWindowShape::RoundedWindowShape(QWidget *window, qreal radius, When when, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_radius(radius)
    , m_when(when)
{
    if (!m_window)
        return;
    m_window->installEventFilter(this);
    apply();
}

RoundedWindowShape::~RoundedWindowShape()
{
    if (!m_window)
        return;
    m_window->removeEventFilter(this);
    m_window->clearMask();
}

QRegion RoundedWindowShape::region(QSize size, qreal radius)
{
    const int width = size.width();
    const int height = size.height();
    if (width <= 0 || height <= 0)
        return {};
    const qreal r = std::clamp(radius, 0.0, std::min(width, height) / 2.0);
    const int cornerRows = int(std::ceil(r));
    QRegion shape(0, cornerRows, width, height - 2 * cornerRows);
    for (int y = 0; y < cornerRows; ++y) {
        // The pixel [x, x + 1] × [y, y + 1] lies inside the corner's quarter circle, centred at
        // (r, r), when its outer corner (x, y) does.
        const qreal rise = r - y;
        const int inset = int(std::ceil(r - std::sqrt(std::max(0.0, r * r - rise * rise)) - 1e-9));
        const int rowWidth = width - 2 * inset;
        if (rowWidth <= 0)
            continue;
        shape += QRect(inset, y, rowWidth, 1);
        shape += QRect(inset, height - 1 - y, rowWidth, 1);
    }
    return shape;
}

bool RoundedWindowShape::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && !m_pending) {
        // Reshaped once the resize has been handled, once for a run of them: a shape set in the
        // midst of a resize now and then kept the window manager from doing the move that
        // follows it (the panel growing upwards is both).
        m_pending = true;
        QMetaObject::invokeMethod(this, [this] {
            m_pending = false;
            if (m_window)
                apply();
        }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void RoundedWindowShape::apply()
{
    if (m_when == When::WithoutCompositor && isCompositing(m_window)) {
        if (!m_window->mask().isEmpty())
            m_window->clearMask();
        return;
    }
    const QRegion shape = region(m_window->size(), m_radius);
    if (m_window->mask() != shape)
        m_window->setMask(shape);
}

} // namespace kelvo
