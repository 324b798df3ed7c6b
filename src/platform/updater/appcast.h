#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace kelvo {

// An update feed that cannot be read: not well-formed XML, or beyond what a feed may be (see
// readAppcast).
class AppcastFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One download the feed offers: an `enclosure` element.
struct AppcastEnclosure
{
    QString operatingSystem;         // its sparkle:os ("macos", "linux", ...), empty when missing
    std::optional<QString> version;  // its sparkle:version, absent when missing
    QUrl url;                        // its url, empty when missing

    bool operator==(const AppcastEnclosure &) const = default;
};

// What the update feed tells: the download chosen for this system and the error-report
// address (the text of the first `dsnAddress`, trimmed).
struct Appcast
{
    std::optional<AppcastEnclosure> enclosure; // absent when the feed has no enclosure at all
    std::optional<QString> dsn;

    bool operator==(const Appcast &) const = default;
};

// The most a feed may hold: an appcast is a few kilobytes.
inline constexpr qsizetype kMaxAppcastBytes = 1024 * 1024;
// How deeply a feed may nest its elements (an appcast nests five or six).
inline constexpr int kMaxAppcastDepth = 32;

// Reads a feed in the appcast format. The enclosure chosen is the first whose sparkle:os is
// `operatingSystem`, else the first of the document, whatever its system. The sparkle:
// attributes are found by their namespace (any prefix bound to it) or by the qualified name
// "sparkle:os" / "sparkle:version".
//
// The feed comes from the network, so the reading is bounded: a feed larger than
// kMaxAppcastBytes, one that nests deeper than kMaxAppcastDepth, and one with a document type
// declaration (which could declare entities that expand a small feed into gigabytes, or name
// outside resources) are refused before anything of them is expanded; the reading keeps no
// stack per level. Throws AppcastFormatError for these and for a text that is not well-formed.
//
// From the bytes the XML declaration's encoding (or byte-order mark) is honoured; the text
// overload reads characters already decoded.
Appcast readAppcast(const QByteArray &document, const QString &operatingSystem);
Appcast readAppcast(const QString &text, const QString &operatingSystem);

// The sparkle:os value of the downloads for the system this build runs on ("linux").
QString appcastOperatingSystem();

} // namespace kelvo
