#pragma once

#include "local_cloud_config.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

class QHttpServer;

namespace kelvo::localcloud {

// A Firebase user as the stand-in knows it.
struct LocalUser
{
    QString uid;
    QString email;
    QString displayName;
    QString photoUrl;
};

// The Firebase uid the local cloud gives the user of an identity-provider subject (stable, so
// that the seed can prepare the test physician's documents before the first sign-in).
QString localUid(const QString &providerSubject);

// The Identity Toolkit and secure-token stand-in, and the ledger of every token this local
// cloud has issued: it trusts only identity-provider tokens it issued itself (from its Google
// stand-in or its web portal) and only Firebase ID tokens it issued itself.
class IdentityService
{
public:
    explicit IdentityService(const LocalCloudConfig &config);

    void registerRoutes(QHttpServer &server);

    // An identity-provider ID token for the test physician, issued by `issuer` for `audience`.
    QString issueProviderIdToken(const QString &issuer, const QString &audience);

    // The user of a valid, unexpired Firebase ID token of this cloud, or none.
    std::optional<LocalUser> verifyIdToken(const QString &idToken) const;

private:
    struct Session
    {
        QString uid;
        QString providerId;
    };

    QJsonObject signInWithIdp(const QJsonObject &request, int &httpStatus);
    QString issueFirebaseIdToken(const LocalUser &user, const QString &providerId, const QString &providerSubject);

    const LocalCloudConfig &m_config;
    QHash<QString, QJsonObject> m_providerTokens; // issued provider token → its claims
    QHash<QString, LocalUser> m_usersBySubject;
    QHash<QString, QString> m_subjectByUid;
    QHash<QString, Session> m_refreshTokens;
    QSet<QString> m_firebaseIdTokens;
};

} // namespace kelvo::localcloud
