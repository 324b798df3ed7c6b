#include "http_replies.h"

#include <QHttpServerRequest>
#include <QRandomGenerator>

namespace kelvo::localcloud {

bool isJsonRequest(const QHttpServerRequest &request)
{
    // Takes the part before any ';', trimmed and lowercased. "Application/JSON; charset=utf-8"
    // matches, while a missing header gives an empty type and fails.
    const QByteArray type = request.value(QByteArrayLiteral("Content-Type")).split(';').constFirst().trimmed().toLower();
    return type == "application/json";
}

QHttpServerResponse jsonReply(const QJsonObject &body, QHttpServerResponse::StatusCode status)
{
    return QHttpServerResponse(body, status);
}

QHttpServerResponse htmlReply(const QString &title, const QString &bodyHtml, QHttpServerResponse::StatusCode status)
{
    const QString page = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                        "<body style=\"font-family: sans-serif; margin: 3em;\">%2</body></html>")
                             .arg(title.toHtmlEscaped(), bodyHtml);
    return QHttpServerResponse(QByteArrayLiteral("text/html; charset=utf-8"), page.toUtf8(), status);
}

QHttpServerResponse redirectReply(const QUrl &location)
{
    // Answers 302 Found, with the URL's encoded form in Location.
    QHttpServerResponse response(QHttpServerResponse::StatusCode::Found);
    response.setHeader(QByteArrayLiteral("Location"), location.toEncoded());
    return response;
}

QHttpServerResponse googleApiError(int httpStatus, const QString &message, const QString &status)
{
    const QJsonObject error{{QStringLiteral("code"), httpStatus},
                            {QStringLiteral("message"), message},
                            {QStringLiteral("status"), status}};
    // The HTTP status equals the `code` field, so a 404 error is also sent as 404.
    return QHttpServerResponse(QJsonObject{{QStringLiteral("error"), error}},
                               static_cast<QHttpServerResponse::StatusCode>(httpStatus));
}

QString randomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    // Fills whole 32-bit words: 24 bytes are six words and give a 32-character token.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / int(sizeof(quint32)));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace kelvo::localcloud
