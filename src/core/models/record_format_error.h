#pragma once

#include <QString>

#include <stdexcept>

namespace kelvo {

// A stored document that a record cannot be read from: a required field is missing or a
// field holds a value of the wrong type. The message names the field and the types involved,
// never the stored value (it may be patient data).
class RecordFormatError : public std::runtime_error
{
public:
    explicit RecordFormatError(const QString &message);

    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace kelvo
