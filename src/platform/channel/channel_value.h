#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <utility>
#include <variant>

namespace kelvo {

// One value carried by a platform channel: null, a flag, a 64-bit integer, a double, a text,
// a list or a map. A map keeps its entries in order, and its keys may be any value, as the
// standard message codec allows. Lists and maps are shared immutably, so copies are cheap.
class ChannelValue
{
public:
    using List = QList<ChannelValue>;
    using Map = QList<std::pair<ChannelValue, ChannelValue>>;

    enum class Type { Null, Bool, Integer, Double, Text, List, Map };

    ChannelValue() = default;
    ChannelValue(std::nullptr_t) {}
    ChannelValue(bool value) : m_data(value) {}
    ChannelValue(int value) : m_data(qint64(value)) {}
    ChannelValue(qint64 value) : m_data(value) {}
    ChannelValue(double value) : m_data(value) {}
    ChannelValue(const QString &value) : m_data(value) {}
    ChannelValue(const char *value) : m_data(QString::fromUtf8(value)) {}
    ChannelValue(List value);
    ChannelValue(Map value);

    Type type() const { return Type(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isDouble() const { return type() == Type::Double; }
    bool isText() const { return type() == Type::Text; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }

    // Accessors return a neutral value (false, 0, empty) when the type differs; check first.
    bool toBool() const;
    qint64 toInteger() const;
    double toDouble() const; // integers convert
    QString toText() const;
    const List &toList() const;
    const Map &toMap() const;

    // The value under `key` in a map, or null when there is none (or this is not a map).
    ChannelValue value(const ChannelValue &key) const;

    // The type in words ("null", "bool", "int", "double", "String", "List", "Map").
    QString typeName() const;

    friend bool operator==(const ChannelValue &a, const ChannelValue &b);

private:
    struct ListBox { std::shared_ptr<const List> items; };
    struct MapBox { std::shared_ptr<const Map> entries; };

    // Index order matches Type.
    std::variant<std::monostate, bool, qint64, double, QString, ListBox, MapBox> m_data;
};

// Debug text of a value (for test failures and error messages); texts are quoted.
QString toDebugString(const ChannelValue &value);

} // namespace kelvo
