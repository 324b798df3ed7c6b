#pragma once

#include "core/providers/shared_preferences_provider.h"

#include <QString>

namespace kelvo {

// One of the three global hot keys, as its stored name ("F1" to "F12", "*", "-", "/", "+").
// Without a stored name it is the key's default: the function key, or the keypad key when
// `numpadEnabled` is stored as true. The setter stores any text unchanged; the hot-key
// observer maps a text that is not a hot-key name to F12 (hotKeyFromName).
class HotKeySetting : public Notifier<QString>
{
public:
    QString build(Ref &ref) override;
    void set(const QString &name);

protected:
    HotKeySetting(QString key, QString functionKeyDefault, QString numpadDefault);

private:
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
