/*
 * Clamps the remembered large-window rectangle onto the available area of the screen under its
 * centre, else the primary screen.
 */
#include "desktop/window/large_window_bounds.h"

#include "desktop/window/compact_panel_geometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace kelvo {

QRect largeWindowBounds(QPoint remembered)
{
    QRect bounds(remembered, compactpanel::largeWindowSize);
    const QScreen *screen = QGuiApplication::screenAt(bounds.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return bounds;
    const QRect area = screen->availableGeometry();
    // right() + 1 is the exclusive edge: an area from 0 to 1919 caps left at 1120 for 800 wide.
    bounds.moveLeft(std::max(area.left(), std::min(bounds.left(), area.right() + 1 - bounds.width())));
    bounds.moveTop(std::max(area.top(), std::min(bounds.top(), area.bottom() + 1 - bounds.height())));
    return bounds;
}

} // namespace kelvo
