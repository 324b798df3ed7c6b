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

} // namespace

Appcast readAppcast(const QString &text, const QString &operatingSystem)
{
    QXmlStreamReader reader(text);
    std::optional<AppcastEnclosure> first;
    std::optional<AppcastEnclosure> forSystem;
    std::optional<QString> dsn;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.qualifiedName() == QLatin1String("enclosure")) {
            AppcastEnclosure enclosure = readEnclosure(reader.attributes());
            if (!first)
                first = enclosure;
            if (!forSystem && enclosure.operatingSystem == operatingSystem)
                forSystem = enclosure;
        } else if (reader.qualifiedName() == QLatin1String("dsnAddress") && !dsn) {
            const QString content = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            if (!reader.hasError())
                dsn = content.trimmed();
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

} // namespace kelvo
