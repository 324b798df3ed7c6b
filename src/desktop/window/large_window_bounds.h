#pragma once

#include <QPoint>
#include <QRect>

namespace kelvo {

// The large window at the place it was last moved to, moved as little as needed to lie wholly
// on the screen that holds its centre: a place remembered on another screen layout may reach
// past the screen's edge, where the window's buttons could not be reached.
QRect largeWindowBounds(QPoint remembered);

} // namespace kelvo
