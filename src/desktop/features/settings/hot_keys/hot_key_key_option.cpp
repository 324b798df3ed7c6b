/*
 * Builds the key-field choices once from hotKeyNames() and finds a stored key name among them.
 * indexOf() scans the same cached list, so its positions always match all().
 */
#include "desktop/features/settings/hot_keys/hot_key_key_option.h"

#include "core/models/hot_key.h"

namespace kelvo {

const QList<HotKeyKeyOption> &HotKeyKeyOption::all()
{
    // Built on the first call and kept. A name starting with "F" shows as itself; any other gets "
    // (Numpad)" appended, so "+" shows as "+ (Numpad)".
    static const QList<HotKeyKeyOption> options = [] {
        QList<HotKeyKeyOption> list;
        for (const QString &name : hotKeyNames()) {
            const bool function = name.startsWith(QLatin1Char('F'));
            list.append({name, function ? name : name + QStringLiteral(" (Numpad)")});
        }
        return list;
    }();
    return options;
}

int HotKeyKeyOption::indexOf(const QString &value)
{
    const QList<HotKeyKeyOption> &options = all();
    for (int i = 0; i < options.size(); ++i) {
        if (options[i].value == value)
            return i;
    }
    return -1;
}

} // namespace kelvo
