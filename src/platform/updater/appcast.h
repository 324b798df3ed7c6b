#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace kelvo {

// An update feed that is not well-formed XML.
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

// Reads a feed in the appcast format. The enclosure chosen is the first whose sparkle:os is
// `operatingSystem`, else the first of the document, whatever its system. The sparkle:
// attributes are found by their namespace (any prefix bound to it) or by the qualified name
// "sparkle:os" / "sparkle:version". Throws AppcastFormatError when the text is not well-formed.
Appcast readAppcast(const QString &text, const QString &operatingSystem);

// The sparkle:os value of the downloads for the system this build runs on ("linux").
QString appcastOperatingSystem();

} // namespace kelvo
