#pragma once

#include "platform/channel/channel_value.h"

#include <QString>

namespace kelvo {

// One call on a method channel: the method's name and its argument (null when it has none).
struct MethodCall
{
    QString method;
    ChannelValue arguments;

    friend bool operator==(const MethodCall &, const MethodCall &) = default;
};

} // namespace kelvo
