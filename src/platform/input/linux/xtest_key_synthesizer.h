#pragma once

#include "platform/input/key_synthesizer.h"

#include <xcb/xcb.h>

#include <memory>

namespace kelvo {

class XcbKeyboard;

// Key presses through the XTest extension, on a connection of our own. The X server merges
// synthetic presses with the real keyboard's state, so modifier keys the physician still holds
// (the hot key's Control or Shift) are released around the key and pressed again after it:
// each key carries exactly its own modifiers.
class XTestKeySynthesizer final : public KeySynthesizer
{
public:
    XTestKeySynthesizer();
    ~XTestKeySynthesizer() override;

    void sendTab() override;
    void sendEnter() override;
    void sendPaste() override;

private:
    void send(xcb_keysym_t symbol, bool control);
    bool connectToServer();

    std::unique_ptr<XcbKeyboard> m_keyboard;
};

} // namespace kelvo
