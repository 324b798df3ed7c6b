#pragma once

#include "core/theme/brightness.h"
#include "platform/state/state.h"

namespace kelvo {

// The brightness the desktop asks for, which the System colour mode follows: read from the
// desktop's palette at the first read, and set again when the desktop's theme changes.
class PlatformBrightness final : public Notifier<Brightness>
{
public:
    Brightness build(Ref &ref) override;
    void set(Brightness brightness) { setState(brightness); }
};

inline const auto platformBrightnessProvider = NotifierProvider<PlatformBrightness>::keepAlive();

} // namespace kelvo
