/*
 * Builds a Firestore client for the local service from a "host:port" text, using plain HTTP and a
 * fixed owner token.
 */
#include "admin_database.h"

#include <QUrl>

namespace kelvo::localcloud {

firestore::Firestore adminDatabase(const QString &address, const QString &projectId)
{
    const QUrl url(QStringLiteral("http://") + address);
    firestore::FirestoreSettings settings;
    settings.host = url.host();
    // Without a port in `address`, 8080 is used.
    settings.port = url.port(8080);
    settings.useTls = false;
    settings.projectId = projectId;
    settings.tokenSource = std::make_shared<firestore::StaticTokenSource>(QStringLiteral("owner"));
    return firestore::Firestore(settings);
}

} // namespace kelvo::localcloud
