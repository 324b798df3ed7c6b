#pragma once

#include <memory>

namespace kelvo {

// Key presses sent to whatever application has the keyboard focus, as if typed. Each key
// carries exactly the modifiers named here, also while the physician still holds Control or
// Shift. Synchronous; nothing is reported (a key the keyboard map cannot produce, or a missing
// X server, sends nothing).
class KeySynthesizer
{
public:
    virtual ~KeySynthesizer() = default;

    virtual void sendTab() = 0;    // Tab, no modifier
    virtual void sendEnter() = 0;  // Return, no modifier
    virtual void sendPaste() = 0;  // Control+V
};

// The platform's key synthesizer (X11: XTest).
std::shared_ptr<KeySynthesizer> createKeySynthesizer();

} // namespace kelvo
