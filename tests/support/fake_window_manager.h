/*
 * Lets window-handling code run against state held in memory. FakeWindowManager keeps the window
 * in public fields that tests may preset or read. Each async setter updates those fields and
 * appends a text entry to calls, and each getter returns the fields as they stand. Stored sizes
 * never drop below minimumSize, while the log keeps the size that was asked for. FakeDisplays
 * answers every display query with one display.
 */
#pragma once

#include "platform/window/displays.h"
#include "platform/window/window_manager.h"

#include <QStringList>

namespace kelvo::test {

// A window manager in memory: every request is done at once, recorded in `calls` in the order
// it was made ("setBounds 1150,670 260x155", "setAsFrameless", "setTitleBarStyle normal
// buttons", ...), and reflected in the state that the getters read. Tests make the window's
// events with fire(): fire(&WindowListener::onWindowBlur).
class FakeWindowManager final : public WindowManager
{
public:
    QStringList calls;
    // size(), position() and bounds() read these until a setter changes them.
    QSize windowSize{800, 600};
    QSize minimumSize{0, 0};
    QPoint windowPosition{320, 150};
    // Only center() reads this, as the rectangle to center the window within.
    QRect centerArea{0, 0, 1440, 900};
    bool visible = true;
    bool focused = true;
    bool frameless = false;
    TitleBarStyle titleBarStyle = TitleBarStyle::Normal;
    bool windowButtonsVisible = true;
    bool alwaysOnTop = false;
    bool skipTaskbar = false;
    bool fullScreen = false;
    bool maximized = false;
    bool minimized = false;
    // Only setPreventClose writes this and only isPreventClose reads it.
    bool preventClose = false;
    int dragStarts = 0;

    // fire itself changes no field. Firing onWindowBlur leaves focused true unless a listener
    // calls blur().
    void fire(void (WindowListener::*event)()) { notifyListeners(event); }

    QCoro::Task<> ensureInitialized() override { co_return; }
    // Logs the call and changes no state.
    QCoro::Task<bool> waitUntilReadyToShow() override { co_return record(QStringLiteral("waitUntilReadyToShow")); }
    // Showing also clears minimized, as restore() does, and leaves focused as it was.
    QCoro::Task<bool> show() override
    {
        visible = true;
        minimized = false;
        co_return record(QStringLiteral("show"));
    }
    QCoro::Task<bool> hide() override
    {
        visible = false;
        co_return record(QStringLiteral("hide"));
    }
    QCoro::Task<bool> focus() override
    {
        focused = true;
        co_return record(QStringLiteral("focus"));
    }
    QCoro::Task<bool> blur() override
    {
        focused = false;
        co_return record(QStringLiteral("blur"));
    }
    bool isVisible() const override { return visible; }
    bool isFocused() const override { return focused; }

    QSize size() const override { return windowSize; }
    QPoint position() const override { return windowPosition; }
    QRect bounds() const override { return QRect(windowPosition, windowSize); }
    // The stored size is widened to minimumSize while the log shows the request. With a 400x300
    // minimum, setSize 200x500 stores 400x500 and logs "setSize 200x500".
    QCoro::Task<bool> setSize(QSize size) override
    {
        windowSize = size.expandedTo(minimumSize);
        co_return record(QStringLiteral("setSize ") + text(size));
    }
    QCoro::Task<bool> setMinimumSize(QSize size) override
    {
        minimumSize = size;
        // Raising the minimum grows the current size at once, without a setSize entry in the log.
        windowSize = windowSize.expandedTo(size);
        co_return record(QStringLiteral("setMinimumSize ") + text(size));
    }
    QCoro::Task<bool> setPosition(QPoint position) override
    {
        windowPosition = position;
        co_return record(QStringLiteral("setPosition ") + text(position));
    }
    // The position is taken as given; only the size is clamped to the minimum.
    QCoro::Task<bool> setBounds(QRect bounds) override
    {
        windowPosition = bounds.topLeft();
        windowSize = bounds.size().expandedTo(minimumSize);
        co_return record(QStringLiteral("setBounds ") + text(bounds.topLeft()) + QLatin1Char(' ') + text(bounds.size()));
    }
    // Uses the current size, so a window wider than centerArea gets a negative offset. A width of
    // 1600 in 1440 gives x = -80, while the 800x600 default gives 320,150.
    QCoro::Task<bool> center() override
    {
        windowPosition = QPoint(centerArea.x() + (centerArea.width() - windowSize.width()) / 2,
                                centerArea.y() + (centerArea.height() - windowSize.height()) / 2);
        co_return record(QStringLiteral("center"));
    }

