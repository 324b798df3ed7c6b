#include "platform/input/physical_key.h"

namespace kelvo {

const QList<PhysicalKey> &allPhysicalKeys()
{
    static const QList<PhysicalKey> keys = [] {
        QList<PhysicalKey> all;
        for (int key = int(PhysicalKey::F1); key <= int(PhysicalKey::NumpadAdd); ++key)
            all.append(PhysicalKey(key));
        return all;
    }();
    return keys;
}

QString physicalKeyText(PhysicalKey key)
{
    switch (key) {
    case PhysicalKey::NumpadMultiply: return QStringLiteral("Numpad Multiply");
    case PhysicalKey::NumpadSubtract: return QStringLiteral("Numpad Subtract");
    case PhysicalKey::NumpadDivide: return QStringLiteral("Numpad Divide");
    case PhysicalKey::NumpadAdd: return QStringLiteral("Numpad Add");
    default: return QStringLiteral("F") + QString::number(int(key) - int(PhysicalKey::F1) + 1);
    }
}

QString hotKeyDefinitionText(const HotKeyDefinition &definition)
{
    QString text;
    if (definition.control)
        text += QStringLiteral("Control+");
    if (definition.shift)
        text += QStringLiteral("Shift+");
    return text + physicalKeyText(definition.key);
}

} // namespace kelvo
