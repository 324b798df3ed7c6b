/*
 * Builds one clickable settings row from an icon, a wrapped title over a wrapped subtitle, and an
 * optional trailing widget, and turns mouse clicks on it into calls of `onTap` or
 * `onSecondaryTap`. A press records the button, and the release checks that button before it picks
 * a handler. Enter and leave track hover, and `paintEvent` reads hover and press together to draw
 * the highlight. The icon and subtitle colours are set in a callback registered with
 * ThemeFollower.
 */
#include "desktop/features/settings/dialog/wrap_list_tile.h"

#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <utility>

namespace kelvo {

WrapListTile::WrapListTile(const QString &iconName, const QString &title, const QString &subtitle, QWidget *trailing,
                           QWidget *parent)
    : QWidget(parent)
    , m_icon(new IconView(iconName, 24, this))
    , m_title(new PlainLabel(title, this))
    , m_subtitle(new PlainLabel(subtitle, this))
    , m_trailing(trailing)
{
    // With WA_Hover set, Qt repaints the widget when the pointer enters or leaves, so the hover
    // highlight appears and disappears without extra calls.
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title->setTextStyle(15, 500);
    m_title->setWordWrap(true);
    m_subtitle->setTextStyle(13);
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    if (m_trailing) {
        // Reparenting hands ownership of the trailing control to the row, so it is deleted with
        // it. A null `trailing` leaves only the icon and the texts in the row.
        m_trailing->setParent(this);
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
    ThemeFollower::attach(this, [this] {
        m_icon->setColor(activeTheme().colors.onSurfaceVariant);
        setTextColor(m_subtitle, activeTheme().colors.secondary);
    });
}

QString WrapListTile::title() const
{
    return m_title->text();
}

QString WrapListTile::subtitle() const
{
    return m_subtitle->text();
}

void WrapListTile::paintEvent(QPaintEvent *)
{
    // A row with neither handler set never paints a highlight, so purely informational rows stay
    // flat even under the pointer.
    if (!m_hovered || (!onTap && !onSecondaryTap))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor highlight = activeTheme().colors.onSurface;
    // The highlight alpha is 0.05 while hovering and doubles to 0.10 while any button is held.
    highlight.setAlphaF(m_pressed != Qt::NoButton ? 0.10 : 0.05);
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlight);
    painter.drawRoundedRect(rect(), m_radius, m_radius);
}

void WrapListTile::mousePressEvent(QMouseEvent *event)
{
    // Stores the button that was pressed so the release can be matched against it.
    m_pressed = event->button();
    update();
    event->accept();
}

void WrapListTile::mouseReleaseEvent(QMouseEvent *event)
{
    // The press state is cleared before any early return, so the pressed shade goes away even when
    // the click is cancelled.
    const Qt::MouseButton pressed = std::exchange(m_pressed, Qt::NoButton);
    update();
    // A click counts only when it is released with the same button and still inside the row;
    // dragging off the row cancels it.
    if (pressed != event->button() || !rect().contains(event->position().toPoint()))
        return;
    // A handler may close the dialog that holds the row.
    const std::function<void()> handler = pressed == Qt::LeftButton    ? onTap
                                          : pressed == Qt::RightButton ? onSecondaryTap
                                                                       : std::function<void()>();
    // Buttons other than left and right map to an empty function, so nothing runs. The local copy
    // stays valid even if the row is destroyed while the handler runs.
    if (handler)
        handler();
}

void WrapListTile::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    // Only `onTap` earns the pointing hand, so a row with just `onSecondaryTap` highlights but
    // keeps the arrow cursor.
    setCursor(onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void WrapListTile::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

} // namespace kelvo
