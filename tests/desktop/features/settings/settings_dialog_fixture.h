/*
 * Builds the widget tree and a root Scope whose providers for preferences, the profile stream,
 * profile writes, sign-out, recorders, players and the about version are overridden with fakes,
 * then attaches the scope to a shown window. The constructor runs the optional profile edit first,
 * then the overrides, the snackbar host, the async-error hook and the global URL opener. Tests
 * call open(), changeProfile() and settle(), and then read the public members to see what was
 * written, recorded, played, opened or escaped. The destructor deletes any open dialog and drains
 * events before it resets the global opener and the error hook.
 */
#pragma once

// The settings dialog opened from a page of a root scope, with the profile, the recorder, the
// player, the sign-out and the browser under the test's control, on a manual clock.
#include "core/providers/auth_providers.h"
#include "core/providers/local_settings.h"
#include "core/providers/profile_writer.h"
#include "core/providers/recording_service_providers.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/providers/snackbar_provider.h"
#include "core/providers/user_stream_provider.h"
#include "desktop/features/settings/dialog/about_view.h"
#include "desktop/features/settings/dialog/settings_dialog.h"
#include "platform/async/async_error.h"
#include "platform/async/manual_clock.h"
#include "platform/async/one_shot_event.h"
#include "platform/audio/audio_player.h"
#include "platform/system/qsettings_preference_store.h"
#include "platform/system/url_opener.h"

#include "../../window/observer_fixture.h"
#include "fake_audio_recorder.h"
#include "physician_profile.h"
#include "recording_snackbar_host.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace kelvo::test {

// A player that keeps what it was given to play.
class FakeAudioPlayer final : public AudioPlayer
{
public:
    // Held through a shared_ptr by the fixture and by every player the factory makes, so the
    // counts add up across players and stay readable after a player is gone.
    struct Log
    {
        QList<QByteArray> played; // the sources started, oldest first
        // The type passed with each setSourceBytes call, in call order.
        QStringList types;
        // Counted before any wait on stopGate, so a stop that is still blocked has already been
        // counted.
        int stops = 0;
        int disposals = 0;
        std::shared_ptr<OneShotEvent> stopGate; // set: stops wait until it fires
    };

    explicit FakeAudioPlayer(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    {
    }

    // Leaves m_source as it was, so a later resume logs the last bytes given to setSourceBytes.
    QCoro::Task<> setSourceFile(QString) override { co_return; }
    QCoro::Task<> setSourceBytes(QByteArray bytes, QString type) override
    {
        m_source = bytes;
        m_log->types.append(type);
        co_return;
    }
    // Logs the current source again on each call; with no bytes set yet it logs an empty array.
    QCoro::Task<> resume() override
    {
        m_log->played.append(m_source);
        m_state = PlayerState::Playing;
        co_return;
    }
    QCoro::Task<> pause() override { co_return; }
    QCoro::Task<> stop() override
    {
        ++m_log->stops;
        // The gate is copied into a local, so clearing Log::stopGate while a stop waits does not
        // drop the event it waits on; until the gate fires, state() still reports Playing.
        if (const std::shared_ptr<OneShotEvent> gate = m_log->stopGate)
            co_await gate->wait();
        m_state = PlayerState::Stopped;
        co_return;
    }
    QCoro::Task<> seek(std::chrono::milliseconds) override { co_return; }
    // Only counts; the state is left as it was.
    QCoro::Task<> dispose() override
    {
        ++m_log->disposals;
        co_return;
    }
    PlayerState state() const override { return m_state; }
    std::chrono::milliseconds position() const override { return std::chrono::milliseconds(0); }
    std::chrono::milliseconds duration() const override { return std::chrono::milliseconds(0); }

private:
    std::shared_ptr<Log> m_log;
    QByteArray m_source;
    PlayerState m_state = PlayerState::Stopped;
};

// A browser that records what it was asked to open.
class RecordingUrlOpener final : public UrlOpener
{
public:
    bool canOpen(const QUrl &) const override { return openable; }
    // Records and returns true whatever openable says; openable only changes canOpen.
    QCoro::Task<bool> open(const QUrl &url) override
    {
        opened.append(url);
        co_return true;
    }

