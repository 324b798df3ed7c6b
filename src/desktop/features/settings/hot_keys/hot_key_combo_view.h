#pragma once

#include "desktop/features/settings/hot_keys/hot_key_action_info.h"

#include <QList>
#include <QWidget>

namespace kelvo {

class HotKeyBadge;
class PlainLabel;

// A key combination: each key as a HotKeyBadge, with a "+" between consecutive keys. Display
// only.
class HotKeyComboView : public QWidget
{
    Q_OBJECT

public:
    HotKeyComboView(const QStringList &keys, const HotKeySwatch &color, QWidget *parent = nullptr);

    QList<HotKeyBadge *> badges() const { return m_badges; }
    // The keys as shown, "+" included ("Ctrl", "+", "F12").
    QStringList shownTexts() const;

private:
    QList<HotKeyBadge *> m_badges;
    QList<PlainLabel *> m_pluses;
};

} // namespace kelvo
