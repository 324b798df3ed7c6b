#pragma once

class QWidget;

namespace kelvo {

// Whether a compositing manager draws the screen that `window` (a top-level widget) is on. Only
// then do the see-through pixels of a translucent window show what lies beneath it; without one
// the display server shows them black. Asked anew at each call, so a compositor started or
// stopped since is seen. True where the platform always composites or cannot tell.
bool isCompositing(const QWidget *window);

} // namespace kelvo
