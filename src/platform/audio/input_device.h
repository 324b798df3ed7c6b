#pragma once

#include <QList>
#include <QString>

namespace kelvo {

// An audio input (microphone) as the system lists it: a stable id and a label for people.
struct InputDevice
{
    QString id;
    QString label;

    friend bool operator==(const InputDevice &, const InputDevice &) = default;
};

} // namespace kelvo
