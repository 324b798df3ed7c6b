#pragma once

#include <optional>

namespace kelvo {

// Marks a field that a copy should no longer hold: `task.copyWith({.audioPath = absent})`.
struct Absent
{
};
inline constexpr Absent absent{};

// One optional field of a copy: not given (keep the current value), a new value, or an
// explicit absence that clears the field.
template<typename T>
class FieldUpdate
{
public:
    FieldUpdate() = default;
    FieldUpdate(Absent) : m_given(true) {}
    FieldUpdate(T value) : m_given(true), m_value(std::move(value)) {}
    FieldUpdate(std::optional<T> value) : m_given(true), m_value(std::move(value)) {}

    bool isGiven() const { return m_given; }

    std::optional<T> applyTo(const std::optional<T> &current) const
    {
        return m_given ? m_value : current;
    }

private:
    bool m_given = false;
    std::optional<T> m_value;
};

} // namespace kelvo
