/*
 * Builds the diagnostic text of a sign-in result, nesting the user's and the credential's own
 * describe() forms.
 */
#include "platform/firebase/auth/user_credential.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kelvo::auth {

QString UserCredential::describe() const
{
    // Absent additional info prints as null. Otherwise the profile map is written as compact JSON,
    // so nested claims keep their structure.
    QString info = QStringLiteral("null");
    if (additionalUserInfo) {
        const QByteArray profile = QJsonDocument(QJsonObject::fromVariantMap(additionalUserInfo->profile)).toJson(QJsonDocument::Compact);
        info = QStringLiteral("AdditionalUserInfo(isNewUser: %1, profile: %2, providerId: %3)")
                   .arg(additionalUserInfo->isNewUser ? QStringLiteral("true") : QStringLiteral("false"),
                        QString::fromUtf8(profile), additionalUserInfo->providerId);
    }
    return QStringLiteral("UserCredential(additionalUserInfo: %1, credential: %2, user: %3)")
        .arg(info, credential.describe(), user.describe());
}

} // namespace kelvo::auth
