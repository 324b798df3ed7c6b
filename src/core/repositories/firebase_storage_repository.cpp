#include "core/repositories/firebase_storage_repository.h"

#include "core/providers/auth_providers.h"
#include "core/providers/snackbar_provider.h"
#include "core/repositories/document_ids.h"
#include "core/repositories/firestore_provider.h"
#include "platform/async/async_error.h"
#include "platform/log/console_log.h"
#include "platform/state/state.h"

#include <QStringList>

namespace kelvo {

using firestore::DocumentSnapshot;
using firestore::FirestoreException;
using firestore::Map;
using firestore::SetOptions;
using firestore::Value;

namespace {

// "{a, b}": the field names of a document or a write, for console lines that must not show
// stored values.
QString fieldNames(const Map &data)
{
    return QLatin1Char('{') + QStringList(data.keys()).join(QStringLiteral(", ")) + QLatin1Char('}');
}

// "users/u1 {email, firstName}", or "users/u1 null" for a missing document.
QString describeDocument(const DocumentSnapshot &snapshot)
{
    return snapshot.path() + QLatin1Char(' ') + (snapshot.exists() ? fieldNames(snapshot.data()) : QStringLiteral("null"));
}

QString currentError()
{
    return describeException(std::current_exception());
}

// The uid of a write to users/{uid}: one path segment, and not the neutral user's "null".
void requireWritableUid(const QString &uid)
{
    requireDocumentId(uid, "user");
    if (uid == QLatin1String("null"))
        throw RefusedDocumentIdError("Refused a write to the neutral user id \"null\"");
}

} // namespace

FirebaseStorageRepository::FirebaseStorageRepository(Ref &ref)
    : m_ref(ref.shared_from_this())
{
    // Keeps the Firestore instance observed, so that one-time operations and live streams
    // share its connection instead of opening one each.
    ref.listen(firestoreProvider, [](const firestore::Firestore &) {});
}

Ref &FirebaseStorageRepository::scopeRef() const
{
    const std::shared_ptr<Ref> ref = m_ref.lock();
    if (!ref || !ref->mounted())
        throw std::logic_error("the storage repository outlived its state scope");
    return *ref;
}

firestore::Firestore FirebaseStorageRepository::db() const
{
    return scopeRef().read(firestoreProvider);
}

std::shared_ptr<AuthRepository> FirebaseStorageRepository::auth() const
{
    return scopeRef().read(authRepositoryProvider);
}

std::shared_ptr<SnackbarMessenger> FirebaseStorageRepository::snackbar() const
{
    return scopeRef().read(snackbarMessageProvider);
}

// Users ------------------------------------------------------------------------------------

Stream<UserModel> FirebaseStorageRepository::listenToUser(const QString &uid) const
{
    if (!isDocumentId(uid))
        return Stream<UserModel>::value(UserModel::empty());
    const firestore::DocumentReference document = db().collection(usersCollection).doc(uid);
    return Stream<UserModel>([document](StreamSink<UserModel> sink) -> std::function<void()> {
        auto registration = std::make_shared<firestore::ListenerRegistration>(document.addSnapshotListener(
            [sink](const DocumentSnapshot &snapshot) {
                consoleLog(QStringLiteral("listenToUser data changed: ") + describeDocument(snapshot));
                std::optional<UserModel> user;
                try {
                    user = UserModel::fromDocument(snapshot);
                } catch (...) {
                    consoleLog(QStringLiteral("listenToUser error: ") + currentError());
                    return;
                }
                sink.add(*user);
            },
            [](const FirestoreException &error) { consoleLog(QStringLiteral("listenToUser error: ") + error.toString()); }));
        return [registration] { registration->remove(); };
    });
}

QCoro::Task<UserModel> FirebaseStorageRepository::getUser(QString uid) const
{
    const auto self = shared_from_this();
    try {
        if (!isDocumentId(uid))
            throw RefusedDocumentIdError("the user id is not a document id");
        const DocumentSnapshot snapshot = co_await db().collection(usersCollection).doc(uid).get();
        consoleLog(QStringLiteral("getUser data: ") + describeDocument(snapshot));
        co_return UserModel::fromDocument(snapshot);
    } catch (...) {
        consoleLog(QStringLiteral("getUser error: ") + currentError());
    }
    co_return UserModel::empty();
}

QCoro::Task<> FirebaseStorageRepository::saveUser(UserModel user) const
{
    const auto self = shared_from_this();
    requireWritableUid(user.uid());
    const Map data{
        {QStringLiteral("email"), user.email()},
        {QStringLiteral("firstName"), user.firstName()},
        {QStringLiteral("lastName"), user.lastName()},
        {QStringLiteral("debugMode"), user.debugMode()},
        {QStringLiteral("onBoardingCompleted"), user.onBoardingCompleted()},
        {QStringLiteral("photoURL"), user.photoURL() ? Value(*user.photoURL()) : Value()},
        {QStringLiteral("updatedAt"), Value::serverTimestamp()},
    };
    co_await db().collection(usersCollection).doc(user.uid()).set(data, SetOptions::merge());
}

QCoro::Task<> FirebaseStorageRepository::updateUser(QString uid, Map data) const
{
    const auto self = shared_from_this();
    requireWritableUid(uid);
    data.insert(QStringLiteral("updatedAt"), Value::serverTimestamp());
    co_await db().collection(usersCollection).doc(uid).set(data, SetOptions::merge());
}

} // namespace kelvo
