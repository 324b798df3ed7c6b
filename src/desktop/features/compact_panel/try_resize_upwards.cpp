#include "desktop/features/compact_panel/try_resize_upwards.h"

#include "desktop/window/compact_panel_geometry.h"
#include "desktop/window/window_request.h"
#include "platform/async/async_error.h"

#include <QRect>

#include <cmath>

namespace kelvo {

namespace {

// Only the panel grows and shrinks with its rows. The window may have been made large meanwhile
// (the resolver opened from the panel as a task came in): that window keeps its size and place.
bool isPanel(const WindowManager &window)
{
    return window.size().width() <= compactpanel::moveThresholdWidth;
}

QCoro::Task<> resize(std::shared_ptr<WindowManager> window, int height)
{
    if (!isPanel(*window))
        co_return;
    // The bounds are read before the minimum size is set: a window manager makes a window that
    // is lower than its new minimum taller at once, keeping its top, which would move the bottom
    // edge that this keeps in place.
    const QRect bounds = window->bounds();
    QCoro::Task<bool> minimum = window->setMinimumSize(QSize(compactpanel::width, height));
    if (!co_await std::move(minimum)) {
        printWindowRequestFailure(QStringLiteral("the minimum size was not applied"));
        co_return;
    }
    if (!isPanel(*window))
        co_return;
    const int top = bounds.y() + bounds.height() - height;
    if (top < 0) {
        startWindowRequest([height](WindowManager &w) { return w.setSize(QSize(compactpanel::width, height)); });
        co_return;
    }
    const QRect target(bounds.x(), top, bounds.width(), height);
    QCoro::Task<bool> placed = window->setBounds(target);
    if (!co_await std::move(placed)) {
        printWindowRequestFailure(QStringLiteral("the bounds were not applied"));
        co_return;
    }
    QCoro::Task<bool> frameless = window->setAsFrameless();
    if (!co_await std::move(frameless))
        printWindowRequestFailure(QStringLiteral("the window did not become frameless"));
}

} // namespace

QCoro::Task<> tryResizeUpwards(double height)
{
    std::shared_ptr<WindowManager> window = windowManagerOrNull();
    if (!window || !std::isfinite(height) || height <= 0)
        co_return;
    try {
        QCoro::Task<> steps = resize(window, int(std::lround(height)));
        co_await std::move(steps);
    } catch (...) {
        printWindowRequestFailure(describeException(std::current_exception()));
    }
}

} // namespace kelvo
