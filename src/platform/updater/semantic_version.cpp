#include "platform/updater/semantic_version.h"

#include <QRegularExpression>

namespace kelvo {

namespace {

// The grammar of Semantic Versioning 2.0.0: numbers without leading zeros, pre-release
// identifiers that are such a number or hold a letter or hyphen, build identifiers of
// [0-9A-Za-z-] (leading zeros allowed).
const QRegularExpression &versionPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "\\A(0|[1-9]\\d*)\\.(0|[1-9]\\d*)\\.(0|[1-9]\\d*)"
        "(?:-((?:0|[1-9]\\d*|\\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\\.(?:0|[1-9]\\d*|\\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?"
        "(?:\\+([0-9a-zA-Z-]+(?:\\.[0-9a-zA-Z-]+)*))?\\z"));
    return pattern;
}

bool isNumeric(const QString &identifier)
{
    for (const QChar c : identifier)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !identifier.isEmpty();
}

// Digit texts without leading zeros compare numerically by length first.
std::strong_ordering compareNumbers(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() <=> b.size();
    return QString::compare(a, b) <=> 0;
}

std::strong_ordering compareIdentifiers(const QString &a, const QString &b)
{
    const bool aNumeric = isNumeric(a);
    const bool bNumeric = isNumeric(b);
    if (aNumeric && bNumeric)
        return compareNumbers(a, b);
    if (aNumeric != bNumeric)
        return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
    // Alphanumeric identifiers compare in ASCII order.
    return QString::compare(a, b, Qt::CaseSensitive) <=> 0;
}

} // namespace

std::optional<SemanticVersion> SemanticVersion::parse(const QString &text)
{
    const QRegularExpressionMatch match = versionPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    SemanticVersion version;
    version.m_core = {match.captured(1), match.captured(2), match.captured(3)};
    if (match.hasCaptured(4) && !match.captured(4).isEmpty())
        version.m_preRelease = match.captured(4).split(QLatin1Char('.'));
    return version;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion &other) const
{
    for (int i = 0; i < 3; ++i)
        if (const auto order = compareNumbers(m_core.at(i), other.m_core.at(i)); order != 0)
            return order;
    // A version with a pre-release sorts before the release itself.
    if (m_preRelease.isEmpty() || other.m_preRelease.isEmpty())
        return m_preRelease.isEmpty() <=> other.m_preRelease.isEmpty();
    const qsizetype common = qMin(m_preRelease.size(), other.m_preRelease.size());
    for (qsizetype i = 0; i < common; ++i)
        if (const auto order = compareIdentifiers(m_preRelease.at(i), other.m_preRelease.at(i)); order != 0)
            return order;
    return m_preRelease.size() <=> other.m_preRelease.size();
}

bool isNewerVersion(const std::optional<QString> &offered, const QString &running)
{
    if (!offered)
        return false;
    const std::optional<SemanticVersion> offeredVersion = SemanticVersion::parse(*offered);
    const std::optional<SemanticVersion> runningVersion = SemanticVersion::parse(running);
    return offeredVersion && runningVersion && *offeredVersion > *runningVersion;
}

} // namespace kelvo
