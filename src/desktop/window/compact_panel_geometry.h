#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kelvo::compactpanel {

// The compact panel: 260 wide, a 50-pixel control row and 35 pixels per recent task.
inline constexpr int width = 260;
inline constexpr int controlRowHeight = 50;
inline constexpr int taskRowHeight = 35;
// Where the panel goes without a remembered position: this far from the display's right and
// bottom edges.
inline constexpr int rightMargin = 30;
inline constexpr int bottomMargin = 75;
// After a move, a window wider than this is the large window; this wide or narrower, the panel.
inline constexpr int moveThresholdWidth = 261;

// The large window as the compact bars restore it, and its smallest size.
inline constexpr QSize largeWindowSize{800, 600};
inline constexpr QSize largeWindowMinimumSize{700, 500};

// The panel's height for a number of recent tasks.
constexpr int height(int recentTaskCount)
{
    return controlRowHeight + taskRowHeight * (recentTaskCount > 0 ? recentTaskCount : 0);
}

// The panel's default top-left corner on a display: near its bottom-right corner.
constexpr QPoint defaultPosition(const QRect &display, int panelHeight)
{
    return QPoint(display.x() + display.width() - width - rightMargin,
                  display.y() + display.height() - panelHeight - bottomMargin);
}

} // namespace kelvo::compactpanel
