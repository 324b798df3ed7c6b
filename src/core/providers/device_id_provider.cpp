#include "core/providers/device_id_provider.h"

#include "core/providers/preference_keys.h"

#include <QUuid>

namespace kelvo {

QString readDeviceId(PreferenceStore &store)
{
    const QString key = QString::fromLatin1(preferencekeys::deviceId);
    if (const std::optional<QString> stored = store.text(key))
        return *stored;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    store.setText(key, id);
    return id;
}

} // namespace kelvo
