#pragma once

#include "platform/plugin/registered_service.h"

#include <QRect>
#include <QString>

#include <memory>
#include <optional>

namespace kelvo {

// One display (monitor), in logical pixels of the desktop.
struct Display
{
    QString name;
    QRect bounds;       // the whole display
    QRect visibleBounds; // without the panels and docks the desktop reserves
    qreal scaleFactor = 1.0;

    friend bool operator==(const Display &, const Display &) = default;
};

// The displays of the desktop.
// The instance is registered by the host at start (Displays::instance()).
class Displays : public RegisteredService<Displays>
{
public:
    static constexpr char serviceName[] = "display information";

    virtual ~Displays() = default;

    // The primary display; a display of zero size when the desktop has none.
    virtual Display primaryDisplay() const = 0;
    // The display that holds the mouse pointer, if any does.
    virtual std::optional<Display> displayUnderPointer() const = 0;
};

// The platform's displays (Qt's screens).
std::shared_ptr<Displays> createDisplays();

} // namespace kelvo
