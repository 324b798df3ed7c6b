/*
 * Keeps the microphone choice, the silence threshold and the theme mode in the preference store.
 * Each build reads its key, falling back to a default when it is absent. Each setter writes the
 * store first and only then updates the state.
 */
#include "core/providers/local_settings.h"

#include "core/providers/preference_keys.h"

namespace kelvo {

namespace {

// These texts name the stored entries, so a changed key stops finding what was saved under the old
// one.
const QString microphoneKey = QString::fromLatin1(preferencekeys::selectedMicrophoneId);
const QString thresholdKey = QString::fromLatin1(preferencekeys::silenceThreshold);
const QString themeModeKey = QString::fromLatin1(preferencekeys::themeMode);

} // namespace

std::optional<QString> SelectedMicrophoneId::build(Ref &ref)
{
    return ref.watch(sharedPreferencesProvider)->text(microphoneKey);
}

void SelectedMicrophoneId::set(const std::optional<QString> &deviceId)
{
    const std::shared_ptr<PreferenceStore> store = ref().read(sharedPreferencesProvider);
    // None removes the key, so the next build also reads none, not a stale id.
    if (deviceId)
        store->setText(microphoneKey, *deviceId);
    else
        store->remove(microphoneKey);
    setState(deviceId);
}

double SilenceThreshold::build(Ref &ref)
{
    // An absent threshold reads as defaultThreshold.
    return ref.watch(sharedPreferencesProvider)->real(thresholdKey).value_or(defaultThreshold);
}

void SilenceThreshold::set(double decibels)
{
    ref().read(sharedPreferencesProvider)->setReal(thresholdKey, decibels);
    setState(decibels);
}

ThemeMode AppThemeMode::build(Ref &ref)
{
    return themeModeFromName(ref.watch(sharedPreferencesProvider)->text(themeModeKey).value_or(QString()));
}

void AppThemeMode::set(ThemeMode mode)
{
    // The mode is stored by name and turned back into a mode by themeModeFromName at each build.
    ref().read(sharedPreferencesProvider)->setText(themeModeKey, themeModeName(mode));
    setState(mode);
}

} // namespace kelvo
