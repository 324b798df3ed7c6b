// The sign-in controller and the profile stream against the Firestore emulator: the profile
// written after a sign-in (names, e-mail, photo, kept flags), and, end to end with the local
// cloud, Google sign-in, the live profile and sign-out.

#include "browser_url_opener.h"
#include "coro_wait.h"
#include "emulator_token.h"
#include "firestore_emulator.h"
#include "local_cloud_process.h"

#include "core/models/user_model.h"
#include "core/providers/auth_controller.h"
#include "core/providers/auth_providers.h"
#include "core/providers/user_stream_provider.h"
#include "core/repositories/firebase_auth_repository.h"
#include "core/providers/firestore_provider.h"
#include "core/providers/storage_repository_provider.h"
#include "platform/firebase/auth/auth_exception.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/google_sign_in/google_sign_in.h"
#include "platform/log/console_log.h"

#include <QTest>

using namespace kelvo;
using firestore::Map;

namespace {

// The one user id the tests sign in as, and so the document path users/{uid} they seed and
// inspect.
const QString uid = QStringLiteral("physician-7");

// A repository whose sign-ins yield a prepared credential, and whose state follows them.
class PreparedSignIn final : public AuthRepository
{
public:
    // When set, every sign-in adopts its user and returns it. When empty, every sign-in returns no
    // credential and leaves the user as it was.
    std::optional<auth::UserCredential> credential;
    std::optional<auth::User> user;

    // Reports the current user once, synchronously, and returns an empty subscription. Later
    // sign-ins and sign-outs are not pushed to the listener.
    auth::AuthStateSubscription listenAuthStateChanges(auth::FirebaseAuth::AuthStateListener listener) override
    {
        listener(user);
        return {};
    }
    std::optional<auth::User> currentUser() const override { return user; }
    // Sets the user before returning, so currentUser() already matches the credential when the
    // controller looks.
    QCoro::Task<std::optional<auth::UserCredential>> signInWithGoogle() override
    {
        if (credential)
            user = credential->user;
        co_return std::optional<auth::UserCredential>(credential);
    }
    // Apple and web-portal sign-ins behave exactly like the Google one here.
    QCoro::Task<std::optional<auth::UserCredential>> signInWithApple() override { co_return co_await signInWithGoogle(); }
    QCoro::Task<std::optional<auth::UserCredential>> signInViaWebPortal(WebPortalSignIn) override
    {
        co_return co_await signInWithGoogle();
    }
    // Clears the user without telling any listener.
    QCoro::Task<> signOut() override
    {
        user.reset();
        co_return;
    }
    void cancelSignIn() override {}
};

// A repository whose Firebase sign-out fails. Like the real one, it lets that failure through
// where the sign-out runs before any error handler: at the start of a Google or an Apple
// sign-in, and in the sign-out itself.
class FailingSignOut final : public AuthRepository
{
public:
    // Stays 0 whenever the sign-out inside a sign-in throws, which the failure test asserts.
    int accountPickers = 0; // sign-ins that went past the sign-out

    auth::AuthStateSubscription listenAuthStateChanges(auth::FirebaseAuth::AuthStateListener listener) override
    {
        listener(std::nullopt);
        return {};
    }
    std::optional<auth::User> currentUser() const override { return std::nullopt; }
    QCoro::Task<std::optional<auth::UserCredential>> signInWithGoogle() override
    {
        // The sign-out is awaited first and always throws, so the lines after it never run.
        co_await signOut();
        ++accountPickers;
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<auth::UserCredential>> signInWithApple() override { co_return co_await signInWithGoogle(); }
    QCoro::Task<std::optional<auth::UserCredential>> signInViaWebPortal(WebPortalSignIn) override { co_return std::nullopt; }
    // Awaits a trivial inner task before throwing, so the failure leaves a coroutine that has
    // already awaited once and reaches the caller through the awaited Task.
    QCoro::Task<> signOut() override
    {
        co_await QCoro::Task<>([]() -> QCoro::Task<> { co_return; }());
        throw auth::AuthException(QStringLiteral("internal-error"), QStringLiteral("The sign-out failed."));
    }
    void cancelSignIn() override {}
};

// Every credential has the fixed uid and the account photo URL. additionalUserInfo is filled only
// when a profile map is given, with provider "google.com".
auth::UserCredential credentialFor(const QString &displayName, const QString &email, std::optional<QVariantMap> profile)
{
    auth::UserCredential credential;
    credential.user.uid = uid;
    credential.user.displayName = displayName;
    credential.user.email = email;
    credential.user.photoURL = QStringLiteral("https://photos.example/account.png");
    if (profile)
        credential.additionalUserInfo = auth::AdditionalUserInfo{QStringLiteral("google.com"), false, *profile};
    return credential;
}

// A complete stored profile with the flags an administrator and the onboarding set.
Map storedProfile()
{
    // isApproved is true here. The unreadable-profile test removes it to make the document
    // unreadable to the signed-in user.
    return {{QStringLiteral("email"), QStringLiteral("stored@kelvo.local")},
            {QStringLiteral("firstName"), QStringLiteral("Stored")},
            {QStringLiteral("lastName"), QStringLiteral("Surname")},
            {QStringLiteral("isDeveloper"), false},
            {QStringLiteral("isApproved"), true},
            {QStringLiteral("debugMode"), true},
            {QStringLiteral("onBoardingCompleted"), true},
            {QStringLiteral("photoURL"), QStringLiteral("https://photos.example/stored.png")},
            {QStringLiteral("noteInsertionOrder"), firestore::Array{QStringLiteral("history")}}};
}

} // namespace

// One Firestore emulator and one local cloud process serve the whole case. init() empties the
// project before each test, so every test starts without users/{uid}.
class TestAuthController : public QObject
{
    Q_OBJECT

