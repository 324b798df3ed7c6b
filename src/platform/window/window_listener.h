#pragma once

namespace kelvo {

// Hears the events of the application's main window. Each event arrives on the UI thread, from
// the event loop (never from inside a window request), and carries no arguments: a listener reads
// what it needs from the window manager.
class WindowListener
{
public:
    virtual ~WindowListener() = default;

    // The window was minimised (by the physician or the window manager).
    virtual void onWindowMinimize() {}
    // The keyboard focus left the application's windows. Focus moving to another of our own
    // windows (a dialog, a menu, a tooltip) is no blur.
    virtual void onWindowBlur() {}
    // The window was maximised.
    virtual void onWindowMaximize() {}
    // A run of size changes ended (no change for the quiet period).
    virtual void onWindowResized() {}
    // A run of position changes ended (no change for the quiet period).
    virtual void onWindowMoved() {}
    // The window was asked to close while prevent-close is on; it stays open.
    virtual void onWindowClose() {}
};

} // namespace kelvo
