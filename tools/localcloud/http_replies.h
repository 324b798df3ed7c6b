#pragma once

#include <QHttpServerResponse>
#include <QJsonObject>
#include <QString>
#include <QUrl>

class QHttpServerRequest;

namespace kelvo::localcloud {

// Whether the request says its body is JSON (Content-Type application/json, any parameters).
bool isJsonRequest(const QHttpServerRequest &request);

QHttpServerResponse jsonReply(const QJsonObject &body, QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok);
QHttpServerResponse htmlReply(const QString &title, const QString &bodyHtml,
                              QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok);
QHttpServerResponse redirectReply(const QUrl &location);
// A Google-style REST error: {"error": {"code", "message", "status"}}.
QHttpServerResponse googleApiError(int httpStatus, const QString &message, const QString &status);

// A random URL-safe text of `bytes` random bytes.
QString randomToken(int bytes);

} // namespace kelvo::localcloud
