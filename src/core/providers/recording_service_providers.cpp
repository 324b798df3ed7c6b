#include "core/providers/recording_service_providers.h"

#include "core/providers/recording_state.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

namespace kelvo {

namespace {

QCoro::Task<> disposeService(std::shared_ptr<AudioRecordService> service)
{
    co_await service->dispose();
}

} // namespace

MobileAudioRecordService *buildMobileAudioRecordService(Ref &ref)
{
    auto service = std::make_shared<MobileAudioRecordService>(ref, ref.read(audioRecorderFactoryProvider)());
    ref.onDispose([service] {});
    return service.get();
}

AudioRecordService *buildAudioRecordService(Ref &ref)
{
    consoleLog(QStringLiteral("AudioRecordService building"));
    auto service = std::make_shared<AudioRecordService>(ref, ref.read(audioRecorderFactoryProvider)());
    // Nothing on screen watches the flag, yet the test needs it from one chunk to the next.
    ref.listen(recorderDetectingProvider, [](bool) {});
    ref.onDispose([service] { runDetached(disposeService(service)); });
    return service.get();
}

QCoro::Task<QList<InputDevice>> listMicrophones(AudioRecordService *service)
{
    co_return co_await service->getMicrophones();
}

} // namespace kelvo
