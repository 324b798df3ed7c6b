#include "desktop/features/settings/theme_follower.h"

#include <QEvent>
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
    follower->m_restyle();
}

bool ThemeFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange && !m_restyling) {
        // Restyling sets palettes of children, which must not call back into it.
        m_restyling = true;
        m_restyle();
        m_restyling = false;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kelvo
