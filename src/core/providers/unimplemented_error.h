#pragma once

#include <QString>

#include <stdexcept>

namespace kelvo {

// An operation that has no implementation here: a holder that the application must supply
// at start was read without it.
class UnimplementedError : public std::logic_error
{
public:
    explicit UnimplementedError(const QString &what)
        : std::logic_error(what.toStdString())
    {
    }
};

} // namespace kelvo
