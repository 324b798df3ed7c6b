/*
 * Reads a token's claims by splitting it into three dot-separated parts and decoding the middle
 * one. Builds unsigned tokens with an "alg": "none" header. No signature is ever made or checked.
 */
#include "platform/firebase/auth/jwt.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace kelvo::auth {

namespace {

constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

QJsonObject decodeJwtPayload(const QString &token)
{
    // Only the Latin-1 form is split. An empty payload part fails here, before any decoding.
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3 || parts.at(1).isEmpty())
        throw JwtError("the token is not a JSON Web Token");
    // Abort mode makes a character outside the base64url alphabet an error instead of skipping it.
    const auto decoded = QByteArray::fromBase64Encoding(parts.at(1), QByteArray::Base64UrlEncoding
                                                                         | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw JwtError("the token's payload is not base64url");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw JwtError("the token's payload is not a JSON object");
    return document.object();
}

QString encodeUnsignedJwt(const QJsonObject &payload)
{
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("none")}, {QStringLiteral("typ"), QStringLiteral("JWT")}};
    const QByteArray headerPart = QJsonDocument(header).toJson(QJsonDocument::Compact).toBase64(base64Url);
    const QByteArray payloadPart = QJsonDocument(payload).toJson(QJsonDocument::Compact).toBase64(base64Url);
    // The trailing dot leaves the signature part empty, so the result still has three parts and
    // decodeJwtPayload accepts it.
    return QString::fromLatin1(headerPart + '.' + payloadPart + '.');
}

} // namespace kelvo::auth
