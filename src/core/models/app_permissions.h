#pragma once

namespace kelvo {

// The three permissions the application needs from the operating system.
struct AppPermissions
{
    bool accessibility = false;   // may control the computer (the keystrokes of note insertion)
    bool microphone = false;      // audio capture is authorised
    bool screenRecording = false; // screen capture is allowed (the screenshots)

    friend bool operator==(const AppPermissions &, const AppPermissions &) = default;
};

} // namespace kelvo