    test::FirestoreEmulator m_emulator;
    // Created in initTestCase and deleted in cleanupTestCase. It stays null when the emulator
    // cannot start and the case is skipped, and deleting null is harmless.
    test::LocalCloudProcess *m_cloud = nullptr;
    BuildSettings m_settings;
    // Opened with the "owner" token once the settings exist. Tests seed and read users/{uid}
    // through it, apart from the connection the controller uses.
    std::optional<firestore::Firestore> m_admin;

    // Loopback host and the emulator's port. It is passed to the local cloud and written into the
    // Firestore settings.
    QString emulatorAddress() const { return QStringLiteral("127.0.0.1:%1").arg(m_emulator.port()); }
    QString projectId() const { return m_settings.firebase.projectId; }

    // Copies the Firebase options, already pointed at the emulator without TLS, and opens a
    // Firestore connection whose token never changes.
    firestore::Firestore database(const QString &token) const
    {
        FirebaseOptions options = m_settings.firebase;
        return firestore::Firestore(firestoreSettings(options, std::make_shared<firestore::StaticTokenSource>(token)));
    }

    // Blocks until the admin read of users/{uid} returns and gives its fields.
    Map storedUser() { return test::waitFor(m_admin->doc(QStringLiteral("users/") + uid).get()).data(); }

private slots:
    void initTestCase()
    {
        // Without the emulator nothing here can run, so the whole case is skipped rather than
        // failed.
        if (!m_emulator.start())
            QSKIP(qPrintable(m_emulator.errorString()));
        m_cloud = new test::LocalCloudProcess({QStringLiteral("--firestore"), emulatorAddress()});
        QString error;
        QVERIFY2(m_cloud->start(&error), qPrintable(error));
        // The cloud's settings are taken, then redirected to the emulator with TLS off. They are
        // made current and used to initialize Firebase before any Firestore connection is opened
        // below.
        m_settings = m_cloud->settings();
        m_settings.firebase.firestoreHost = emulatorAddress();
        m_settings.firebase.firestoreTls = false;
        BuildSettings::setCurrent(m_settings);
        FirebaseApp::initializeApp(m_settings.firebase);
        m_admin = database(QStringLiteral("owner"));
    }

    void cleanupTestCase() { delete m_cloud; }

    void init() { QVERIFY(m_emulator.clear(projectId())); }

