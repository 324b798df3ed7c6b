#include "core/providers/device_id_provider.h"

#include "core/providers/preference_keys.h"

#include <QUuid>

namespace kelvo {

namespace {

// An id this machine could have written: a UUID in its 36-character text form.
bool isDeviceId(const QString &text)
{
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

} // namespace

QString readDeviceId(PreferenceStore &store)
{
    const QString key = QString::fromLatin1(preferencekeys::deviceId);
    // Every task this machine queues carries the id, and a task write with an id the cloud
    // refuses would fail every Stop: a stored text that is no id is replaced, and the
    // replacement kept.
    if (const std::optional<QString> stored = store.text(key); stored && isDeviceId(*stored))
        return *stored;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    store.setText(key, id);
    return id;
}

} // namespace kelvo
