#pragma once

#include "platform/state/state.h"

#include <QByteArray>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace kelvo {

// Takes the screenshots of the AI pipeline. Its state is true while a screenshot is being
// taken, so that screens can make way for the capture (the patient view shows its loading
// overlay); with captures that overlap it stays true until the last one is done.
class ScreenshotController final : public Notifier<bool>
{
public:
    // How long screens get to react to the flag before the capture.
    static constexpr std::chrono::milliseconds settleDelay{100};

    bool build(Ref &) override { return false; }

    // Sets the flag, waits settleDelay, runs the supplied screen capture and clears the flag.
    // The image bytes (possibly empty), or none when there is no capture or it failed (printed
    // as "Error taking screenshot: " + error). Never throws.
    QCoro::Task<std::optional<QByteArray>> takeScreenshot();

private:
    int m_running = 0;
};

inline const auto screenshotControllerProvider = NotifierProvider<ScreenshotController>::keepAlive();

} // namespace kelvo