    bool openable = true;
    QList<QUrl> opened;
};

class SettingsDialogFixture
{
public:
    // The profile edit runs on fields before the scope exists, so the first value of the profile
    // stream already carries it. installed is built from clock, which is declared above it and is
    // therefore constructed first.
    explicit SettingsDialogFixture(const std::function<void(UserModelFields &)> &profile = {})
        : installed(clock)
    {
        if (profile)
            profile(fields);
        // A new temporary directory per fixture, so each test starts with an empty preference
        // file.
        store = std::make_shared<QSettingsPreferenceStore>(prefs.filePath(QStringLiteral("prefs.ini")));
        root = std::make_unique<Scope>(QList<Override>{
            sharedPreferencesProvider.overrideWithValue(store),
            userStreamProvider.overrideWith([this](Ref &) { return profileStream(); }),
            profileWriterProvider.overrideWithValue(ProfileWriter([this](QString, firestore::Map data) -> QCoro::Task<> {
                // Keeps each written data map in order; the first argument is ignored.
                writes.append(data);
                co_return;
            })),
            authRepositoryProvider.overrideWithValue(std::shared_ptr<AuthRepository>(auth)),
            audioRecorderFactoryProvider.overrideWithValue([this]() -> std::unique_ptr<AudioRecorder> {
                // Each factory call makes a new recorder that shares the one script; the caller
                // owns it, and recorders keeps only raw pointers in creation order.
                auto recorder = std::make_unique<FakeAudioRecorder>(script);
                recorders.append(recorder.get());
                return recorder;
            }),
            audioPlayerFactoryProvider.overrideWithValue(
                [this]() -> std::unique_ptr<AudioPlayer> { return std::make_unique<FakeAudioPlayer>(playerLog); }),
            aboutVersionProvider.overrideWith([this](Ref &) -> QCoro::Task<QString> {
                // Read on each evaluation, so versionFails and version must be set before the
                // about view asks for the version.
                if (versionFails)
                    throw std::runtime_error("no version");
                co_return QString(version);
            }),
        });
        root->read(snackbarMessageProvider);
        root->read(scaffoldMessengerKeyProvider)->install(&snackbars, &snackbarOwner);
        // Async errors that no one handles are kept as messages in escaped, so tests can assert on
        // them.
        setAsyncErrorHook([this](const AsyncError &error) { escaped.append(error.message); });
        // Process-wide; the destructor sets it back to null, so two fixtures must not be alive at
        // once.
        UrlOpener::setInstance(&browser);
        root->attachTo(&window);
        window.resize(800, 600);
        window.show();
        settle();
    }

    ~SettingsDialogFixture()
    {
        // The QPointer is null if the dialog is already gone, and deleting null does nothing. The
        // settle that follows lets deferred work finish before the hook and the opener are reset.
        delete dialog.data();
        settle();
        // The cast picks the pointer overload of setInstance.
        UrlOpener::setInstance(static_cast<UrlOpener *>(nullptr));
        setAsyncErrorHook({});
    }

    // Each subscriber first gets the current fields, unless profileLoading is set, and then every
    // value or error sent through profiles. Cancelling the returned function ends that
    // subscriber's subscription. With profileLoading set, the dialog sees no profile until
    // changeProfile is called.
    Stream<UserModel> profileStream()
    {
        return Stream<UserModel>([this](StreamSink<UserModel> sink) -> std::function<void()> {
            if (!profileLoading)
                sink.add(UserModel(fields));
            // Held in a shared_ptr so that the copyable cancel function can capture it.
            auto subscription = std::make_shared<Subscription>(profiles.stream().listen(
                [sink](const UserModel &user) { sink.add(user); },
                [sink](const AsyncError &error) { sink.addError(error); }));
            return [subscription] { subscription->cancel(); };
        });
    }

    // Sends a changed profile through the live stream.
    void changeProfile(const std::function<void(UserModelFields &)> &change)
    {
        // Edits the stored fields as well, so later subscribers also start from the changed
        // profile.
        change(fields);
        profiles.add(UserModel(fields));
        settle();
    }

    SettingsDialog *open()
    {
        dialog = openSettingsDialog(&window);
        settle();
        return dialog;
    }

    // Four rounds of event processing, so that chains of queued events a few hops deep can run to
    // the end.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    // Requires at least one recorder to have been made; it returns the newest.
    FakeAudioRecorder &recorder() { return *recorders.last(); }

    // A fixed instant, so every time the code reads from the clock is the same on each run.
    ManualClock clock{QDateTime::fromMSecsSinceEpoch(1712345678901)};
    ScopedClock installed;
    QTemporaryDir prefs;
    std::shared_ptr<QSettingsPreferenceStore> store;
    UserModelFields fields = approvedPhysician();
    bool profileLoading = false;
    StreamController<UserModel> profiles;
    QList<firestore::Map> writes;
    // The same object is passed to authRepositoryProvider, so tests see its sign-outs here.
    std::shared_ptr<RecordingSignOut> auth = std::make_shared<RecordingSignOut>();
    std::shared_ptr<FakeAudioRecorder::Script> script = std::make_shared<FakeAudioRecorder::Script>();
    QList<FakeAudioRecorder *> recorders;
    std::shared_ptr<FakeAudioPlayer::Log> playerLog = std::make_shared<FakeAudioPlayer::Log>();
    QString version = QStringLiteral("1.4.2");
    bool versionFails = false;
    RecordingUrlOpener browser;
    RecordingSnackbarHost snackbars;
    QObject snackbarOwner;
    QStringList escaped;
    // Declared before window, so window and its children are destroyed before the scope.
    std::unique_ptr<Scope> root;
    QWidget window;
    QPointer<SettingsDialog> dialog;
};

} // namespace kelvo::test
