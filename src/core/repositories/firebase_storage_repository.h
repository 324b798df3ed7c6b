#pragma once

#include "core/models/patient.h"
#include "core/models/user_model.h"
#include "platform/async/stream.h"
#include "platform/firebase/firestore/firestore.h"

#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace kelvo {

class AuthRepository;
class Ref;
class SnackbarMessenger;

// The one gateway to Cloud Firestore: the physicians' profiles (collection "users"), their
// patients ("patients") and the AI tasks under them ("patients/{id}/tasks").
//
// At each operation it reads the current Firestore instance, the authentication repository and
// the snackbar messenger through the root scope it was made in (storageRepositoryProvider).
// Reads of one user or patient never fail: they print the error and give the neutral value.
// Writes, transactions and cloud-function calls pass their failures to the caller. No write
// goes to an id that is not one path segment or to a neutral patient id (RefusedDocumentIdError).
// Console lines name documents and field names, never stored values.
class FirebaseStorageRepository : public std::enable_shared_from_this<FirebaseStorageRepository>
{
public:
    static inline const QString usersCollection = QStringLiteral("users");
    static inline const QString patientsCollection = QStringLiteral("patients");

    // `ref` is the repository holder's own; the Firestore instance it reads stays observed
    // while the repository lives, so that the operations share one connection.
    explicit FirebaseStorageRepository(Ref &ref);

    // Users -------------------------------------------------------------------------------

    // One value per snapshot of users/{uid}: UserModel::empty() while the document is missing.
    // A snapshot that cannot be read, or an error of the listen, prints "listenToUser error: "
    // and gives no value.
    Stream<UserModel> listenToUser(const QString &uid) const;
    // users/{uid} once; UserModel::empty() for a missing or unreadable document or any failure.
    QCoro::Task<UserModel> getUser(QString uid) const;
    // Merges the sign-in fields (email, names, debugMode, onBoardingCompleted, photoURL, a server
    // updatedAt) into users/{uid}; nothing else is touched.
    QCoro::Task<> saveUser(UserModel user) const;
    // Merges `data` and a server updatedAt into users/{uid}.
    QCoro::Task<> updateUser(QString uid, firestore::Map data) const;

private:
    firestore::Firestore db() const;
    std::shared_ptr<AuthRepository> auth() const;
    std::shared_ptr<SnackbarMessenger> snackbar() const;
    Ref &scopeRef() const;

    std::weak_ptr<Ref> m_ref;
};

} // namespace kelvo
