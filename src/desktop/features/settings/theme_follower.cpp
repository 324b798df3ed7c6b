/*
 * Each follower is a child of its widget and filters that widget's events. Palette and style
 * changes fold into one queued check, which reruns the restyle callback only when the active
 * theme's colours differ from those it last styled with. attach records the current colours and
 * runs the callback once straight away.
 */
#include "desktop/features/settings/theme_follower.h"

#include "desktop/widgets/active_theme.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace kelvo {

ThemeFollower::ThemeFollower(QWidget *widget, std::function<void()> restyle)
    : QObject(widget)
    , m_restyle(std::move(restyle))
{
    widget->installEventFilter(this);
}

void ThemeFollower::attach(QWidget *widget, std::function<void()> restyle)
{
    auto *follower = new ThemeFollower(widget, std::move(restyle));
    // The colours are recorded before the first restyle, so later palette events restyle only when
    // the theme has really changed.
    follower->m_styledWith = activeTheme().colors;
    follower->m_restyle();
}

bool ThemeFollower::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // m_scheduled turns the burst of events from one theme change into a single queued check.
        if (!m_scheduled) {
            m_scheduled = true;
            // The call is queued so the check runs after this event turn, once the style sheet's
            // polish has put the children's palettes back.
            QMetaObject::invokeMethod(this, &ThemeFollower::restyleIfChanged, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ThemeFollower::restyleIfChanged()
{
    // The flag is cleared first, so events caused by the restyle itself can schedule a check, and
    // that check finds the colours equal and stops.
    m_scheduled = false;
    if (activeTheme().colors == m_styledWith)
        return;
    m_styledWith = activeTheme().colors;
    m_restyle();
}

} // namespace kelvo
