/*
 * Reads and writes physician profile documents in the users collection. Every read goes through
 * readUserDocument, which catches any error, logs it and gives no value; getUser then turns that
 * into UserModel::empty(). Every write goes through mergeUser, which refuses bad uids and merges
 * into the document instead of replacing it. Public methods copy the database handle into free
 * coroutines, so they do not depend on the UserDocuments object staying alive.
 */
#include "core/repositories/user_documents.h"

#include "core/repositories/document_ids.h"
#include "core/repositories/storage_documents.h"
#include "platform/log/console_log.h"

namespace kelvo {

using firestore::DocumentSnapshot;
using firestore::Map;
using firestore::SetOptions;
using firestore::Value;
using namespace storage;

namespace {

// The uid of a write to users/{uid}: one path segment, and not the neutral user's "null".
void requireWritableUid(const QString &uid)
{
    // The general document-id check runs first, so the "null" comparison only applies to an id
    // that is already a valid segment.
    requireDocumentId(uid, "user");
    if (uid == QLatin1String("null"))
        throw RefusedDocumentIdError("Refused a write to the neutral user id \"null\"");
}

// Built outside the coroutines: GCC 12 mishandles braced initializer lists inside them.
Map signInProfile(const UserModel &user)
{
    // A missing photo URL is written as the empty Value(), so a merge also clears any stored
    // photoURL.
    return {
        {QStringLiteral("email"), user.email()},
        {QStringLiteral("firstName"), user.firstName()},
        {QStringLiteral("lastName"), user.lastName()},
        {QStringLiteral("debugMode"), user.debugMode()},
        {QStringLiteral("onBoardingCompleted"), user.onBoardingCompleted()},
        {QStringLiteral("photoURL"), user.photoURL() ? Value(*user.photoURL()) : Value()},
        {QStringLiteral("updatedAt"), Value::serverTimestamp()},
    };
}

QCoro::Task<std::optional<UserModel>> readUserDocument(firestore::Firestore db, QString uid)
{
    try {
        // The refusal is thrown inside the try, so it is logged and gives no value like any other
        // read failure.
        if (!isDocumentId(uid))
            throw RefusedDocumentIdError("the user id is not a document id");
        QCoro::Task<DocumentSnapshot> read = db.collection(usersCollection).doc(uid).get();
        const DocumentSnapshot snapshot = co_await std::move(read);
        consoleLog(QStringLiteral("getUser data: ") + describeDocument(snapshot));
        // fromDocument decides what a missing snapshot becomes; anything it throws is caught
        // below.
        co_return UserModel::fromDocument(snapshot);
    } catch (...) {
        consoleLog(QStringLiteral("getUser error: ") + currentError());
    }
    // Reached only after the catch, so none always means the read or parse failed.
    co_return std::nullopt;
}

QCoro::Task<UserModel> getUserDocument(firestore::Firestore db, QString uid)
{
    QCoro::Task<std::optional<UserModel>> read = readUserDocument(std::move(db), std::move(uid));
    const std::optional<UserModel> user = co_await std::move(read);
    co_return user.value_or(UserModel::empty());
}

QCoro::Task<> mergeUser(firestore::Firestore db, QString uid, Map data)
{
    requireWritableUid(uid);
    // The merge keeps any stored fields that are not in `data`.
    QCoro::Task<> write = db.collection(usersCollection).doc(uid).set(data, SetOptions::merge());
    co_await std::move(write);
}

} // namespace

UserDocuments::UserDocuments(firestore::Firestore db)
    : m_db(std::move(db))
{
}

Stream<UserModel> UserDocuments::listenToUser(const QString &uid) const
{
    // An invalid uid gives a stream with one empty user, and no listener is registered.
    if (!isDocumentId(uid))
        return Stream<UserModel>::value(UserModel::empty());
    return snapshotStream<UserModel>(
        m_db.collection(usersCollection).doc(uid),
        [](const StreamSink<UserModel> &sink, const DocumentSnapshot &snapshot) {
            consoleLog(QStringLiteral("listenToUser data changed: ") + describeDocument(snapshot));
            std::optional<UserModel> user;
            try {
                // The parse happens inside the try while sink.add stays outside it, so a throw
                // raised while delivering the value is not logged as a parse error.
                user = UserModel::fromDocument(snapshot);
            } catch (...) {
                consoleLog(QStringLiteral("listenToUser error: ") + currentError());
                // An unreadable snapshot emits nothing, so subscribers keep the last value they
                // received.
                return;
            }
            sink.add(*user);
        },
        [](const StreamSink<UserModel> &, const firestore::FirestoreException &error) {
            // Listen errors are only logged; unlike passError, they never reach the sink.
            consoleLog(QStringLiteral("listenToUser error: ") + error.toString());
        });
}

QCoro::Task<UserModel> UserDocuments::getUser(QString uid) const
{
    return getUserDocument(m_db, std::move(uid));
}

QCoro::Task<std::optional<UserModel>> UserDocuments::readUser(QString uid) const
{
    return readUserDocument(m_db, std::move(uid));
}

QCoro::Task<> UserDocuments::saveUser(UserModel user) const
{
    // The uid comes from the model itself, so a model with an invalid uid is refused in mergeUser.
    return mergeUser(m_db, user.uid(), signInProfile(user));
}

QCoro::Task<> UserDocuments::updateUser(QString uid, Map data) const
{
    // `data` is taken by value, so adding the timestamp leaves the caller's map unchanged.
    data.insert(QStringLiteral("updatedAt"), Value::serverTimestamp());
    return mergeUser(m_db, std::move(uid), std::move(data));
}

} // namespace kelvo
