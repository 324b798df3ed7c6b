/*
 * Builds the two recorder services and the microphone list. Each service gets hooks that reach
 * back into the state through a weak reference to its holder's Ref. Hooks called after the holder
 * is gone, or while it is unmounting, do nothing or return defaults. The microphone-test service
 * keeps recorderDetectingProvider alive by listening to it, and it is disposed asynchronously when
 * its holder is.
 */
#include "core/providers/recording_service_providers.h"

#include "core/providers/local_settings.h"
#include "core/providers/recording_state.h"
#include "core/providers/snackbar_provider.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

namespace kelvo {

namespace {

// The service is held by value in the coroutine frame, so it outlives the dispose callback that
// started it.
QCoro::Task<> disposeService(std::shared_ptr<AudioRecordService> service)
{
    co_await service->dispose();
}

// The holder's own element while its value is in use, else none (the scope is ending).
std::shared_ptr<Ref> live(const std::weak_ptr<Ref> &weak)
{
    std::shared_ptr<Ref> ref = weak.lock();
    return ref && ref->mounted() ? ref : nullptr;
}

void setDetecting(const std::weak_ptr<Ref> &weak, bool detecting)
{
    if (const auto ref = live(weak))
        ref->notifier(recorderDetectingProvider).set(detecting);
}

} // namespace

std::shared_ptr<MobileAudioRecordService> buildMobileAudioRecordService(Ref &ref)
{
    // The hooks capture a weak reference, so the service they live in does not extend the Ref's
    // lifetime.
    const std::weak_ptr<Ref> weak = ref.weak_from_this();
    TaskRecorderHooks hooks;
    hooks.setRecording = [weak](bool recording) {
        if (const auto ref = live(weak))
            ref->notifier(recordingStateProvider).set(recording);
    };
    hooks.setDetecting = [weak](bool detecting) { setDetecting(weak, detecting); };
    hooks.showMessage = [weak](const QString &message) {
        if (const auto ref = live(weak))
            ref->read(snackbarMessageProvider)->setMessage(message);
    };
    return std::make_shared<MobileAudioRecordService>(ref.read(audioRecorderFactoryProvider)(), std::move(hooks));
}

std::shared_ptr<AudioRecordService> buildAudioRecordService(Ref &ref)
{
    consoleLog(QStringLiteral("AudioRecordService building"));
    const std::weak_ptr<Ref> weak = ref.weak_from_this();
    MicrophoneTestHooks hooks;
    hooks.silenceThreshold = [weak] {
        const auto ref = live(weak);
        // With no live holder, the test falls back to the service's default threshold instead of
        // reading the setting.
        return ref ? ref->read(silenceThresholdProvider) : AudioRecordService::defaultSilenceThreshold;
    };
    hooks.isDetecting = [weak] {
        const auto ref = live(weak);
        // Reports false when the holder is gone.
        return ref && ref->read(recorderDetectingProvider);
    };
    hooks.setDetecting = [weak](bool detecting) { setDetecting(weak, detecting); };
    auto service = std::make_shared<AudioRecordService>(ref.read(audioRecorderFactoryProvider)(), std::move(hooks));
    // Nothing on screen watches the flag, yet the test needs it from one chunk to the next.
    ref.listen(recorderDetectingProvider, [](bool) {});
    ref.onDispose([service] { runDetached(disposeService(service)); });
    return service;
}

QCoro::Task<QList<InputDevice>> listMicrophones(std::shared_ptr<AudioRecordService> service)
{
    co_return co_await service->getMicrophones();
}

} // namespace kelvo
