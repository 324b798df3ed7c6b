#pragma once

#include "core/models/local_date_time.h"
#include "core/models/locations.h"
#include "core/models/task_status.h"
#include "platform/firebase/firestore/value.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

namespace kelvo {

// Builds a record's text form: the record name, "(", every field as "name: value" joined by
// ", ", then ")". Absent values read "null", lists "[a, b]", maps "{key: value}".
class RecordText
{
public:
    explicit RecordText(const char *recordName);

    RecordText &field(const char *name, const QString &value);
    RecordText &field(const char *name, bool value);
    RecordText &field(const char *name, qint64 value);
    RecordText &field(const char *name, const QStringList &value);
    RecordText &field(const char *name, const LocalDateTime &value);
    RecordText &field(const char *name, const firestore::Map &value);
    RecordText &field(const char *name, const QList<QByteArray> &value); // sizes, not contents
    RecordText &field(const char *name, TaskStatus value);
    RecordText &field(const char *name, Locations value);

    template<typename T>
    RecordText &field(const char *name, const std::optional<T> &value)
    {
        return value ? field(name, *value) : field(name, QStringLiteral("null"));
    }

    // So that a record's field walk can feed a RecordText and a RecordHash alike.
    template<typename T>
    void operator()(const char *name, const T &value)
    {
        field(name, value);
    }

    QString toString() const;

private:
    QString m_name;
    QStringList m_fields;
};

} // namespace kelvo
