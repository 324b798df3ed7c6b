#pragma once

#include <QByteArray>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace kelvo {

// Takes a picture of the whole screen.
class ScreenCapture
{
public:
    virtual ~ScreenCapture() = default;

    // The whole screen as PNG bytes, or none when no capture is possible (no screen, or the
    // system refused). Never throws.
    virtual QCoro::Task<std::optional<QByteArray>> captureScreen() = 0;
};

// The platform's screen capture (on Linux: the primary X11 screen through Qt).
std::unique_ptr<ScreenCapture> createScreenCapture();

} // namespace kelvo
