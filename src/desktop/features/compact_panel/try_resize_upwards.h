#pragma once

#include <QCoro/QCoroTask>

namespace kelvo {

// Grows or shrinks the compact panel to `height` while keeping its bottom edge where it is (as
// it stood when called): the minimum size becomes 260 × height, then the window takes the bounds
// (same left and width, the top moved) and is made frameless, each step awaited. When the new top would lie
// above the screen (negative), the window is only given the size 260 × height. A failed step
// is printed and ends it; nothing reaches the error hooks.
QCoro::Task<> tryResizeUpwards(double height);

} // namespace kelvo
