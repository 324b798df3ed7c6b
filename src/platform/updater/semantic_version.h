#pragma once

#include <QString>
#include <QStringList>

#include <compare>
#include <optional>

namespace kelvo {

// A version text of the form MAJOR.MINOR.PATCH[-PRE.RELEASE][+BUILD] as Semantic Versioning
// 2.0.0 defines it. Ordering is its precedence: numbers compare numerically, a pre-release sorts
// before its release, pre-release identifiers compare one by one (numeric ones numerically and
// below alphanumeric ones, a shorter list first when all before are equal), and build metadata
// is ignored, so versions differing only in it are equal.
class SemanticVersion
{
public:
    // The version, or nothing when the text is not a valid semantic version (surrounding white
    // space, a leading "v", leading zeros in a number, empty identifiers all make it invalid).
    static std::optional<SemanticVersion> parse(const QString &text);

    std::strong_ordering operator<=>(const SemanticVersion &other) const;
    bool operator==(const SemanticVersion &other) const { return (*this <=> other) == 0; }

private:
    // MAJOR, MINOR and PATCH as digit texts: compared by length, then by digits, so that no
    // number is too large.
    QStringList m_core;
    QStringList m_preRelease;
};

// Whether `offered` is a strictly newer version than `running`. An absent or unreadable text on
// either side means no (an unreadable version never asks for an update).
bool isNewerVersion(const std::optional<QString> &offered, const QString &running);

} // namespace kelvo