    void namesFromTheSignIn_data()
    {
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QVariant>("profile");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        const QVariant none;
        // Names are trimmed, and the display name splits at its first space: "Mary Ann Smith"
        // gives "Mary" and "Ann Smith". When the display name is empty or blank, the profile's
        // structured name, given/family or first/last keys supply the names.
        QTest::newRow("one word") << " Alex " << none << "Alex" << "";
        QTest::newRow("three words") << "Mary Ann Smith" << none << "Mary" << "Ann Smith";
        QTest::newRow("display name wins over the profile")
            << "Alex Morgan" << QVariant(QVariantMap{{"given_name", "Other"}}) << "Alex" << "Morgan";
        QTest::newRow("no name, no profile") << "" << none << "" << "";
        QTest::newRow("structured name")
            << "" << QVariant(QVariantMap{{"name", QVariantMap{{"firstName", " Jo "}, {"lastName", "Lee"}}}}) << "Jo" << "Lee";
        QTest::newRow("given and family name")
            << "" << QVariant(QVariantMap{{"given_name", "Ana "}, {"family_name", " Ruiz"}}) << "Ana" << "Ruiz";
        QTest::newRow("first and last name")
            << "  " << QVariant(QVariantMap{{"first_name", "Ben"}, {"last_name", "Ode"}}) << "Ben" << "Ode";
        QTest::newRow("profile without names") << "" << QVariant(QVariantMap{{"email", "x@y"}}) << "" << "";
    }
    void namesFromTheSignIn()
    {
        QFETCH(QString, displayName);
        QFETCH(QVariant, profile);
        QFETCH(QString, first);
        QFETCH(QString, last);
        // An invalid QVariant row means no profile at all (nullopt), not an empty map.
        const auto names = AuthController::namesFrom(
            displayName, profile.isValid() ? std::optional<QVariantMap>(profile.toMap()) : std::nullopt);
        QCOMPARE(names.firstName, first);
        QCOMPARE(names.lastName, last);
    }

    // What the sign-in writes into users/{uid} from the credential and the stored profile.
    void profileWrittenAtSignIn_data()
    {
        QTest::addColumn<bool>("stored");         // a complete profile is stored first
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("storedEmail"); // overrides the stored e-mail when set
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("savedEmail");
        QTest::addColumn<bool>("flags");          // debugMode and onBoardingCompleted written
        // Trace of the second row: the display name "Alex" yields no last name, so the stored
        // "Surname" stays. The stored flags are true, so debugMode and onBoardingCompleted read
        // true.
        QTest::newRow("new physician") << false << "Alex Morgan" << "alex@kelvo.local" << "" << "Alex" << "Morgan"
                                       << "alex@kelvo.local" << false;
        QTest::newRow("one word keeps the stored last name")
            << true << "Alex" << "alex@kelvo.local" << "" << "Alex" << "Surname" << "alex@kelvo.local" << true;
        QTest::newRow("no e-mail keeps the stored one") << true << "Alex Morgan" << "" << "" << "Alex" << "Morgan"
                                                        << "stored@kelvo.local" << true;
        // The stored e-mail is the text "null" and the credential has none. The saved e-mail then
        // reads empty rather than carrying "null" forward.
        QTest::newRow("stored e-mail null reads empty") << true << "Alex Morgan" << "" << "null" << "Alex" << "Morgan" << ""
                                                        << true;
    }
    void profileWrittenAtSignIn()
    {
        QFETCH(bool, stored);
        QFETCH(QString, displayName);
        QFETCH(QString, email);
        QFETCH(QString, storedEmail);
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        QFETCH(QString, savedEmail);
        QFETCH(bool, flags);
        if (stored) {
            Map profile = storedProfile();
            if (!storedEmail.isEmpty())
                profile.insert(QStringLiteral("email"), storedEmail);
            // Seeded through the admin connection before the controller's scope exists.
            test::waitFor(m_admin->doc(QStringLiteral("users/") + uid).set(profile));
        }
        auto repository = std::make_shared<PreparedSignIn>();
        repository->credential = credentialFor(displayName, email, std::nullopt);
        // The controller reads and writes as the signed-in uid through an emulator token, with the
        // prepared repository as its sign-in source.
        Scope root({firestoreProvider.overrideWithValue(database(test::emulatorIdToken(projectId(), uid))),
                    authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(repository))});

        test::waitFor(root.notifier(authControllerProvider).signInWithGoogle());
        const AsyncValue<std::monostate> state = root.read(authControllerProvider);
        // Shows the controller's error message when it failed, so a refused write explains itself
        // in the test output.
        QVERIFY2(!state.hasError(), qPrintable(state.hasError() ? state.error().message : QString()));
        QVERIFY(!state.isLoading());

        const Map saved = storedUser();
        QCOMPARE(saved.value("firstName").toString(), firstName);
        QCOMPARE(saved.value("lastName").toString(), lastName);
        QCOMPARE(saved.value("email").toString(), savedEmail);
        QCOMPARE(saved.value("debugMode").toBool(), flags);
        QCOMPARE(saved.value("onBoardingCompleted").toBool(), flags);
        QCOMPARE(saved.value("photoURL").toString(), QStringLiteral("https://photos.example/account.png"));
        // The write stamps updatedAt with a timestamp value.
        QVERIFY(saved.value("updatedAt").isTimestamp());
        // The approval is never the sign-in's to write.
        QCOMPARE(saved.contains("isApproved"), stored);
    }

