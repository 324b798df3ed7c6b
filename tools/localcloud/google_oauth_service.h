#pragma once

#include "identity_service.h"
#include "local_cloud_config.h"

#include <QDateTime>
#include <QHash>
#include <QString>

class QHttpServer;

namespace kelvo::localcloud {

// Google's OAuth 2.0 authorization-code flow with PKCE, as the desktop sign-in uses it: the
// authorization page signs the test physician in at once and sends the browser back to the
// app's loopback redirect with a code; the token endpoint trades the code (and the PKCE
// verifier) for an access token and an ID token.
class GoogleOAuthService
{
public:
    GoogleOAuthService(const LocalCloudConfig &config, IdentityService &identity);

    void registerRoutes(QHttpServer &server);

    static inline const QString issuer = QStringLiteral("https://accounts.google.com");

private:
    struct PendingCode
    {
        QString clientId;
        QString redirectUri;
        QString codeChallenge;
        QDateTime issuedAt;
    };

    const LocalCloudConfig &m_config;
    IdentityService &m_identity;
    QHash<QString, PendingCode> m_codes;
};

} // namespace kelvo::localcloud
