#pragma once

#include "platform/firebase/firestore/value.h"

#include <QHashFunctions>

#include <optional>
#include <type_traits>

namespace kelvo {

// Combines a record's type name and its fields, in order, into one hash that agrees with the
// records' element-by-element equality.
class RecordHash
{
public:
    RecordHash(const char *recordName, size_t seed) : m_seed(::qHash(QLatin1String(recordName), seed)) {}

    template<typename T>
    RecordHash &add(const T &value)
    {
        using ::qHash;
        using firestore::qHash;
        if constexpr (std::is_enum_v<T>)
            m_seed = qHash(std::underlying_type_t<T>(value), m_seed);
        else
            m_seed = qHash(value, m_seed);
        return *this;
    }

    template<typename T>
    RecordHash &add(const std::optional<T> &value)
    {
        m_seed = ::qHash(value.has_value(), m_seed);
        return value ? add(*value) : *this;
    }

    RecordHash &add(const firestore::Map &map) { return add(firestore::Value(map)); }

    // So that a record's field walk can feed a RecordText and a RecordHash alike.
    template<typename T>
    void operator()(const char *, const T &value)
    {
        add(value);
    }

    size_t value() const { return m_seed; }

private:
    size_t m_seed;
};

} // namespace kelvo
