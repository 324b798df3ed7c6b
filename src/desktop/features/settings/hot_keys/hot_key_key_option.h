#pragma once

#include <QList>
#include <QString>

namespace kelvo {

// One choice of a key field: the stored key name and what the field shows for it.
struct HotKeyKeyOption
{
    QString value;
    QString label;

    // The sixteen choices: "F1" to "F12", then the keypad's "*", "-", "/" and "+".
    static const QList<HotKeyKeyOption> &all();
    // The position of `value` among all(), or -1.
    static int indexOf(const QString &value);
};

} // namespace kelvo
