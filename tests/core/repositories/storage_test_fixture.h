#pragma once

// GCC 12 reports std::optional<std::shared_ptr<...>> inside the state holders as maybe
// uninitialized once they are inlined into a test (a known false positive of that compiler).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// What the storage repository tests share: the Firestore emulator with the project's rules, a
// root scope whose Firestore instance carries a signed-in physician's token, and a stand-in for
// the authentication repository that says who is signed in.
#include "coro_wait.h"
#include "emulator_token.h"
#include "firestore_emulator.h"

#include "core/providers/auth_providers.h"
#include "core/repositories/firestore_provider.h"
#include "core/repositories/storage_repository_provider.h"
#include "platform/firebase/firestore/firestore.h"
#include "platform/state/state.h"

#include <QtTest>

#include <memory>
#include <optional>

namespace kelvo::test {

inline const QString storageProject = QStringLiteral("kelvo-storage-test");
inline const QString physicianA = QStringLiteral("physician-a");
inline const QString physicianB = QStringLiteral("physician-b");

inline firestore::FirestoreSettings emulatorSettings(int port, const QString &token)
{
    FirebaseOptions options;
    options.projectId = storageProject;
    options.firestoreHost = QStringLiteral("127.0.0.1:%1").arg(port);
    options.firestoreTls = false;
    return firestoreSettings(options, std::make_shared<firestore::StaticTokenSource>(token));
}

// Who is signed in, as the repository asks for it.
class SignedInUser final : public AuthRepository
{
public:
    std::optional<auth::User> user;

    auth::AuthStateSubscription listenAuthStateChanges(auth::FirebaseAuth::AuthStateListener listener) override
    {
        listener(user);
        return {};
    }
    std::optional<auth::User> currentUser() const override { return user; }
    QCoro::Task<std::optional<auth::UserCredential>> signInWithGoogle() override { co_return std::nullopt; }
    QCoro::Task<std::optional<auth::UserCredential>> signInWithApple() override { co_return std::nullopt; }
    QCoro::Task<std::optional<auth::UserCredential>> signInViaWebPortal(WebPortalSignIn) override { co_return std::nullopt; }
    QCoro::Task<> signOut() override
    {
        user.reset();
        co_return;
    }
    void cancelSignIn() override {}
};

// One physician's view: a root scope with their token and their sign-in.
struct PhysicianScope
{
    std::shared_ptr<SignedInUser> signedIn = std::make_shared<SignedInUser>();
    std::unique_ptr<Scope> scope;

    PhysicianScope(int port, const QString &uid)
    {
        auth::User user;
        user.uid = uid;
        signedIn->user = user;
        const firestore::Firestore db(emulatorSettings(port, emulatorIdToken(storageProject, uid)));
        scope = std::make_unique<Scope>(QList<Override>{
            firestoreProvider.overrideWithValue(db),
            authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(signedIn)),
        });
    }

    FirebaseStorageRepository &repository() { return *scope->read(storageRepositoryProvider); }
};

template <class T>
T run(QCoro::Task<T> task)
{
    return kelvo::test::waitFor(std::move(task));
}

// The text of the exception a task ended with; empty when it succeeded.
template <class T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        kelvo::test::waitFor(std::move(task));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Every value a stream delivered, and its errors, while the subscription lives.
template <class T>
struct Collected
{
    std::shared_ptr<QList<T>> values = std::make_shared<QList<T>>();
    std::shared_ptr<QStringList> errors = std::make_shared<QStringList>();
    Subscription subscription;

    explicit Collected(const Stream<T> &stream)
    {
        subscription = stream.listen([values = values](const T &value) { values->append(value); },
                                     [errors = errors](const AsyncError &error) { errors->append(error.message); });
    }
};

} // namespace kelvo::test
