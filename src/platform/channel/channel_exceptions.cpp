/*
 * Builds a PlatformException whose what() text spells out the code, message and details, while
 * keeping each part for callers to read back.
 */
#include "platform/channel/channel_exceptions.h"

namespace kelvo {

namespace {
QString describe(const QString &code, const std::optional<QString> &message, const ChannelValue &details)
{
    // With no message and default details this gives, for code busy, PlatformException(busy, null,
    // null).
    return QStringLiteral("PlatformException(%1, %2, %3)")
        .arg(code, message.value_or(QStringLiteral("null")), toDebugString(details));
}
} // namespace

PlatformException::PlatformException(QString code, std::optional<QString> message, ChannelValue details)
    : ChannelException(describe(code, message, details))
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
{
}

} // namespace kelvo
