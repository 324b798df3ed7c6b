#pragma once

#include "platform/state/state.h"

namespace kelvo {

// Whether the task recorder is recording; set by MobileAudioRecordService's start and stop.
class RecordingState final : public Notifier<bool>
{
public:
    bool build(Ref &) override { return false; }
    void set(bool recording) { setState(recording); }
};

// Whether the microphone test currently hears sound (its level is at or above the silence
// threshold, or fell below it less than the silence window ago). The microphone test keeps
// this holder observed for as long as it lives, so the flag lasts from one chunk to the next
// although no screen watches it.
class RecorderDetecting final : public Notifier<bool>
{
public:
    bool build(Ref &) override { return true; }
    void set(bool detecting) { setState(detecting); }
};

inline const auto recordingStateProvider = NotifierProvider<RecordingState>::keepAlive();
inline const auto recorderDetectingProvider = NotifierProvider<RecorderDetecting>::autoDispose();

} // namespace kelvo
