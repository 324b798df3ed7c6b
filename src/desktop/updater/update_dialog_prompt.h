#pragma once

#include "core/theme/brightness.h"
#include "platform/updater/update_prompt.h"

#include <functional>

namespace kelvo {

// Shows each outcome of the self-updater in an UpdateDialog of its own (not modal, deleted when
// closed), in the theme of `brightness` (by default the one the application's palette is in).
class UpdateDialogPrompt final : public UpdatePrompt
{
public:
    explicit UpdateDialogPrompt(std::function<Brightness()> brightness = {});

    void show(const UpdateCheckOutcome &outcome) override;

private:
    std::function<Brightness()> m_brightness;
};

} // namespace kelvo
