/*
 * Turns a caught exception into the text stored for a failure, putting "Bad state: " before a
 * StateError's message.
 */
#include "core/providers/ai_pipeline/state_error.h"

namespace kelvo {

QString failureText(const std::exception &error)
{
    if (dynamic_cast<const StateError *>(&error))
        return QStringLiteral("Bad state: ") + QString::fromUtf8(error.what());
    return QString::fromUtf8(error.what());
}

} // namespace kelvo
