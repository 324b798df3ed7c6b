#pragma once

#include "core/models/user_model.h"
#include "platform/async/stream.h"
#include "platform/firebase/firestore/firestore.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelvo {

// The physicians' profiles: the collection "users", one document per uid. Reads never fail
// (errors are printed and give UserModel::empty(), or no value on the live stream); writes pass
// their failures to the caller and refuse a uid that is no document or the empty user's "null".
class UserDocuments
{
public:
    explicit UserDocuments(firestore::Firestore db);

    // One value per snapshot of users/{uid}: UserModel::empty() while the document is missing.
    // A snapshot that cannot be read, or an error of the listen, prints "listenToUser error: "
    // and gives no value.
    Stream<UserModel> listenToUser(const QString &uid) const;
    // users/{uid} once; UserModel::empty() for a missing or unreadable document or any failure.
    QCoro::Task<UserModel> getUser(QString uid) const;
    // The same read, telling a failure apart: UserModel::empty() for a missing document, none
    // when the read failed (network, permission) or the document cannot be read.
    QCoro::Task<std::optional<UserModel>> readUser(QString uid) const;
    // Merges the sign-in fields (email, names, debugMode, onBoardingCompleted, photoURL, a server
    // updatedAt) into users/{uid}; nothing else is touched.
    QCoro::Task<> saveUser(UserModel user) const;
    // Merges `data` and a server updatedAt into users/{uid}.
    QCoro::Task<> updateUser(QString uid, firestore::Map data) const;

private:
    firestore::Firestore m_db;
};

} // namespace kelvo
