#pragma once

#include "desktop/window/compact_panel_geometry.h"

#include <QSize>

#include <QCoro/QCoroTask>

namespace kelvo {

// Gives the window back its full form from a compact bar: minimum size 700 × 500, then the
// size (800 × 600 unless told), the normal title bar with the window buttons, and centred on its
// display; each step awaited in that order. A failed step is printed and ends the restore
// (never the error hooks).
QCoro::Task<> restoreFullWindow(QSize size = compactpanel::largeWindowSize);

} // namespace kelvo
