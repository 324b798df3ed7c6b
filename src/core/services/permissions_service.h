#pragma once

#include "platform/channel/binary_messenger.h"
#include "platform/channel/method_channel.h"

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace kelvo {

// The host answered a permission call with something other than a flag.
class PermissionAnswerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The client of the permissions channel: asks the host about the accessibility, microphone and
// screen-recording permissions, asks for them, and opens the system's settings panes.
// It holds nothing but the channel; its tasks do not need the object to outlive them.
//
// Channel failures (no host handler, an error answer) reach the caller unchanged, as the
// channel's exceptions; an answer that is not a flag fails with PermissionAnswerError.
class PermissionsService
{
public:
    static constexpr char channelName[] = "com.kelvo.kelvo/permissions";

    explicit PermissionsService(BinaryMessenger &messenger = BinaryMessenger::instance());

    QCoro::Task<bool> checkAccessibility() const;
    QCoro::Task<bool> checkMicrophone() const;
    QCoro::Task<bool> checkScreenRecording() const;

    // Each asks for the permission; when the answer is not true it also opens the matching
    // settings pane, without waiting for it. The result is the answer.
    QCoro::Task<bool> requestAccessibility() const;
    QCoro::Task<bool> requestMicrophone() const;
    QCoro::Task<bool> requestScreenRecording() const;

    QCoro::Task<> openAccessibilitySettings() const;
    QCoro::Task<> openMicrophoneSettings() const;
    QCoro::Task<> openScreenRecordingSettings() const;
    QCoro::Task<> openTouchBarSettings() const;
    QCoro::Task<> openFunctionKeysSettings() const;
    QCoro::Task<> openMissionControl() const;

private:
    MethodChannel m_channel;
};

} // namespace kelvo
