#pragma once

// What the tests over the storage repository share: the Firestore emulator with the project's
// rules, a root scope whose Firestore instance carries a signed-in physician's token, and a
// stand-in for the authentication repository that says who is signed in.
#include "coro_wait.h"
#include "emulator_token.h"
#include "firestore_emulator.h"

#include "core/providers/auth_providers.h"
#include "core/providers/firestore_provider.h"
#include "core/providers/storage_repository_provider.h"
#include "platform/firebase/firestore/firestore.h"
#include "platform/log/console_log.h"
#include "platform/state/state.h"

#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

namespace kelvo::test {

inline const QString storageProject = QStringLiteral("kelvo-storage-test");
inline const QString physicianA = QStringLiteral("physician-a");
inline const QString physicianB = QStringLiteral("physician-b");

inline firestore::FirestoreSettings emulatorSettings(int port, std::shared_ptr<firestore::TokenSource> tokens)
{
    FirebaseOptions options;
    options.projectId = storageProject;
    options.firestoreHost = QStringLiteral("127.0.0.1:%1").arg(port);
    options.firestoreTls = false;
    return firestoreSettings(options, std::move(tokens));
}

inline firestore::FirestoreSettings emulatorSettings(int port, const QString &token)
{
    return emulatorSettings(port, std::make_shared<firestore::StaticTokenSource>(token));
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

// The emulator ID token of whoever `signedIn` names at each call; no token while nobody.
class SignedInTokens final : public firestore::TokenSource
{
public:
    explicit SignedInTokens(std::shared_ptr<SignedInUser> signedIn) : m_signedIn(std::move(signedIn)) {}
    QCoro::Task<QString> token(bool) override
    {
        co_return m_signedIn->user ? emulatorIdToken(storageProject, m_signedIn->user->uid) : QString();
    }

private:
    std::shared_ptr<SignedInUser> m_signedIn;
};

// A sign-in the test switches: the repositories ask `signedIn` who is signed in, authStateProvider
// (overrides()) delivers the current user at once and then every switch, and the Firestore
// client of tokens() sends the token of whoever is signed in.
class SwitchableSignIn
{
public:
    std::shared_ptr<SignedInUser> signedIn = std::make_shared<SignedInUser>();

    // Signs `uid` in (none: signs out).
    void signIn(const std::optional<QString> &uid)
    {
        std::optional<auth::User> user;
        if (uid) {
            user.emplace();
            user->uid = *uid;
        }
        signedIn->user = user;
        m_changes.add(user);
    }

    QList<Override> overrides()
    {
        return {authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(signedIn)),
                authStateProvider.overrideWith([this](Ref &) { return stateStream(); })};
    }

    // The emulator ID token of whoever is signed in at each call; no token while signed out.
    std::shared_ptr<firestore::TokenSource> tokens() { return std::make_shared<SignedInTokens>(signedIn); }

private:
    Stream<std::optional<auth::User>> stateStream()
    {
        return Stream<std::optional<auth::User>>([this](StreamSink<std::optional<auth::User>> sink) -> std::function<void()> {
            sink.add(signedIn->user);
            auto changes = std::make_shared<Subscription>(
                m_changes.stream().listen([sink](const std::optional<auth::User> &user) { sink.add(user); }));
            return [changes] { changes->cancel(); };
        });
    }

    StreamController<std::optional<auth::User>> m_changes;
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

// The emulator for one test program: the project owner's Firestore (past the rules) arranges and
// inspects documents, and physician A's scope is fresh for every case. Calls block.
class StorageEmulator
{
public:
    // Starts the emulator; false, with errorString(), when it could not.
    bool start()
    {
        if (!m_emulator.start())
            return false;
        admin.emplace(emulatorSettings(m_emulator.port(), QStringLiteral("owner")));
        return true;
    }
    QString errorString() const { return m_emulator.errorString(); }
    int port() const { return m_emulator.port(); }

    // Deletes every document and signs physician A in afresh.
    bool clear()
    {
        a.reset();
        if (!m_emulator.clear(storageProject))
            return false;
        a.emplace(m_emulator.port(), physicianA);
        return true;
    }
    void endCase() { a.reset(); }
    void stop()
    {
        a.reset();
        admin.reset();
        m_emulator.stop();
    }

    std::optional<firestore::Firestore> admin;
    std::optional<PhysicianScope> a;

private:
    FirestoreEmulator m_emulator;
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

inline bool anyLineContains(const ConsoleLogCapture &log, const QString &text)
{
    return std::any_of(log.lines().begin(), log.lines().end(), [&text](const QString &line) { return line.contains(text); });
}

inline bool anyLineStartsWith(const ConsoleLogCapture &log, const QString &text)
{
    return std::any_of(log.lines().begin(), log.lines().end(), [&text](const QString &line) { return line.startsWith(text); });
}

} // namespace kelvo::test
