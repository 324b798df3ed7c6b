#pragma once

#include "core/providers/shared_preferences_provider.h"
#include "core/services/audio_record_service.h"
#include "core/theme/theme_mode.h"

#include <QString>

#include <optional>

namespace kelvo {

// The id of the input device the physician chose for recordings, or none.
class SelectedMicrophoneId final : public Notifier<std::optional<QString>>
{
public:
    std::optional<QString> build(Ref &ref) override;
    // None removes the stored choice.
    void set(const std::optional<QString> &deviceId);
};

// The level (in decibels on the recorder's amplitude scale) at or above which the microphone
// test keeps sound; -30 until the physician moves it.
class SilenceThreshold final : public Notifier<double>
{
public:
    static constexpr double defaultThreshold = AudioRecordService::defaultSilenceThreshold;

    double build(Ref &ref) override;
    void set(double decibels);
};

// The colour mode of the screens; the system's own until the physician picks one.
class AppThemeMode final : public Notifier<ThemeMode>
{
public:
    ThemeMode build(Ref &ref) override;
    void set(ThemeMode mode);
};

inline const auto selectedMicrophoneIdProvider = NotifierProvider<SelectedMicrophoneId>::keepAlive();
inline const auto silenceThresholdProvider = NotifierProvider<SilenceThreshold>::keepAlive();
inline const auto appThemeModeProvider = NotifierProvider<AppThemeMode>::keepAlive();

} // namespace kelvo
