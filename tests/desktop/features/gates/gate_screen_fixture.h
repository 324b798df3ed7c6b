#pragma once

// The state the gate screens read, under the test's control: a preference store, the profile
// (or none yet), a sign-in service that records its calls, the permissions host, profile
// writes that are recorded (or fail), a window manager, a browser and a snackbar host in
// memory, on a manual clock.

#include "../../router/gate_fixture.h"
#include "fake_permissions_host.h"
#include "fake_window_manager.h"
#include "recording_snackbar_host.h"

#include "core/providers/auth_controller.h"
#include "core/providers/auth_providers.h"
#include "core/providers/hot_key_settings.h"
#include "core/providers/note_preferences.h"
#include "core/providers/onboarding_completed.h"
#include "core/providers/profile_writer.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/providers/snackbar_provider.h"
#include "platform/async/manual_clock.h"
#include "platform/channel/in_process_binary_messenger.h"
#include "platform/system/qsettings_preference_store.h"
#include "platform/system/url_opener.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace kelvo::test {

// A sign-in service whose calls are recorded in order. A sign-in takes `signInTime` on the
// clock, then fails with `failure` when set, else yields no credential.
class ScriptedSignIn final : public AuthRepository
{
public:
    QStringList calls;
    std::chrono::milliseconds signInTime{0};
    QString failure;

    auth::AuthStateSubscription listenAuthStateChanges(auth::FirebaseAuth::AuthStateListener listener) override
    {
        listener(std::nullopt);
        return {};
    }
    std::optional<auth::User> currentUser() const override { return std::nullopt; }
    QCoro::Task<std::optional<auth::UserCredential>> signInWithGoogle() override { return signIn(QStringLiteral("google")); }
    QCoro::Task<std::optional<auth::UserCredential>> signInWithApple() override { return signIn(QStringLiteral("apple")); }
    QCoro::Task<std::optional<auth::UserCredential>> signInViaWebPortal(WebPortalSignIn options) override
    {
        return signIn(options.newUser ? QStringLiteral("portal, new user") : QStringLiteral("portal"));
    }
    QCoro::Task<> signOut() override
    {
        calls << QStringLiteral("signOut");
        co_return;
    }
    void cancelSignIn() override {}

private:
    QCoro::Task<std::optional<auth::UserCredential>> signIn(QString which)
    {
        calls << which;
        if (signInTime.count() > 0)
            co_await Clock::instance().sleep(signInTime);
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        co_return std::nullopt;
    }
};

// A browser in memory: opens what it is told it can.
class RecordingBrowser final : public UrlOpener
{
public:
    bool canOpenAddresses = true;
    QList<QUrl> opened;

    bool canOpen(const QUrl &) const override { return canOpenAddresses; }
    QCoro::Task<bool> open(const QUrl &url) override
    {
        opened << url;
        co_return true;
    }
};

struct ProfileWrite
{
    QString uid;
    firestore::Map data;
};

class GateScreenFixture
{
public:
    GateScreenFixture()
        : store(std::make_shared<QSettingsPreferenceStore>(dir.filePath(QStringLiteral("preferences.ini"))))
        , signIn(std::make_shared<ScriptedSignIn>())
        , window(std::make_shared<FakeWindowManager>())
        , clockInstalled(clock)
        , messengerInstalled(installMessenger(messenger))
        , host(messenger)
        , root(overrides())
    {
        WindowManager::setInstance(window);
        UrlOpener::setInstance(&browser);
        root.notifier(fakeSignedInUserProvider).set(physician());
        root.notifier(fakeProfileProvider).set(profile(false, false));
        messages = root.read(snackbarMessageProvider);
        root.read(scaffoldMessengerKeyProvider)->install(&snackbars, &page);
        root.attachTo(&page);
    }

    ~GateScreenFixture()
    {
        page.hide();
        QCoreApplication::processEvents();
        UrlOpener::setInstance(static_cast<UrlOpener *>(nullptr));
        WindowManager::setInstance(nullptr);
        BinaryMessenger::setInstance(nullptr);
    }

    // Lets the frames, the channel's answers and the effects run.
    static void settle()
    {
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    }

    // `screen` fills the page of the given size.
    template<typename Screen>
    Screen *show(QSize size)
    {
        auto *screen = new Screen(&page);
        page.resize(size);
        screen->resize(size);
        page.show();
        settle();
        return screen;
    }

    void setProfile(std::optional<UserModel> profile) { root.notifier(fakeProfileProvider).set(profile); }

    QTemporaryDir dir;
    std::shared_ptr<QSettingsPreferenceStore> store;
    std::shared_ptr<ScriptedSignIn> signIn;
    std::shared_ptr<FakeWindowManager> window;
    RecordingBrowser browser;
    RecordingSnackbarHost snackbars;
    QList<ProfileWrite> writes;
    QString writeFailure; // the next profile writes fail with it when set
    ManualClock clock;
    ScopedClock clockInstalled;
    InProcessBinaryMessenger messenger;
    bool messengerInstalled;
    FakePermissionsHost host;
    Scope root;
    std::shared_ptr<SnackbarMessenger> messages;
    QWidget page;

private:
    static bool installMessenger(InProcessBinaryMessenger &messenger)
    {
        BinaryMessenger::setInstance(&messenger);
        return true;
    }

    QList<Override> overrides()
    {
        QList<Override> list = gateOverrides(std::make_shared<FakeConnectivityMonitor>());
        list << sharedPreferencesProvider.overrideWithValue(std::static_pointer_cast<PreferenceStore>(store))
             << authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(signIn))
             << profileWriterProvider.overrideWithValue(ProfileWriter([this](QString uid, firestore::Map data) -> QCoro::Task<> {
                    if (!writeFailure.isEmpty())
                        throw std::runtime_error(writeFailure.toStdString());
                    writes.append(ProfileWrite{uid, data});
                    co_return;
                }));
        return list;
    }
};

} // namespace kelvo::test
