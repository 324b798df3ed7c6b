/*
 * Seeds the notifier from the desktop palette at first read.
 */
#include "desktop/app/platform_brightness.h"

#include "desktop/widgets/active_theme.h"

namespace kelvo {

Brightness PlatformBrightness::build(Ref &)
{
    return platformBrightness();
}

} // namespace kelvo
