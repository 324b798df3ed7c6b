#pragma once

#include "platform/updater/update_prompt.h"

namespace kelvo {

// Shows each outcome of the self-updater in an UpdateDialog of its own (not modal, deleted when
// closed), in the theme in force.
class UpdateDialogPrompt final : public UpdatePrompt
{
public:
    void show(const UpdateCheckOutcome &outcome) override;
};

} // namespace kelvo
