/*
 * Stores the message as UTF-8, which message() decodes back.
 */
#include "core/models/record_format_error.h"

namespace kelvo {

RecordFormatError::RecordFormatError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

} // namespace kelvo
