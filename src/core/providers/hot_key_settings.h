#pragma once

#include "core/providers/shared_preferences_provider.h"

#include <QString>

namespace kelvo {

// One of the three global hot keys, as its stored name ("F1" to "F12", "*", "-", "/", "+").
// Without a stored name it is the key's default: the function key, or the keypad key when
// `numpadEnabled` is stored as true. A stored text that is not a hot-key name reads as that same
// default, never as another key's: an unknown End key taken for F12 would make one press start
// and stop. The setter stores any text unchanged, and the value is checked the same way.
class HotKeySetting : public Notifier<QString>
{
public:
    QString build(Ref &ref) override;
    void set(const QString &name);

protected:
    HotKeySetting(QString key, QString functionKeyDefault, QString numpadDefault);

private:
    // `name` when it is a hot-key name, else this key's default.
    QString checked(const QString &name, const PreferenceStore &store) const;

    QString m_key;
    QString m_functionKeyDefault;
    QString m_numpadDefault;
};

class StartKey final : public HotKeySetting
{
public:
    StartKey();
};

class EndKey final : public HotKeySetting
{
public:
    EndKey();
};

class InsertKey final : public HotKeySetting
{
public:
    InsertKey();
};

// Whether the keypad keys are the hot-key defaults; stored by nothing in the application.
class NumpadEnabled final : public Notifier<bool>
{
public:
    bool build(Ref &ref) override;
};

inline const auto startKeyProvider = NotifierProvider<StartKey>::keepAlive();
inline const auto endKeyProvider = NotifierProvider<EndKey>::keepAlive();
inline const auto insertKeyProvider = NotifierProvider<InsertKey>::keepAlive();
inline const auto numpadEnabledProvider = NotifierProvider<NumpadEnabled>::keepAlive();

} // namespace kelvo
