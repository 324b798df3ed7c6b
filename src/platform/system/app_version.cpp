/*
 * Returns the version fixed at build time by KELVO_VERSION.
 */
#include "platform/system/app_version.h"

#include "kelvo_version.h"

namespace kelvo {

QString applicationVersion()
{
    return QStringLiteral(KELVO_VERSION);
}

} // namespace kelvo
