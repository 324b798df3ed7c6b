/*
 * Defines the uid test used before profile writes and the exception thrown when a write is
 * refused.
 */
#include "core/providers/profile_writer.h"

namespace kelvo {

bool isUsableUid(const QString &uid)
{
    return !uid.isEmpty() && uid != QLatin1String("null");
}

ProfileWriteRefused::ProfileWriteRefused()
    : std::runtime_error("No signed-in user: the profile was not changed")
{
}

} // namespace kelvo
