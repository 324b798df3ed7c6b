// The way in, end to end on the local cloud: the router's sign-in screen signs in with Google
// through the local cloud's stand-in, a physician nobody has approved waits on "Access Pending"
// until an administrator approves the profile, and onboarding, once completed, reaches the main
// area.

#include "browser_url_opener.h"
#include "coro_wait.h"
#include "fake_connectivity_monitor.h"
#include "fake_permissions_host.h"
#include "fake_window_manager.h"
#include "firestore_emulator.h"
#include "local_cloud_process.h"

#include "core/providers/auth_providers.h"
#include "core/providers/connectivity_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/repositories/default_firestore.h"
#include "core/repositories/firebase_auth_repository.h"
#include "desktop/features/gates/gate_button.h"
#include "desktop/features/gates/login_screen.h"
#include "desktop/features/gates/onboarding_screen.h"
#include "desktop/features/gates/pending_approval_screen.h"
#include "desktop/router/go_router.h"
#include "desktop/router/router_view.h"
#include "desktop/widgets/plain_label.h"
#include "platform/channel/in_process_binary_messenger.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firestore/firestore.h"
#include "platform/firebase/google_sign_in/google_sign_in.h"
#include "platform/system/qsettings_preference_store.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace kelvo;

// Runs one Qt test slot against a Firestore emulator and a local cloud process, both started once
// for the whole test case. initTestCase starts the emulator, hands its address to the cloud
// process, then sets the global build settings and the Firebase app to the emulator over plain
// TCP; the test slot depends on these being set first. The slot builds a provider scope with its
// own auth repository, preferences and connectivity, shows a RouterView, and waits on the router's
// uri at each gate. It acts through the screens and through a second Firestore client that writes
// as an administrator.
class TestGateScreensCloud : public QObject
{
    Q_OBJECT

    test::FirestoreEmulator m_emulator;
    std::unique_ptr<test::LocalCloudProcess> m_cloud;
    BuildSettings m_settings;

    // Host and port from the emulator's own port, used both as the cloud process argument and as
    // the app's Firestore host, so both reach the same emulator.
    QString emulatorAddress() const { return QStringLiteral("127.0.0.1:%1").arg(m_emulator.port()); }

private slots:
    void initTestCase()
    {
        // An emulator that cannot start skips the test case with its error text instead of failing
        // it.
        if (!m_emulator.start())
            QSKIP(qPrintable(m_emulator.errorString()));
        m_cloud = std::make_unique<test::LocalCloudProcess>(QStringList{QStringLiteral("--firestore"), emulatorAddress()});
        QString error;
        QVERIFY2(m_cloud->start(&error), qPrintable(error));
        // The settings come from the cloud process; only the Firestore host and TLS flag are
        // replaced, and only after that are they made current and used to start the Firebase app.
        m_settings = m_cloud->settings();
        m_settings.firebase.firestoreHost = emulatorAddress();
        m_settings.firebase.firestoreTls = false;
        BuildSettings::setCurrent(m_settings);
        FirebaseApp::initializeApp(m_settings.firebase);
    }

    // Destroys the cloud process; the emulator member goes with the test object.
    void cleanupTestCase() { m_cloud.reset(); }

