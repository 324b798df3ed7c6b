#pragma once

#include "platform/firebase/coded_exception.h"

#include <QVariant>

namespace kelvo::functions {

// A failed callable-function call: the code is the function's error status in the client's
// spelling ("not-found", "invalid-argument", "deadline-exceeded", "internal", ...), or
// "invalid-response" when the answer was not what the caller expects.
class FunctionsException : public CodedException
{
public:
    FunctionsException(QString code, QString message, QVariant details = {});

    const QVariant &details() const { return m_details; }

private:
    QVariant m_details;
};

} // namespace kelvo::functions
