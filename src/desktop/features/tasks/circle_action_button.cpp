/*
 * Draws a round, tinted button itself and centres an icon and a spinner on it as child widgets,
 * which setBusy swaps. A click reaches the callback only when the button is not busy and a
 * callback was given.
 */
#include "desktop/features/tasks/circle_action_button.h"

#include "core/theme/theme_color.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"

#include <QPainter>

namespace kelvo {

CircleActionButton::CircleActionButton(const QString &iconName, const QString &tooltip, const QColor &color,
                                       std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_tooltip(tooltip)
    , m_color(color)
    , m_onTap(std::move(onTap))
    , m_icon(new IconView(iconName, 14, this))
    , m_spinner(new ProgressSpinner(12, 2, this))
{
    setFixedSize(kDiameter, kDiameter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setPlainToolTip(this, tooltip);
    setAccessibleName(tooltip);
    m_icon->setColor(color);
    // Letting the mouse through the icon makes clicks on it land on the button.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The icon is centred: (24 - 14) / 2 = 5 pixels from each edge. The spinner below sits (24 -
    // 12) / 2 = 6 pixels in.
    m_icon->move((kDiameter - 14) / 2, (kDiameter - 14) / 2);
    m_spinner->setColor(color);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->setFixedSize(12, 12);
    m_spinner->move((kDiameter - 12) / 2, (kDiameter - 12) / 2);
    m_spinner->hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_busy && m_onTap)
            m_onTap();
    });
}

void CircleActionButton::setBusy(bool busy)
{
    // Repeated calls with the same state change nothing.
    if (m_busy == busy)
        return;
    m_busy = busy;
    m_icon->setVisible(!busy);
    m_spinner->setVisible(busy);
    // The arrow cursor while busy matches the click being ignored.
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void CircleActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(m_color, 0.15));
    // The widget has a fixed square size, so the ellipse that fills rect() is a circle.
    painter.drawEllipse(QRectF(rect()));
}

} // namespace kelvo
