#pragma once

#include <QString>

namespace kelvo::localcloud {

// The physician whom every sign-in of the local cloud signs in.
struct TestPhysician
{
    QString subject = QStringLiteral("local-physician-1");
    QString email = QStringLiteral("alex.morgan@kelvo.local");
    QString givenName = QStringLiteral("Alex");
    QString familyName = QStringLiteral("Morgan");
    QString picture;

    QString name() const { return givenName + QLatin1Char(' ') + familyName; }
};

struct LocalCloudConfig
{
    QString projectId;
    QString apiKey;
    QString googleClientId;
    // The Firestore service the functions write to ("host:port"); empty: no database, the
    // functions only check their requests.
    QString firestoreAddress;
    TestPhysician physician;
    qint64 idTokenLifetimeSeconds = 3600;
    // The version the update feed offers, and the public key of the error-report sink.
    QString feedVersion;
    QString reportKey;
};

} // namespace kelvo::localcloud
