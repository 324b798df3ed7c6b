#pragma once

#include <QString>

#include <stdexcept>

namespace kelvo {

// A failure of the input layer: a hot key that cannot be registered (the key is not on the
// keyboard map, another application holds the combination, no X server), or a clipboard
// that could not be taken. The text names the key or the clipboard.
class InputError : public std::runtime_error
{
public:
    explicit InputError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

} // namespace kelvo
