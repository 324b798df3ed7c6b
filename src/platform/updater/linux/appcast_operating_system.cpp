/*
 * Returns the fixed sparkle:os value "linux" for this build.
 */
#include "platform/updater/appcast.h"

namespace kelvo {

QString appcastOperatingSystem()
{
    return QStringLiteral("linux");
}

} // namespace kelvo
