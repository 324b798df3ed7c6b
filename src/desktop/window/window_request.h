#pragma once

#include "platform/window/window_manager.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace kelvo {

// Starts a request of the application's window manager without waiting for it:
//   startWindowRequest([](WindowManager &window) { return window.setAlwaysOnTop(true); });
// A request that cannot be made (no window manager registered) or that fails is printed
// ("Window request failed: " and the error) and goes no further: a window request never
// reaches the error hooks that restart the application.
void startWindowRequest(std::function<QCoro::Task<bool>(WindowManager &window)> request);

// Prints a window step's failure the way startWindowRequest does.
void printWindowRequestFailure(const QString &error);

// The registered window manager, or null (and the failure printed) when there is none.
std::shared_ptr<WindowManager> windowManagerOrNull();

} // namespace kelvo
