#pragma once

#include <QString>

#include <optional>

namespace kelvo {

// The per-machine key-value store of the application's local settings: texts, flags and reals.
//
// Reads come from an in-memory copy of every entry, which a write changes at once; the write
// to disk is started and not waited for. A read of a key that holds a value of another kind
// (a text where a flag is expected, say) reads as absent.
class PreferenceStore
{
public:
    virtual ~PreferenceStore() = default;

    virtual std::optional<QString> text(const QString &key) const = 0;
    virtual std::optional<bool> flag(const QString &key) const = 0;
    virtual std::optional<double> real(const QString &key) const = 0;
    virtual bool contains(const QString &key) const = 0;

    virtual void setText(const QString &key, const QString &value) = 0;
    virtual void setFlag(const QString &key, bool value) = 0;
    virtual void setReal(const QString &key, double value) = 0;
    virtual void remove(const QString &key) = 0;
};

} // namespace kelvo
