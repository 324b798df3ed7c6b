/*
 * Answers the Displays queries from Qt's screen list. Each call looks the screen up again and
 * converts it with describe. The pointer position comes from the function given to the
 * constructor, so a test can place it without moving the real cursor.
 */
#include "platform/window/linux/qt_displays.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace kelvo {

namespace {

// A null screen gives a default Display of zero size, which is what primaryDisplay returns when
// the desktop has no screen.
Display describe(const QScreen *screen)
{
    if (!screen)
        return {};
    return Display{screen->name(), screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio()};
}

} // namespace

QtDisplays::QtDisplays(std::function<QPoint()> pointer)
    : m_pointer(pointer ? std::move(pointer) : [] { return QCursor::pos(); })
{
}

Display QtDisplays::primaryDisplay() const
{
    return describe(QGuiApplication::primaryScreen());
}

std::optional<Display> QtDisplays::displayUnderPointer() const
{
    const QScreen *screen = QGuiApplication::screenAt(m_pointer());
    if (!screen)
        return std::nullopt;
    return describe(screen);
}

std::shared_ptr<Displays> createDisplays()
{
    return std::make_shared<QtDisplays>();
}

} // namespace kelvo
