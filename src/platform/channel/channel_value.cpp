/*
 * Implements ChannelValue's accessors, equality and debug text over its variant. Each accessor
 * checks the active alternative with get_if and falls back to a neutral result, so a wrong-typed
 * read never throws. Equality and debug text switch on type() and recurse into lists and maps.
 */
#include "platform/channel/channel_value.h"

#include <QStringList>

#include <cstring>

namespace kelvo {

namespace {
// Function-local statics let toList and toMap return a reference on a type mismatch, since the
// fallback must outlive the call.
const ChannelValue::List &emptyList()
{
    static const ChannelValue::List list;
    return list;
}
const ChannelValue::Map &emptyMap()
{
    static const ChannelValue::Map map;
    return map;
}
} // namespace

// The list moves into a shared const block, so copies of the value share it and nothing can change
// it afterwards.
ChannelValue::ChannelValue(List value)
    : m_data(ListBox{std::make_shared<const List>(std::move(value))})
{
}

ChannelValue::ChannelValue(Map value)
    : m_data(MapBox{std::make_shared<const Map>(std::move(value))})
{
}

bool ChannelValue::toBool() const
{
    const bool *b = std::get_if<bool>(&m_data);
    return b && *b;
}

qint64 ChannelValue::toInteger() const
{
    const qint64 *i = std::get_if<qint64>(&m_data);
    return i ? *i : 0;
}

double ChannelValue::toDouble() const
{
    // An integer widens, e.g. 3 reads as 3.0; any other type reads as 0.0 through toInteger's
    // fallback.
    if (const double *d = std::get_if<double>(&m_data))
        return *d;
    return double(toInteger());
}

QString ChannelValue::toText() const
{
    const QString *s = std::get_if<QString>(&m_data);
    return s ? *s : QString();
}

const ChannelValue::List &ChannelValue::toList() const
{
    const ListBox *box = std::get_if<ListBox>(&m_data);
    return box ? *box->items : emptyList();
}

const ChannelValue::Map &ChannelValue::toMap() const
{
    const MapBox *box = std::get_if<MapBox>(&m_data);
    return box ? *box->entries : emptyMap();
}

// A linear scan in entry order, so the first matching key wins when a map holds duplicates;
// matching follows operator==, so the integer 1 and the double 1.0 are different keys.
ChannelValue ChannelValue::value(const ChannelValue &key) const
{
    for (const auto &[k, v] : toMap()) {
        if (k == key)
            return v;
    }
    return {};
}

QString ChannelValue::typeName() const
{
    switch (type()) {
    case Type::Null: return QStringLiteral("null");
    case Type::Bool: return QStringLiteral("bool");
    case Type::Integer: return QStringLiteral("int");
    case Type::Double: return QStringLiteral("double");
    case Type::Text: return QStringLiteral("String");
    case Type::List: return QStringLiteral("List");
    case Type::Map: return QStringLiteral("Map");
    }
    return {};
}

// Values of different types are never equal, so 1 and 1.0 differ; lists and maps compare element
// by element, in order, through QList's operator==, which recurses back into this function.
bool operator==(const ChannelValue &a, const ChannelValue &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case ChannelValue::Type::Null: return true;
    case ChannelValue::Type::Bool: return a.toBool() == b.toBool();
    case ChannelValue::Type::Integer: return a.toInteger() == b.toInteger();
    case ChannelValue::Type::Double: {
        // Bit-exact, so that NaN equals itself and 0.0 differs from -0.0 as on the wire.
        const double x = a.toDouble();
        const double y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case ChannelValue::Type::Text: return a.toText() == b.toText();
    case ChannelValue::Type::List: return a.toList() == b.toList();
    case ChannelValue::Type::Map: return a.toMap() == b.toMap();
    }
    return false;
}

QString toDebugString(const ChannelValue &value)
{
    switch (value.type()) {
    case ChannelValue::Type::Null: return QStringLiteral("null");
    case ChannelValue::Type::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case ChannelValue::Type::Integer: return QString::number(value.toInteger());
    // Seventeen significant digits are enough to tell any two distinct doubles apart.
    case ChannelValue::Type::Double: return QString::number(value.toDouble(), 'g', 17);
    case ChannelValue::Type::Text: return u'"' + value.toText() + u'"';
    case ChannelValue::Type::List: {
        QStringList items;
        for (const ChannelValue &item : value.toList())
            items << toDebugString(item);
        return u'[' + items.join(QStringLiteral(", ")) + u']';
    }
    case ChannelValue::Type::Map: {
        QStringList entries;
        for (const auto &[k, v] : value.toMap())
            entries << toDebugString(k) + QStringLiteral(": ") + toDebugString(v);
        return u'{' + entries.join(QStringLiteral(", ")) + u'}';
    }
    }
    return {};
}

} // namespace kelvo
