#pragma once

#include "platform/state/state.h"

#include <QString>

#include <optional>

namespace kelvo {

// Whether the AI session's recording runs. Set and cleared by the AI pipeline only.
class AiIsRecording final : public Notifier<bool>
{
public:
    bool build(Ref &) override { return false; }
    void set(bool value) { setState(value); }
};

// Whether a session start, a screenshot or an identification is under way. Set and cleared by
// the AI pipeline only; its starts refuse to begin while it is set.
class AiIsPending final : public Notifier<bool>
{
public:
    bool build(Ref &) override { return false; }
    void set(bool value) { setState(value); }
};

// The patient on whom the current AI session runs (possibly a placeholder patient), or none.
// The router follows it.
class AISelectedPatientId final : public Notifier<std::optional<QString>>
{
public:
    std::optional<QString> build(Ref &) override { return std::nullopt; }
    // Selects the patient and, without waiting, touches its document so that it rises to the
    // top of the patient list.
    void setPatientId(const QString &patientId);
    void clearPatientId();
};

inline const auto aiIsRecordingProvider = NotifierProvider<AiIsRecording>::keepAlive();
inline const auto aiIsPendingProvider = NotifierProvider<AiIsPending>::keepAlive();
inline const auto aISelectedPatientIdProvider = NotifierProvider<AISelectedPatientId>::keepAlive();

} // namespace kelvo
