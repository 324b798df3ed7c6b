#pragma once

#include "host/settings_panes.h"
#include "platform/channel/binary_messenger.h"

#include <functional>

namespace kelvo {

// How the host finds out each permission. Nothing on Linux prompts, so a request checks again.
struct PermissionProbes
{
    std::function<bool()> accessibility;   // synthetic input is accepted
    std::function<bool()> microphone;      // the sound server lists a capture source
    std::function<bool()> screenRecording; // a capture of the screen returns the whole screen
};

// What "openSettings" uses to open the desktop's settings programs.
struct SettingsLauncher
{
    ProgramFinder find;
    ProgramStarter start;
};

// The host's side of the permissions channel ("com.kelvo.kelvo/permissions", standard method
// codec). Method names are compared exactly, in the order below; every answer is given on the
// UI thread before the call completes:
//   checkAccessibility, requestAccessibility    -> probes.accessibility()
//   checkMicrophone, requestMicrophone          -> probes.microphone()
//   checkScreenRecording, requestScreenRecording -> probes.screenRecording()
//   openSettings(text key)                      -> opens the pane's settings program; empty answer
//                                                  (a missing or non-text key opens nothing)
//   anything else (also another letter case)    -> not implemented
void installPermissionsChannel(BinaryMessenger &messenger, PermissionProbes probes, SettingsLauncher launcher);

// The Linux probes: XTest, the sound server's capture sources, a capture of the primary screen.
PermissionProbes linuxPermissionProbes();
// Finds programs on PATH and starts them on their own.
SettingsLauncher desktopSettingsLauncher();

} // namespace kelvo
