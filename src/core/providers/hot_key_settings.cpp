/*
 * Backs the three hot-key notifiers and the numpad flag with the preference store. Each build
 * reads the stored name and each set writes it, and both pass the name through checked. A text
 * that is no hot-key name falls back to that key's own default: the keypad one when the numpad
 * flag is stored as true, else the function-key one.
 */
#include "core/providers/hot_key_settings.h"

#include "core/models/hot_key.h"
#include "core/providers/preference_keys.h"

namespace kelvo {

namespace {

// An absent flag counts as false, so the function keys are the defaults.
bool numpadEnabledIn(const PreferenceStore &store)
{
    return store.flag(QString::fromLatin1(preferencekeys::numpadEnabled)).value_or(false);
}

} // namespace

HotKeySetting::HotKeySetting(QString key, QString functionKeyDefault, QString numpadDefault)
    : m_key(std::move(key))
    , m_functionKeyDefault(std::move(functionKeyDefault))
    , m_numpadDefault(std::move(numpadDefault))
{
}

QString HotKeySetting::build(Ref &ref)
{
    const std::shared_ptr<PreferenceStore> store = ref.watch(sharedPreferencesProvider);
    // Watching the store means a replaced store rebuilds the value.
    return checked(store->text(m_key).value_or(QString()), *store);
}

void HotKeySetting::set(const QString &name)
{
    // Read, not watched: a setter runs outside build.
    const std::shared_ptr<PreferenceStore> store = ref().read(sharedPreferencesProvider);
    store->setText(m_key, name);
    // The raw text is stored, but the checked name is held; a text that is no hot-key name is
    // stored as typed, yet the state is the default.
    setState(checked(name, *store));
}

QString HotKeySetting::checked(const QString &name, const PreferenceStore &store) const
{
    if (hotKeyNames().contains(name))
        return name;
    // Only the default depends on the numpad flag; a valid name is kept whatever the flag says.
    return numpadEnabledIn(store) ? m_numpadDefault : m_functionKeyDefault;
}

// The preset for true is the one checked returns when the numpad flag is set.
StartKey::StartKey()
    : HotKeySetting(QString::fromLatin1(preferencekeys::startKey), hotKeyPreset(false).startKey,
                    hotKeyPreset(true).startKey)
{
}

EndKey::EndKey()
    : HotKeySetting(QString::fromLatin1(preferencekeys::endKey), hotKeyPreset(false).endKey, hotKeyPreset(true).endKey)
{
}

InsertKey::InsertKey()
    : HotKeySetting(QString::fromLatin1(preferencekeys::insertKey), hotKeyPreset(false).insertKey,
                    hotKeyPreset(true).insertKey)
{
}

bool NumpadEnabled::build(Ref &ref)
{
    return numpadEnabledIn(*ref.watch(sharedPreferencesProvider));
}

} // namespace kelvo
