#pragma once

#include "core/models/patient.h"
#include "platform/state/state.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <stdexcept>

namespace kelvo {

// Puts a patient's whole note on the clipboard; completes when the clipboard holds it.
using NoteCopier = std::function<QCoro::Task<>(Patient)>;

// The note copier of "Copy Full Note": the note insertion's copier, supplied where the hot keys
// are set up. Without one, a copy fails (and the screen says so).
inline const auto noteCopierProvider = Provider<NoteCopier>::keepAlive([](Ref &) -> NoteCopier {
    return [](Patient) -> QCoro::Task<> { throw std::logic_error("no note copier is supplied"); };
});

} // namespace kelvo
