#pragma once

#include "core/models/patient.h"
#include "platform/async/stream.h"
#include "platform/input/clipboard_writer.h"
#include "platform/input/hot_key_service.h"
#include "platform/input/key_synthesizer.h"
#include "platform/state/state.h"

#include <QString>

#include <functional>
#include <memory>

namespace kelvo {

// What the hot keys reach outside the state holders: the system-wide key registrations, the
// clipboard and synthesized keys that type the note, the patient's live record and its completion,
// and whether one of Kelvo's own windows has the keyboard focus. Tests replace them as a whole.
struct HotKeyPorts
{
    std::shared_ptr<HotKeyService> hotKeys;
    std::shared_ptr<ClipboardWriter> clipboard;
    std::shared_ptr<KeySynthesizer> keys;
    // The live record of a patient of the signed-in physician (Patient::empty() while missing).
    std::function<Stream<Patient>(const QString &patientId)> patientRecord;
    std::function<bool()> ownWindowHasFocus;
    // Marks the patient completed once its note was typed.
    std::function<QCoro::Task<>(QString patientId)> completePatient;
};

// The platform's services and the storage repository of the scope of `ref`.
HotKeyPorts makeHotKeyPorts(Ref &ref);

inline const auto hotKeyPortsProvider = Provider<HotKeyPorts>::keepAlive(makeHotKeyPorts);

} // namespace kelvo
