#include "platform/updater/appcast.h"

#include <QXmlStreamReader>

namespace kelvo {

namespace {

const QString sparkleNamespace = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

std::optional<QString> sparkleAttribute(const QXmlStreamAttributes &attributes, const QString &name)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        const bool inNamespace = attribute.namespaceUri() == sparkleNamespace && attribute.name() == name;
        if (inNamespace || attribute.qualifiedName() == QStringLiteral("sparkle:") + name)
            return attribute.value().toString();
    }
    return std::nullopt;
}

AppcastEnclosure readEnclosure(const QXmlStreamAttributes &attributes)
{
    AppcastEnclosure enclosure;
    enclosure.operatingSystem = sparkleAttribute(attributes, QStringLiteral("os")).value_or(QString());
    enclosure.version = sparkleAttribute(attributes, QStringLiteral("version"));
    enclosure.url = QUrl(attributes.value(QStringLiteral("url")).toString());
    return enclosure;
}

// Reads the document token by token, without QXmlStreamReader::readElementText (which calls
// itself for every nested element, so that a deep enough feed overflows the stack).
Appcast readFrom(QXmlStreamReader &reader, const QString &operatingSystem)
{
    std::optional<AppcastEnclosure> first;
    std::optional<AppcastEnclosure> forSystem;
    std::optional<QString> dsn;
    QString dsnText;
    int dsnDepth = 0; // the depth of the dsnAddress being read; 0: none
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Reported once the declaration has been read, before any of its entities is used.
            throw AppcastFormatError("the feed has a document type declaration (DTD); a feed may not have one");
        case QXmlStreamReader::EntityReference:
            throw AppcastFormatError("the feed refers to an entity it does not define");
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxAppcastDepth)
                throw AppcastFormatError(QStringLiteral("the feed nests its elements deeper than %1 levels")
                                             .arg(kMaxAppcastDepth)
                                             .toStdString());
            if (reader.qualifiedName() == QLatin1String("enclosure")) {
                AppcastEnclosure enclosure = readEnclosure(reader.attributes());
                if (!first)
                    first = enclosure;
                if (!forSystem && enclosure.operatingSystem == operatingSystem)
                    forSystem = enclosure;
            } else if (reader.qualifiedName() == QLatin1String("dsnAddress") && !dsn && dsnDepth == 0) {
                dsnDepth = depth;
            }
            break;
        case QXmlStreamReader::Characters:
            // The text content: the text of every descendant, in document order.
            if (dsnDepth > 0)
                dsnText += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (depth == dsnDepth) {
                dsn = dsnText.trimmed();
                dsnDepth = 0;
            }
            --depth;
            break;
        default:
            break;
        }
    }
    // The whole document must be well-formed, also after what was found.
    if (reader.hasError())
        throw AppcastFormatError(QStringLiteral("line %1, column %2: %3")
                                     .arg(reader.lineNumber())
                                     .arg(reader.columnNumber())
                                     .arg(reader.errorString())
                                     .toStdString());
    Appcast appcast;
    appcast.enclosure = forSystem ? forSystem : first;
    appcast.dsn = dsn;
    return appcast;
}

void refuseLargerThanAllowed(qsizetype size)
{
    if (size > kMaxAppcastBytes)
        throw AppcastFormatError(QStringLiteral("the feed is larger than %1 MiB").arg(kMaxAppcastBytes / (1024 * 1024)).toStdString());
}

} // namespace

Appcast readAppcast(const QByteArray &document, const QString &operatingSystem)
{
    refuseLargerThanAllowed(document.size());
    // From the bytes, the reader decodes as the byte-order mark or the XML declaration says.
    QXmlStreamReader reader(document);
    return readFrom(reader, operatingSystem);
}

Appcast readAppcast(const QString &text, const QString &operatingSystem)
{
    refuseLargerThanAllowed(text.size());
    QXmlStreamReader reader(text);
    return readFrom(reader, operatingSystem);
}

} // namespace kelvo