    void signInApprovalAndOnboarding()
    {
        // Wiping the project's data means no user document exists, so a fresh sign-in starts
        // unapproved.
        QVERIFY(m_emulator.clear(m_settings.firebase.projectId));
        // A new temporary directory gives an empty preferences file each run; it is removed when
        // the slot returns.
        QTemporaryDir dir;
        auto store = std::make_shared<QSettingsPreferenceStore>(dir.filePath(QStringLiteral("preferences.ini")));
        auto monitor = std::make_shared<test::FakeConnectivityMonitor>();
        monitor->goOnline();
        InProcessBinaryMessenger messenger;
        // The messenger is a local, so this global is cleared at the end of the slot, after the
        // scope that uses it is gone.
        BinaryMessenger::setInstance(&messenger);
        test::FakePermissionsHost host(messenger);
        host.grantAll(true);
        auto window = std::make_shared<test::FakeWindowManager>();
        WindowManager::setInstance(window);
        test::BrowserUrlOpener browser;
        GoogleSignIn google(m_settings.google, &browser);
        auto repository = std::make_shared<FirebaseAuthRepository>(auth::FirebaseAuth::instance(), google, browser,
                                                                   m_settings.google, m_settings.portal);

        {
            // The scope and page live in this block so they are destroyed while the messenger and
            // window manager are still installed.
            Scope root({authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(repository)),
                        sharedPreferencesProvider.overrideWithValue(std::static_pointer_cast<PreferenceStore>(store)),
                        connectivityMonitorProvider.overrideWithValue(std::shared_ptr<ConnectivityMonitor>(monitor))});
            QWidget page;
            root.attachTo(&page);
            auto *layout = new QVBoxLayout(&page);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *view = new RouterView(&page);
            layout->addWidget(view);
            page.resize(800, 600);
            page.show();
            // The reference stays valid only while the scope lives.
            GoRouter &router = *root.read(goRouterProvider);

            // Nobody signed in: the sign-in screen; Google through the stand-in leaves it.
            QTRY_COMPARE_WITH_TIMEOUT(router.state().uri, QStringLiteral("/login"), 10000);
            QTRY_VERIFY(qobject_cast<LoginScreen *>(view->content()));
            auto *login = qobject_cast<LoginScreen *>(view->content());
            login->googleButton()->click();
            // The uid from the signed-in user names the user document written and read below.
            QTRY_VERIFY_WITH_TIMEOUT(repository->currentUser().has_value(), 30000);
            const QString uid = repository->currentUser()->uid;

            // Not approved: "Access Pending", and it stays there.
            QTRY_COMPARE_WITH_TIMEOUT(router.state().uri, QStringLiteral("/pending-approval"), 30000);
            QTRY_VERIFY(qobject_cast<PendingApprovalScreen *>(view->content()));
            auto *pending = qobject_cast<PendingApprovalScreen *>(view->content());
            QCOMPARE(pending->title()->text(), QStringLiteral("Access Pending"));
            // Waiting half a second and checking again shows the pending screen does not move on
            // by itself.
            QTest::qWait(500);
            QCOMPARE(router.state().uri, QStringLiteral("/pending-approval"));

            // An administrator approves the physician: onboarding follows.
            FirebaseOptions options = m_settings.firebase;
            // A separate client with a static "owner" token writes to the user document outside
            // the app's own session.
            firestore::Firestore admin(
                firestoreSettings(options, std::make_shared<firestore::StaticTokenSource>(QStringLiteral("owner"))));
            const firestore::Map approval{{QStringLiteral("isApproved"), true},
                                          {QStringLiteral("isDeveloper"), false},
                                          {QStringLiteral("debugMode"), false}};
            // A merge write keeps any fields already on the document; waitFor blocks until the
            // write completes.
            test::waitFor(admin.doc(QStringLiteral("users/") + uid).set(approval, firestore::SetOptions::merge()));
            QTRY_COMPARE_WITH_TIMEOUT(router.state().uri, QStringLiteral("/onboarding"), 30000);
            QTRY_VERIFY(qobject_cast<OnboardingScreen *>(view->content()));
            auto *onboarding = qobject_cast<OnboardingScreen *>(view->content());

            // All permissions granted: "Get Started" stores the flag and the main area opens.
            QTRY_VERIFY_WITH_TIMEOUT(onboarding->getStartedButton()->isVisible(), 10000);
            QTest::qWait(200);
            onboarding->getStartedButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(router.state().uri, QStringLiteral("/0"), 30000);
            // The flag holds at once; its write follows.
            const auto stored = [&] {
                // Each call fetches the document again, so every retry of the comparison below
                // sees the latest write.
                return test::waitFor(admin.doc(QStringLiteral("users/") + uid).get()).data().value(QStringLiteral("onBoardingCompleted"));
            };
            QTRY_COMPARE_WITH_TIMEOUT(stored(), firestore::Value(true), 10000);

            // Signing out must take the router back to the sign-in screen, ending the test with
            // nobody signed in.
            test::waitFor(repository->signOut());
            QTRY_COMPARE_WITH_TIMEOUT(router.state().uri, QStringLiteral("/login"), 10000);
        }
        WindowManager::setInstance(nullptr);
        BinaryMessenger::setInstance(nullptr);
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestGateScreensCloud)
#include "test_gate_screens_cloud.moc"
