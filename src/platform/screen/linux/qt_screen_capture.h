#pragma once

#include "platform/screen/screen_capture.h"

#include <functional>

class QScreen;

namespace kelvo {

// The screen capture on X11: grabs the root window of the primary screen through Qt
// (QScreen::grabWindow(0)) on the UI thread and encodes the PNG on a worker thread.
class QtScreenCapture final : public ScreenCapture
{
public:
    // `screen` picks the screen to capture at each call; the primary screen unless given.
    explicit QtScreenCapture(std::function<QScreen *()> screen = {});

    QCoro::Task<std::optional<QByteArray>> captureScreen() override;

private:
    std::function<QScreen *()> m_screen;
};

} // namespace kelvo
