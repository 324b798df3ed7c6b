#pragma once

#include "core/services/audio_record_service.h"
#include "core/services/mobile_audio_record_service.h"
#include "platform/audio/amplitude.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/audio_recorder.h"
#include "platform/audio/input_device.h"
#include "platform/state/state.h"

#include <QList>

#include <chrono>
#include <functional>
#include <memory>

namespace kelvo {

// Makes the platform recorder each recorder service owns (the platform's, createAudioRecorder(),
// unless a test supplies another).
using AudioRecorderFactory = std::function<std::unique_ptr<AudioRecorder>()>;

inline const auto audioRecorderFactoryProvider =
    Provider<AudioRecorderFactory>::keepAlive([](Ref &) -> AudioRecorderFactory { return createAudioRecorder; });

std::shared_ptr<MobileAudioRecordService> buildMobileAudioRecordService(Ref &ref);

// The task recorder of the AI pipeline, made with a recorder of its own at the first read. It
// sets recordingStateProvider and shows its messages through the snackbar messenger.
inline const auto mobileAudioRecordServiceProvider =
    Provider<std::shared_ptr<MobileAudioRecordService>>::keepAlive(buildMobileAudioRecordService);

std::shared_ptr<AudioRecordService> buildAudioRecordService(Ref &ref);

// The microphone test of the settings; its recorder is disposed when the holder is. It reads
// the silence threshold at each start, and its "hears sound" flag (recorderDetectingProvider)
// stays observed for as long as the service lives.
inline const auto audioRecorderProvider =
    Provider<std::shared_ptr<AudioRecordService>>::keepAlive(buildAudioRecordService);

QCoro::Task<QList<InputDevice>> listMicrophones(std::shared_ptr<AudioRecordService> service);

// The input devices of the microphone-test recorder.
inline const auto microphonesProvider = FutureProvider<QList<InputDevice>>::autoDispose(
    [](Ref &ref) { return listMicrophones(ref.watch(audioRecorderProvider)); });

// How often the recording indicator reads the task recorder's level.
inline constexpr std::chrono::milliseconds kAmplitudeInterval{100};

// The task recorder's level readings while it records.
inline const auto recorderAmplitudeProvider = StreamProvider<Amplitude>::autoDispose(
    [](Ref &ref) { return ref.watch(mobileAudioRecordServiceProvider)->onAmplitudeChanged(kAmplitudeInterval); });

// The microphone test's level readings while it records: the build a screen that shows the
// test gives recorderAmplitudeProvider in its own nested scope, so that its indicators show the
// test recorder's levels.
inline Stream<Amplitude> microphoneTestAmplitudes(Ref &ref)
{
    return ref.watch(audioRecorderProvider)->onAmplitudeChanged(kAmplitudeInterval);
}

// Makes the player that plays back a microphone test (the platform's, createAudioPlayer(),
// unless a test supplies another).
using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

inline const auto audioPlayerFactoryProvider =
    Provider<AudioPlayerFactory>::keepAlive([](Ref &) -> AudioPlayerFactory { return createAudioPlayer; });

} // namespace kelvo
