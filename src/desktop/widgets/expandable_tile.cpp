/*
 * Builds a collapsible tile from a header row (an optional leading widget, an eliding title and an
 * arrow) above a clip widget that holds the content. How far the tile is open is a ClockAnimation
 * value from 0 to 1: setExpanded() animates or sets it, and each value passes through
 * applyOpenness(). applyOpenness() turns the arrow and caps the clip's height at that fraction of
 * the content's size hint. An event filter on the header turns a left click released inside it, or
 * Space, Return or Enter while it has focus, into toggle().
 */
#include "desktop/widgets/expandable_tile.h"

#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kelvo {

ExpandableTile::ExpandableTile(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_header(new QWidget(this))
    , m_headerLayout(new QHBoxLayout(m_header))
    , m_title(new PlainLabel(title, m_header))
    , m_arrow(new IconView(QStringLiteral("expand_more"), 24, m_header))
    , m_clip(new QWidget(this))
{
    // StrongFocus lets the header take keyboard focus, so the key handling in eventFilter can run.
    m_header->setFocusPolicy(Qt::StrongFocus);
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setFixedHeight(kHeaderHeight);
    m_header->installEventFilter(this);
    m_headerLayout->setContentsMargins(16, 0, 16, 0);
    m_headerLayout->setSpacing(16);
    m_title->setElideMode(Qt::ElideRight);
    // Transparent to the mouse so clicks on the title reach the header's filter.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Stretch 1 gives the title all spare width, which keeps the arrow at the right edge.
    m_headerLayout->addWidget(m_title, 1);
    m_headerLayout->addWidget(m_arrow);
    m_arrow->setColorRole(&ColorScheme::onSurfaceVariant);

    auto *clipLayout = new QVBoxLayout(m_clip);
    clipLayout->setContentsMargins(0, 0, 0, 0);
    // Collapsed at start: the clip is hidden and has no height, matching m_expanded being false.
    m_clip->setMaximumHeight(0);
    m_clip->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_clip);

    connect(&m_open, &ClockAnimation::valueChanged, this, &ExpandableTile::applyOpenness);
}

void ExpandableTile::setLeading(QWidget *leading)
{
    // m_leading is a QPointer, so it is already null if the old widget was destroyed elsewhere,
    // and deleting null does nothing.
    delete m_leading;
    m_leading = leading;
    if (leading) {
        leading->setParent(m_header);
        leading->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Index 0 puts it ahead of the title and the arrow.
        m_headerLayout->insertWidget(0, leading, 0, Qt::AlignVCenter);
    }
}

void ExpandableTile::setContent(QWidget *content)
{
    delete m_content;
    m_content = content;
    if (content)
        m_clip->layout()->addWidget(content);
    // Reapplied so the new content's height hint takes effect at the current openness; a half-open
    // tile shows half of the new content.
    applyOpenness(m_open.value());
}

void ExpandableTile::setTitle(const QString &title)
{
    m_title->setText(title);
}

void ExpandableTile::setDense(bool dense)
{
    m_header->setFixedHeight(dense ? kDenseHeaderHeight : kHeaderHeight);
}

void ExpandableTile::setExpanded(bool expanded, bool animated)
{
    // Setting the current state again does nothing and emits nothing.
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    const double target = expanded ? 1.0 : 0.0;
    if (animated)
        m_open.start(m_open.value(), target, kDuration, QEasingCurve(QEasingCurve::InCubic));
    else
        m_open.setValue(target);
    // Applied now so the layout matches the value as soon as the call returns.
    applyOpenness(m_open.value());
    emit expandedChanged(expanded);
}

void ExpandableTile::applyOpenness(double value)
{
    m_arrow->setRotation(180.0 * value);
    // Hidden at 0, so a closed tile takes no space and its content cannot take focus.
    m_clip->setVisible(value > 0.0);
    // Fully open, the content takes the height it asks for and follows its changes.
    if (value >= 1.0) {
        m_clip->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // For example, a content hint of 300 px at 0.5 gives a 150 px cap; the product is
        // truncated to an int.
        const int full = m_content ? m_content->sizeHint().height() : 0;
        m_clip->setMaximumHeight(int(full * value));
    }
}

bool ExpandableTile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Only a release inside the header toggles, so pressing and dragging off before
            // releasing does nothing.
            if (mouse->button() == Qt::LeftButton && m_header->rect().contains(mouse->position().toPoint())) {
                toggle();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                toggle();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvo
