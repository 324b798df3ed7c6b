/*
 * Runs sign-in and sign-out and, after a sign-in, writes the user's profile. Each sign-in method
 * gives a repository step to signIn, which runs runSignIn through perform. runSignIn prints the
 * action, awaits the step's credential and, if the controller is still mounted, passes the
 * credential to handleUserCredential. That method works out a photo and names from the credential
 * and its provider profile, then reads the stored user. If nothing is read, it writes only the
 * supplied fields; otherwise it saves a full model that keeps the stored flags and fills blank
 * values from the stored ones.
 */
#include "core/providers/auth_controller.h"

#include "core/models/user_model.h"
#include "core/providers/auth_providers.h"
#include "core/providers/storage_repository_provider.h"
#include "platform/log/console_log.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kelvo {

namespace {

using firestore::Map;
using firestore::Value;

// The stored "null" of an empty profile reads as no value.
QString orEmpty(const QString &stored)
{
    // Only the exact text "null" is treated as empty; any other stored text is returned unchanged.
    return stored == QLatin1String("null") ? QString() : stored;
}

// The first of `keys` whose value is a text, trimmed; empty when none is.
QString firstText(const QVariantMap &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QVariant value = map.value(QLatin1String(key));
        // A value that is not text is skipped and the next key is tried; for example, {given_name:
        // 5, first_name: " Ann "} gives "Ann".
        if (value.typeId() == QMetaType::QString)
            return value.toString().trimmed();
    }
    return {};
}

QString describeProfile(const QVariantMap &profile)
{
    // Used only for the log, which prints the profile as compact JSON.
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(profile)).toJson(QJsonDocument::Compact));
}

} // namespace

QCoro::Task<> AuthController::signInWithGoogle()
{
    return signIn(QStringLiteral("signing in with google"), [](AuthRepository &repository) { return repository.signInWithGoogle(); });
}

QCoro::Task<> AuthController::signInWithApple()
{
    return signIn(QStringLiteral("signing in with apple"), [](AuthRepository &repository) { return repository.signInWithApple(); });
}

QCoro::Task<> AuthController::createAccount()
{
    return signIn(QStringLiteral("creating account via web portal"),
                  [](AuthRepository &repository) { return repository.signInViaWebPortal(WebPortalSignIn{true, std::nullopt}); });
}

QCoro::Task<> AuthController::signOut()
{
    return perform([this] { return ref().read(authRepositoryProvider)->signOut(); });
}

QCoro::Task<> AuthController::signIn(QString line, SignInStep step)
{
    // line and step are captured by value, so they stay valid for as long as perform runs the
    // task.
    return perform([this, line, step] { return runSignIn(line, step); });
}

QCoro::Task<> AuthController::runSignIn(QString line, SignInStep step)
{
    consoleLog(line);
    const std::shared_ptr<AuthRepository> repository = ref().read(authRepositoryProvider);
    const std::optional<auth::UserCredential> credential = co_await step(*repository);
    // An empty credential is printed as "null", and handleUserCredential then returns without
    // writing anything.
    consoleLog(QStringLiteral("credential: ") + (credential ? credential->describe() : QStringLiteral("null")));
    // After the await the controller may already be disposed, and in that case no provider is
    // read.
    if (!mounted())
        co_return;
    co_await handleUserCredential(credential);
}

AuthController::Names AuthController::namesFrom(const QString &displayName, const std::optional<QVariantMap> &profile)
{
    const QString name = displayName.trimmed();
    if (!name.isEmpty()) {
        // The first space-separated word becomes the first name, and the other words, joined by
        // single spaces, become the last name; "Ann Marie Lee" gives "Ann" and "Marie Lee", and a
        // single word leaves the last name empty.
        const QStringList parts = name.split(QLatin1Char(' '));
        return {parts.first(), parts.size() >= 2 ? parts.mid(1).join(QLatin1Char(' ')) : QString()};
    }
    // A non-blank display name always wins, and the profile is read only when the display name is
    // blank.
    if (!profile)
        return {};
    const QVariant structured = profile->value(QStringLiteral("name"));
    // A nested name map supplies firstName and lastName; otherwise flat keys are tried in order,
    // given_name before first_name and family_name before last_name.
    if (structured.typeId() == QMetaType::QVariantMap) {
        const QVariantMap parts = structured.toMap();
        return {firstText(parts, {"firstName"}), firstText(parts, {"lastName"})};
    }
    return {firstText(*profile, {"given_name", "first_name"}), firstText(*profile, {"family_name", "last_name"})};
}

QCoro::Task<> AuthController::handleUserCredential(std::optional<auth::UserCredential> credential)
{
    if (!credential)
        co_return;
    const auth::User user = credential->user;
    std::optional<QVariantMap> profile;
    if (credential->additionalUserInfo)
        profile = credential->additionalUserInfo->profile;

    // The photo: the provider's picture when the provider said anything, else the account's.
    std::optional<QString> photo;
    // With a profile present, an absent or empty picture leaves photo unset even when the account
    // has a photoURL; in the full save below, the stored photoURL then fills the gap.
    if (!profile) {
        if (!user.photoURL.isEmpty()) {
            photo = user.photoURL;
            consoleLog(QStringLiteral("photo url from firebase user: ") + user.photoURL);
        }
    } else {
        consoleLog(QStringLiteral("additional user info profile: ") + describeProfile(*profile));
        const QVariant picture = profile->value(QStringLiteral("picture"));
        if (picture.typeId() == QMetaType::QString && !picture.toString().isEmpty())
            photo = picture.toString();
        consoleLog(QStringLiteral("photo url from additional user info profile: ") + photo.value_or(QStringLiteral("null")));
    }

    Names names = namesFrom(user.displayName, profile);
    consoleLog(QStringLiteral("firstName: ") + names.firstName);
    consoleLog(QStringLiteral("lastName: ") + names.lastName);

    const std::shared_ptr<FirebaseStorageRepository> storage = ref().read(storageRepositoryProvider);
    const std::optional<UserModel> existing = co_await storage->readUser(user.uid);

    if (!existing) {
        // The stored profile could not be read (network, permission, or a document that cannot
        // be read): its flags are unknown, so write only what the sign-in itself supplied rather
        // than the empty profile's false flags over the stored ones.
        Map supplied;
        if (!user.email.isEmpty())
            supplied.insert(QStringLiteral("email"), user.email);
        if (!names.firstName.isEmpty())
            supplied.insert(QStringLiteral("firstName"), names.firstName);
        if (!names.lastName.isEmpty())
            supplied.insert(QStringLiteral("lastName"), names.lastName);
        if (photo)
            supplied.insert(QStringLiteral("photoURL"), *photo);
        consoleLog(QStringLiteral("saving user with uid: ") + user.uid);
        // Only non-empty values are sent, so a sign-in that supplies nothing sends an empty map.
        co_await storage->updateUser(user.uid, supplied);
        co_return;
    }

    const UserModel &stored = *existing;
    UserModelFields fields;
    fields.uid = user.uid;
    // A sign-in value replaces the stored one only when it is non-empty, and a stored "null"
    // counts as empty.
    fields.email = !user.email.isEmpty() ? user.email : orEmpty(stored.email());
    fields.firstName = !names.firstName.isEmpty() ? names.firstName : orEmpty(stored.firstName());
    fields.lastName = !names.lastName.isEmpty() ? names.lastName : orEmpty(stored.lastName());
    // Developer, approval, debug and onboarding flags and the note order come from the stored
    // profile, while mobileOnboardingCompleted, location, useCloudFunctions and useProcessTaskV2
    // are set to fixed values on every sign-in.
    fields.isDeveloper = stored.isDeveloper();
    fields.isApproved = stored.isApproved();
    fields.debugMode = stored.debugMode();
    fields.onBoardingCompleted = stored.onBoardingCompleted();
    fields.mobileOnboardingCompleted = false;
    // When no new photo was found, the stored photoURL is written back unchanged.
    fields.photoURL = photo ? photo : stored.photoURL();
    fields.location = Locations::us;
    fields.useCloudFunctions = false;
    fields.useProcessTaskV2 = false;
    fields.noteInsertionOrder = stored.noteInsertionOrder();
    const UserModel model(fields);
    consoleLog(QStringLiteral("userModel: ") + model.toString());
    consoleLog(QStringLiteral("saving user with uid: ") + user.uid);
    co_await storage->saveUser(model);
}

} // namespace kelvo
