#pragma once

#include "platform/window/displays.h"

#include <QPoint>

#include <functional>

namespace kelvo {

// The displays as Qt's screens describe them; the pointer's position comes from QCursor.
class QtDisplays final : public Displays
{
public:
    // `pointer` gives the pointer's position (tests place it); QCursor::pos() unless given.
    explicit QtDisplays(std::function<QPoint()> pointer = {});

    Display primaryDisplay() const override;
    std::optional<Display> displayUnderPointer() const override;

private:
    std::function<QPoint()> m_pointer;
};

} // namespace kelvo