    // Any title-bar style turns frameless off; only a later setAsFrameless turns it back on.
    QCoro::Task<bool> setTitleBarStyle(TitleBarStyle style, bool buttons) override
    {
        frameless = false;
        titleBarStyle = style;
        windowButtonsVisible = buttons;
        co_return record(QStringLiteral("setTitleBarStyle ")
                         + (style == TitleBarStyle::Normal ? QStringLiteral("normal") : QStringLiteral("hidden"))
                         + (buttons ? QStringLiteral(" buttons") : QStringLiteral(" no-buttons")));
    }
    QCoro::Task<bool> setAsFrameless() override
    {
        frameless = true;
        co_return record(QStringLiteral("setAsFrameless"));
    }

    QCoro::Task<bool> setAlwaysOnTop(bool onTop) override
    {
        alwaysOnTop = onTop;
        co_return record(QStringLiteral("setAlwaysOnTop ") + flag(onTop));
    }
    bool isAlwaysOnTop() const override { return alwaysOnTop; }
    QCoro::Task<bool> setSkipTaskbar(bool skip) override
    {
        skipTaskbar = skip;
        co_return record(QStringLiteral("setSkipTaskbar ") + flag(skip));
    }
    bool isSkipTaskbar() const override { return skipTaskbar; }

    bool isFullScreen() const override { return fullScreen; }
    QCoro::Task<bool> setFullScreen(bool value) override
    {
        fullScreen = value;
        co_return record(QStringLiteral("setFullScreen ") + flag(value));
    }
    bool isMaximized() const override { return maximized; }
    QCoro::Task<bool> unmaximize() override
    {
        maximized = false;
        co_return record(QStringLiteral("unmaximize"));
    }
    bool isMinimized() const override { return minimized; }
    QCoro::Task<bool> restore() override
    {
        minimized = false;
        co_return record(QStringLiteral("restore"));
    }

    // No field keeps the color. It appears only in the log, as #AARRGGBB.
    QCoro::Task<bool> setBackgroundColor(QColor color) override
    {
        co_return record(QStringLiteral("setBackgroundColor ") + color.name(QColor::HexArgb));
    }

    // This method is synchronous, so it appends to calls directly rather than through record().
    void setPreventClose(bool value) override
    {
        preventClose = value;
        calls << QStringLiteral("setPreventClose ") + flag(value);
    }
    bool isPreventClose() const override { return preventClose; }

    // Always reports success and leaves the position unchanged.
    bool startDragging() override
    {
        ++dragStarts;
        calls << QStringLiteral("startDragging");
        return true;
    }

    // These are public so tests can build expected log entries: text(QSize(260, 155)) is
    // "260x155".
    static QString text(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }
    static QString text(QPoint point) { return QStringLiteral("%1,%2").arg(point.x()).arg(point.y()); }
    static QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

private:
    // Every asynchronous request answers true, so callers never see a refusal.
    bool record(const QString &call)
    {
        calls << call;
        return true;
    }
};

// Displays in memory: one primary display.
class FakeDisplays final : public Displays
{
public:
    // The given rectangle fills both rectangle arguments of Display, followed by 1.0.
    explicit FakeDisplays(QRect primary = QRect(0, 0, 1440, 900))
        : primary{QStringLiteral("fake"), primary, primary, 1.0}
    {
    }

    Display primaryDisplay() const override { return primary; }
    // The pointer is always reported over the primary display, never std::nullopt.
    std::optional<Display> displayUnderPointer() const override { return primary; }

    // This field is public, so a test can change it after construction, and both queries then
    // return the new value.
    Display primary;
};

} // namespace kelvo::test
