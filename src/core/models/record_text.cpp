/*
 * Builds a record's text form. Each field overload turns its value into text and passes it to the
 * QString form, which appends one "name: value" entry in call order. toString then joins the
 * entries.
 */
#include "core/models/record_text.h"

namespace kelvo {

RecordText::RecordText(const char *recordName)
    : m_name(QString::fromLatin1(recordName))
{
}

RecordText &RecordText::field(const char *name, const QString &value)
{
    m_fields.append(QLatin1String(name) + QLatin1String(": ") + value);
    return *this;
}

RecordText &RecordText::field(const char *name, bool value)
{
    return field(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

RecordText &RecordText::field(const char *name, qint64 value)
{
    return field(name, QString::number(value));
}

RecordText &RecordText::field(const char *name, const QStringList &value)
{
    // ["a", "b"] reads "[a, b]". Elements are not quoted, so a comma inside an element cannot be
    // told from the separator.
    return field(name, QLatin1Char('[') + value.join(QLatin1String(", ")) + QLatin1Char(']'));
}

RecordText &RecordText::field(const char *name, const LocalDateTime &value)
{
    return field(name, value.toString());
}

RecordText &RecordText::field(const char *name, const firestore::Map &value)
{
    return field(name, firestore::toDebugString(firestore::Value(value)));
}

// Only sizes are shown: arrays of 3 and 10 bytes read "[<3 bytes>, <10 bytes>]".
RecordText &RecordText::field(const char *name, const QList<QByteArray> &value)
{
    QStringList sizes;
    for (const QByteArray &bytes : value)
        sizes.append(QStringLiteral("<%1 bytes>").arg(bytes.size()));
    return field(name, sizes);
}

RecordText &RecordText::field(const char *name, TaskStatus value)
{
    return field(name, textForm(value));
}

RecordText &RecordText::field(const char *name, Locations value)
{
    return field(name, textForm(value));
}

QString RecordText::toString() const
{
    // Gives e.g. "UserModel(uid: x, email: y)"; with no fields it gives "UserModel()".
    return m_name + QLatin1Char('(') + m_fields.join(QLatin1String(", ")) + QLatin1Char(')');
}

} // namespace kelvo