    void providerProfileGivesThePhoto()
    {
        test::waitFor(m_admin->doc(QStringLiteral("users/") + uid).set(storedProfile()));
        auto repository = std::make_shared<PreparedSignIn>();
        // No display name or e-mail; the names come only from the provider profile, which has no
        // picture.
        repository->credential = credentialFor(QString(), QString(), QVariantMap{{"given_name", "Ana"}, {"family_name", "Ruiz"}});
        Scope root({firestoreProvider.overrideWithValue(database(test::emulatorIdToken(projectId(), uid))),
                    authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(repository))});
        ConsoleLogCapture console;
        // createAccount writes the same profile as a sign-in. Its log shows that the profile gave
        // no photo URL.
        test::waitFor(root.notifier(authControllerProvider).createAccount());
        QVERIFY(console.contains(QStringLiteral("photo url from additional user info profile: null")));
        const Map saved = storedUser();
        QCOMPARE(saved.value("firstName").toString(), QStringLiteral("Ana"));
        // A profile without a picture keeps the stored photo, not the account's.
        QCOMPARE(saved.value("photoURL").toString(), QStringLiteral("https://photos.example/stored.png"));
    }

    // A stored profile that cannot be read is not overwritten with the empty profile's flags.
    void unreadableProfileKeepsTheStoredFlags()
    {
        Map profile = storedProfile();
        // With isApproved removed the profile cannot be read. The expectations show that the
        // stored flags and last name survive while the new first name and e-mail are written.
        profile.remove(QStringLiteral("isApproved")); // not yet approved: the profile cannot be read
        test::waitFor(m_admin->doc(QStringLiteral("users/") + uid).set(profile));
        auto repository = std::make_shared<PreparedSignIn>();
        repository->credential = credentialFor(QStringLiteral("Alex"), QStringLiteral("alex@kelvo.local"), std::nullopt);
        Scope root({firestoreProvider.overrideWithValue(database(test::emulatorIdToken(projectId(), uid))),
                    authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(repository))});
        // The Apple path of the prepared repository runs the same sign-in as Google.
        test::waitFor(root.notifier(authControllerProvider).signInWithApple());
        QVERIFY(!root.read(authControllerProvider).hasError());
        const Map saved = storedUser();
        QCOMPARE(saved.value("debugMode"), firestore::Value(true));
        QCOMPARE(saved.value("onBoardingCompleted"), firestore::Value(true));
        QCOMPARE(saved.value("firstName").toString(), QStringLiteral("Alex"));
        QCOMPARE(saved.value("lastName").toString(), QStringLiteral("Surname"));
        QCOMPARE(saved.value("email").toString(), QStringLiteral("alex@kelvo.local"));
    }

    void refusedWriteEndsInTheErrorState()
    {
        test::waitFor(m_admin->doc(QStringLiteral("users/") + uid).set(storedProfile()));
        auto repository = std::make_shared<PreparedSignIn>();
        repository->credential = credentialFor(QStringLiteral("Alex Morgan"), QString(), std::nullopt);
        // Signed in to the database as somebody else: the read and the write are refused.
        Scope root({firestoreProvider.overrideWithValue(database(test::emulatorIdToken(projectId(), QStringLiteral("intruder")))),
                    authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(repository))});
        test::waitFor(root.notifier(authControllerProvider).signInWithGoogle());
        QVERIFY(root.read(authControllerProvider).hasError());
        // The refusal leaves the seeded document exactly as it was.
        QCOMPARE(storedUser(), storedProfile());
    }

    // A failed Firebase sign-out reaches the controller, which holds it as its error: the
    // sign-in goes no further and nothing is written.
    void failedSignOutEndsInTheErrorState_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Google sign-in") << "google";
        QTest::newRow("Apple sign-in") << "apple";
        QTest::newRow("sign-out") << "signOut";
    }
    void failedSignOutEndsInTheErrorState()
    {
        QFETCH(QString, action);
        auto repository = std::make_shared<FailingSignOut>();
        // Runs each of the three actions against a repository whose sign-out always throws.
        Scope root({firestoreProvider.overrideWithValue(database(test::emulatorIdToken(projectId(), uid))),
                    authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(repository))});
        AuthController &controller = root.notifier(authControllerProvider);
        ConsoleLogCapture console;
        if (action == QLatin1String("google"))
            test::waitFor(controller.signInWithGoogle());
        else if (action == QLatin1String("apple"))
            test::waitFor(controller.signInWithApple());
        else
            test::waitFor(controller.signOut());

        const AsyncValue<std::monostate> state = root.read(authControllerProvider);
        QVERIFY(state.hasError() && !state.isLoading());
        // The controller's message joins the exception's code and text as
        // "[firebase_auth/internal-error] The sign-out failed.".
        QCOMPARE(state.error().message, QStringLiteral("[firebase_auth/internal-error] The sign-out failed."));
        QCOMPARE(repository->accountPickers, 0);
        // No "credential: " line was logged, so the sign-in stopped before any credential was
        // handled.
        QVERIFY(console.lines().filter(QStringLiteral("credential: ")).isEmpty());
        QVERIFY(!test::waitFor(m_admin->doc(QStringLiteral("users/") + uid).get()).exists());
    }

    void noCredentialEndsIdleAndWritesNothing()
    {
        // No credential is prepared, so signInWithGoogle returns none.
        auto repository = std::make_shared<PreparedSignIn>();
        Scope root({firestoreProvider.overrideWithValue(database(test::emulatorIdToken(projectId(), uid))),
                    authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(repository))});
        test::waitFor(root.notifier(authControllerProvider).signInWithGoogle());
        const AsyncValue<std::monostate> state = root.read(authControllerProvider);
        // A sign-in that yields no credential is a plain finish: a value, neither loading nor an
        // error, and no document written.
        QVERIFY(state.hasValue() && !state.isLoading() && !state.hasError());
        QVERIFY(!test::waitFor(m_admin->doc(QStringLiteral("users/") + uid).get()).exists());
    }

    // The real sign-in against the local cloud: the profile stream follows it, and sign-out.
    void googleSignInProfileStreamAndSignOut()
    {
        QString output;
        // Seeds the emulator through the local cloud's seed command with the local config. Exit
        // code 0 is required before signing in.
        QCOMPARE(test::LocalCloudProcess::runCommand({QStringLiteral("seed"), QStringLiteral("--config"), QStringLiteral("local"),
                                                      QStringLiteral("--firestore"), emulatorAddress()},
                                                     &output),
                 0);
        test::BrowserUrlOpener browser;
        // Google sign-in and the repository share the test browser opener and the settings taken
        // in initTestCase. The scope overrides only the repository, so Firestore comes from the
        // app's own provider.
        GoogleSignIn google(m_settings.google, &browser);
        auto repository = std::make_shared<FirebaseAuthRepository>(auth::FirebaseAuth::instance(), google, browser, m_settings.google,
                                                                   m_settings.portal);
        Scope root({authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(repository))});
        QList<UserModel> profiles;
        Subscription subscription = root.listen(
            userStreamProvider,
            [&profiles](const AsyncValue<UserModel> &value) {
                // Only settled values are recorded, so the list holds one profile per state the
                // stream reached.
                if (value.hasValue() && !value.isLoading())
                    profiles.append(value.value());
            },
            true);
        QVERIFY(QTest::qWaitFor([&] { return !profiles.isEmpty(); }, 5000));
        // Before any sign-in the stream gives the empty user, whose uid reads "null".
        QCOMPARE(profiles.last().uid(), QStringLiteral("null")); // nobody signed in yet: the empty user
        // Remembered so the wait below needs a new profile, not the empty one already seen.
        const int before = profiles.size();

        test::waitFor(root.notifier(authControllerProvider).signInWithGoogle());
        QVERIFY(!root.read(authControllerProvider).hasError());
        const QString signedIn = repository->currentUser()->uid;
        // Up to 30 s for the full browser sign-in and for the profile stream to deliver the
        // signed-in uid.
        QVERIFY(QTest::qWaitFor([&] { return profiles.size() > before && profiles.last().uid() == signedIn; }, 30000));
        const UserModel profile = profiles.last();
        QVERIFY(profile.isApproved());
        QVERIFY(profile.onBoardingCompleted()); // kept from the seeded profile
        QCOMPARE(profile.firstName(), QStringLiteral("Alex"));
        QCOMPARE(profile.lastName(), QStringLiteral("Morgan"));

        test::waitFor(root.notifier(authControllerProvider).signOut());
        QVERIFY(!root.read(authControllerProvider).hasError());
        // After sign-out the stream returns to the empty user, and the auth state holds a value
        // with no user in it.
        QVERIFY(QTest::qWaitFor([&] { return profiles.last().uid() == QLatin1String("null"); }, 5000));
        const AsyncValue<std::optional<auth::User>> state = root.read(authStateProvider);
        QVERIFY(state.hasValue() && !state.value().has_value());
    }
};

QTEST_MAIN(TestAuthController)
#include "test_auth_controller.moc"
