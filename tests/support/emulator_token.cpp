/*
 * Builds an unsigned, JWT-shaped ID token. The header and the payload are JSON objects, each
 * written in compact form and base64url-encoded, then joined with dots, leaving an empty signature
 * after the last dot. Every time claim comes from one reading of the current time.
 */
#include "emulator_token.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kelvo::test {

namespace {
QByteArray encodePart(const QJsonObject &object)
{
    // JWT segments use base64url with no trailing '=' padding, so '+', '/' and '=' never appear in
    // the token.
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding
                                                                         | QByteArray::OmitTrailingEquals);
}
} // namespace

QString emulatorIdToken(const QString &projectId, const QString &uid, const QString &email)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString mail = email.isEmpty() ? uid + QStringLiteral("@example.test") : email;
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("none")}, {QStringLiteral("typ"), QStringLiteral("JWT")}};
    const QJsonObject firebase{
        {QStringLiteral("sign_in_provider"), QStringLiteral("google.com")},
        {QStringLiteral("identities"), QJsonObject{{QStringLiteral("email"), QJsonArray{mail}}}},
    };
    const QJsonObject payload{
        {QStringLiteral("iss"), QStringLiteral("https://securetoken.google.com/") + projectId},
        {QStringLiteral("aud"), projectId},
        {QStringLiteral("auth_time"), now},
        {QStringLiteral("iat"), now},
        {QStringLiteral("exp"), now + 3600},
        {QStringLiteral("sub"), uid},
        {QStringLiteral("user_id"), uid},
        {QStringLiteral("email"), mail},
        {QStringLiteral("email_verified"), true},
        {QStringLiteral("firebase"), firebase},
    };
    // Nothing follows the final dot, which is the empty signature that alg "none" goes with.
    // Base64 output is ASCII, so reading it as Latin-1 keeps it unchanged.
    return QString::fromLatin1(encodePart(header) + '.' + encodePart(payload) + '.');
}

} // namespace kelvo::test
