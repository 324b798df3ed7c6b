#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace kelvo::reporting {

// The address error reports go to, in the form
// SCHEME://PUBLIC_KEY[:SECRET_KEY]@HOST[:PORT][/PATH]/PROJECT_ID.
struct Dsn
{
    QString text; // as given
    QString scheme;
    QString publicKey;
    QString secretKey; // legacy, usually empty
    QString host;
    int port = -1;
    QString pathPrefix; // "" or "/path" in front of the project id
    QString projectId;

    // The parsed DSN; nothing for an empty text or one that is not a DSN (no http(s) scheme,
    // a public key that is not 32 hexadecimal digits, a secret key that is not either, no host,
    // or no numeric project id). The keys go into a header as they are: anything else in them
    // (an encoded line break among others) is refused.
    static std::optional<Dsn> parse(const QString &text);

    // The DSN as reports name it (the envelope header's "dsn"): without the secret key.
    QString publicText() const;

    // SCHEME://HOST[:PORT][/PATH]/api/PROJECT_ID/envelope/
    QUrl envelopeUrl() const;
    // The value of the X-Sentry-Auth header for a client named `client` ("name/version").
    QByteArray authHeader(const QString &client) const;
};

} // namespace kelvo::reporting
