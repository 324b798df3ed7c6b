#pragma once

// The hot keys' world in memory: the router over gates the test controls, a manual clock,
// fake hot keys, clipboard and keys sharing one recording, patient records the test names, a
// snackbar host that keeps its messages, and an AI pipeline that records what it was asked.
#include "../router/gate_fixture.h"
#include "fake_input.h"
#include "fake_window_manager.h"
#include "recording_snackbar_host.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/selected_patient_providers.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/providers/snackbar_provider.h"
#include "desktop/hot_keys/hot_key_ports.h"
#include "desktop/router/go_router.h"
#include "platform/async/manual_clock.h"
#include "platform/system/qsettings_preference_store.h"
#include "platform/window/window_manager.h"

#include <QGuiApplication>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace kelvo::test {

// The AI pipeline's operations as the keys call them: "positive", "start p1", ...
class RecordingAiRepository final : public AIRepository
{
public:
    QStringList calls;

    QCoro::Task<> handlePositiveButtonPress() override { return record(QStringLiteral("positive")); }
    QCoro::Task<> handleNegativeButtonPress() override { return record(QStringLiteral("negative")); }
    QCoro::Task<> initialPress() override { return record(QStringLiteral("initial")); }
    QCoro::Task<> sendScreenshot() override { return record(QStringLiteral("screenshot")); }
    QCoro::Task<> startSelectedPatient(QString patientId) override { return record(QStringLiteral("start ") + patientId); }
    QCoro::Task<> startUnassigned() override { return record(QStringLiteral("unassigned")); }
    QCoro::Task<> stopProcessing() override { return record(QStringLiteral("stop")); }
    QCoro::Task<> stopRecordingAndProcess() override { return record(QStringLiteral("stop and process")); }
    QCoro::Task<> identifyPatientOnly() override { return record(QStringLiteral("identify")); }
    QCoro::Task<> identifyOrAddFocusedPatient(QByteArray) override { return record(QStringLiteral("identify focused")); }
    QCoro::Task<> retryTask(QString taskId) override { return record(QStringLiteral("retry ") + taskId); }
    QCoro::Task<bool> identifyUnassignedTask(QString) override { co_return false; }
    QCoro::Task<> onSectionSaved() override { co_return; }
    bool isRecording() const override { return false; }
    bool isPending() const override { return false; }

private:
    QCoro::Task<> record(QString call)
    {
        calls << call;
        co_return;
    }
};

struct HotKeyWorld
{
    // In memory: a manual clock and fake hot keys, clipboard and keys. OnX11: the system clock
    // and the platform's hot keys, clipboard and keys on the test's X server.
    enum class Input { InMemory, OnX11 };

    Input kind;
    ManualClock clock;
    std::optional<ScopedClock> installed;
    QTemporaryDir dir;
    std::shared_ptr<QSettingsPreferenceStore> store =
        std::make_shared<QSettingsPreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
    std::shared_ptr<FakeWindowManager> window = std::make_shared<FakeWindowManager>();
    std::shared_ptr<FakeConnectivityMonitor> monitor = std::make_shared<FakeConnectivityMonitor>();
    std::shared_ptr<InputRecording> input = std::make_shared<InputRecording>();
    std::shared_ptr<FakeHotKeyService> hotKeys = std::make_shared<FakeHotKeyService>();
    std::shared_ptr<RecordingAiRepository> pipeline = std::make_shared<RecordingAiRepository>();
    QHash<QString, Stream<Patient>> records; // a patient id without an entry never arrives
    bool ownWindowFocused = false;
    QStringList completed;
    bool completionFails = false;
    RecordingSnackbarHost snackbars;
    QObject snackbarOwner;
    std::unique_ptr<Scope> scope;
    Subscription keepRouter;

    // `heldRecordIds`: the patients whose live record the state holds (patientProvider) as
    // `records` gives it, read from there at the holder's first use.
    explicit HotKeyWorld(Input kind = Input::InMemory, const QStringList &heldRecordIds = {})
        : kind(kind)
    {
        if (kind == Input::InMemory)
            installed.emplace(clock);
        WindowManager::setInstance(window);
        QList<Override> overrides = gateOverrides(monitor);
        overrides << sharedPreferencesProvider.overrideWithValue(store)
                  << hotKeyPortsProvider.overrideWithValue(ports())
                  << aiRepositoryProvider.overrideWithValue(std::static_pointer_cast<AIRepository>(pipeline));
        for (const QString &id : heldRecordIds)
            overrides << patientProvider(id).overrideWith([this, id](Ref &) { return records.value(id, Stream<Patient>()); });
        scope = std::make_unique<Scope>(overrides);
        keepRouter = scope->listen(goRouterProvider, [](const std::shared_ptr<GoRouter> &) {});
        scope->read(snackbarMessageProvider);
        scope->read(scaffoldMessengerKeyProvider)->install(&snackbars, &snackbarOwner);
    }

    ~HotKeyWorld()
    {
        keepRouter.cancel();
        scope.reset();
        WindowManager::setInstance(nullptr);
    }

    HotKeyPorts ports()
    {
        HotKeyPorts ports;
        if (kind == Input::OnX11) {
            ports.hotKeys = createHotKeyService();
            ports.clipboard = createClipboardWriter();
            ports.keys = createKeySynthesizer();
        } else {
            ports.hotKeys = hotKeys;
            ports.clipboard = std::make_shared<FakeClipboardWriter>(input);
            ports.keys = std::make_shared<FakeKeySynthesizer>(input);
        }
        ports.patientRecord = [this](const QString &id) { return records.value(id, Stream<Patient>()); };
        ports.ownWindowHasFocus = [this] {
            return kind == Input::OnX11 ? QGuiApplication::focusWindow() != nullptr : ownWindowFocused;
        };
        ports.completePatient = [this](QString id) -> QCoro::Task<> {
            if (completionFails)
                throw std::runtime_error("the database is unreachable");
            completed << id;
            co_return;
        };
        return ports;
    }

    GoRouter &router() { return *scope->read(goRouterProvider); }

    // Signed in, approved, onboarded, with this insertion sequence and prelim text; on `location`.
    void enterMainArea(const QString &location, std::optional<QStringList> sequence = std::nullopt,
                       std::optional<QString> prelim = std::nullopt)
    {
        UserModelFields fields = profile(true, true).fields();
        fields.noteInsertionOrder = sequence;
        fields.prelimPref = prelim;
        passAllGates(*scope, *monitor);
        scope->notifier(fakeProfileProvider).set(UserModel(fields));
        router().go(location);
    }

    qint64 nowMs() const { return Clock::instance().now().toMSecsSinceEpoch(); }
};

} // namespace kelvo::test
