/*
 * Takes error-report envelopes and keeps them for tests to read back. The POST route checks the
 * project, then the key in X-Sentry-Auth, then the envelope's form through readEnvelope. It then
 * appends the envelope header, event item header and event to m_reports. The GET route returns all
 * that has been appended; nothing is ever removed.
 */
#include "error_report_sink.h"

#include "http_replies.h"

#include <QHttpServer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

namespace kelvo::localcloud {

namespace {

using Status = QHttpServerResponse::StatusCode;

// The only project the envelope route accepts; any other gets 404.
const QString projectId = QStringLiteral("1");

QHttpServerResponse rejection(const QString &detail, Status status)
{
    return jsonReply(QJsonObject{{QStringLiteral("detail"), detail}}, status);
}

// The sentry_key of an X-Sentry-Auth value ("Sentry sentry_version=7, sentry_client=…, sentry_key=…").
QString authKey(const QByteArray &header)
{
    // A key counts only when "sentry_version=7" is among the comma-separated pairs. For example,
    // "Sentry sentry_version=7, sentry_key=abc" gives "abc", while the same text without the
    // version gives an empty key. A later sentry_key pair replaces an earlier one.
    const QString text = QString::fromUtf8(header).trimmed();
    if (!text.startsWith(QStringLiteral("Sentry ")))
        return {};
    QString key;
    bool version7 = false;
    for (const QString &part : text.mid(7).split(QLatin1Char(','))) {
        const QString pair = part.trimmed();
        if (pair == QLatin1String("sentry_version=7"))
            version7 = true;
        if (pair.startsWith(QStringLiteral("sentry_key=")))
            key = pair.mid(11);
    }
    return version7 ? key : QString();
}

// A parse error, or valid JSON that is not an object (such as an array), gives nullopt.
std::optional<QJsonObject> jsonObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The envelope's header and its one event item; an empty text on success, else what is wrong.
QString readEnvelope(const QByteArray &body, QJsonObject &header, QJsonObject &item, QJsonObject &event)
{
    static const QRegularExpression eventId(QStringLiteral("^[0-9a-f]{32}$"));
    // The envelope is newline-separated: a header line, then items that each have a header line
    // followed by a payload.
    qsizetype end = body.indexOf('\n');
    // With no newline at all, the whole body is taken as the envelope header and no items follow.
    const std::optional<QJsonObject> envelopeHeader = jsonObject(body.left(end < 0 ? body.size() : end));
    if (!envelopeHeader)
        return QStringLiteral("the envelope header is not a JSON object");
    header = *envelopeHeader;
    if (!eventId.match(header.value(QStringLiteral("event_id")).toString()).hasMatch())
        return QStringLiteral("the envelope header has no event_id of 32 hexadecimal digits");
    qsizetype at = end < 0 ? body.size() : end + 1;
    bool haveEvent = false;
    while (at < body.size()) {
        end = body.indexOf('\n', at);
        const std::optional<QJsonObject> itemHeader = jsonObject(body.mid(at, (end < 0 ? body.size() : end) - at));
        if (!itemHeader || !itemHeader->value(QStringLiteral("type")).isString())
            return QStringLiteral("an item header is not a JSON object with a type");
        at = end < 0 ? body.size() : end + 1;
        const QJsonValue length = itemHeader->value(QStringLiteral("length"));
        qsizetype payloadLength = 0;
        // With `length`, the payload is exactly that many bytes and must be followed by a newline
        // or by the end of the body. For example, length 5 at offset 10 of a 15-byte body ends at
        // the end and passes. A fractional length is truncated.
        if (length.isDouble()) {
            payloadLength = qsizetype(length.toDouble());
            if (payloadLength < 0 || at + payloadLength > body.size()
                || (at + payloadLength < body.size() && body.at(at + payloadLength) != '\n'))
                return QStringLiteral("an item's length does not match its payload");
        } else {
            // Without `length`, the payload runs to the next newline or to the end of the body.
            const qsizetype lineEnd = body.indexOf('\n', at);
            payloadLength = (lineEnd < 0 ? body.size() : lineEnd) - at;
        }
        const QByteArray payload = body.mid(at, payloadLength);
        // Skips the payload and its newline; at the last item this may pass the body's size, which
        // ends the loop.
        at += payloadLength + 1;
        // Items of other types are checked only for their header form and are then skipped.
        if (itemHeader->value(QStringLiteral("type")).toString() != QLatin1String("event"))
            continue;
        const std::optional<QJsonObject> eventPayload = jsonObject(payload);
        // A second event item is refused, as is an event payload that is not an object.
        if (haveEvent || !eventPayload)
            return QStringLiteral("the event item is not one JSON object");
        if (eventPayload->value(QStringLiteral("event_id")) != header.value(QStringLiteral("event_id")))
            return QStringLiteral("the event's event_id differs from the envelope's");
        item = *itemHeader;
        event = *eventPayload;
        haveEvent = true;
    }
    // An envelope with well-formed items but no event is still refused.
    return haveEvent ? QString() : QStringLiteral("the envelope holds no event");
}

} // namespace

ErrorReportSink::ErrorReportSink(QString publicKey)
    : m_publicKey(std::move(publicKey))
{
}

void ErrorReportSink::registerRoutes(QHttpServer &server)
{
    server.route(QStringLiteral("/api/<arg>/envelope/"), QHttpServerRequest::Method::Post,
                 [this](const QString &project, const QHttpServerRequest &request) {
                     if (project != projectId)
                         return rejection(QStringLiteral("unknown project"), Status::NotFound);
                     // An empty configured key refuses every request, so a header with an empty
                     // sentry_key can never match.
                     if (m_publicKey.isEmpty() || authKey(request.value(QByteArrayLiteral("X-Sentry-Auth"))) != m_publicKey)
                         return rejection(QStringLiteral("missing or wrong sentry_key"), Status::Unauthorized);
                     QJsonObject header;
                     QJsonObject item;
                     QJsonObject event;
                     const QString problem = readEnvelope(request.body(), header, item, event);
                     if (!problem.isEmpty())
                         return rejection(problem, Status::BadRequest);
                     m_reports.append(QJsonObject{{QStringLiteral("header"), header},
                                                  {QStringLiteral("item"), item},
                                                  {QStringLiteral("event"), event}});
                     // The reply echoes the envelope's event_id, which has been checked to equal
                     // the event's own.
                     return jsonReply(QJsonObject{{QStringLiteral("id"), header.value(QStringLiteral("event_id"))}});
                 });
    server.route(QStringLiteral("/localcloud/error-reports"), QHttpServerRequest::Method::Get, [this] {
        // Returns the stored reports in arrival order, including every one kept since start.
        return jsonReply(QJsonObject{{QStringLiteral("reports"), m_reports}});
    });
}

} // namespace kelvo::localcloud
