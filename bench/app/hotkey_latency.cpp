// bench_app_hotkeys: how soon the Start key records, on an X server of its own and the sound
// server of the audio tests (bench/app/run starts one when none is reachable).
//   hotkey_to_recording_ms: from an XTest press of the Start key (no modifier) in the main area
//     while nothing records, until the task recorder's first captured buffer arrives; the median
//     of 10 presses. The pipeline's cloud side, tasks and screenshots are in memory; the hot
//     keys, the router, the AI session and the recorder are the application's own.
#include "core/providers/ai_pipeline/fake_ai_pipeline_ports.h"
#include "desktop/router/gate_fixture.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/ai_session_state.h"
#include "core/providers/recording_service_providers.h"
#include "core/providers/recording_state.h"
#include "desktop/hot_keys/hot_key_observer.h"
#include "desktop/hot_keys/hot_key_ports.h"
#include "desktop/router/go_router.h"
#include "platform/input/linux/xcb_keyboard.h"

#include "coro_wait.h"
#include "fake_window_manager.h"
#include "x11_display.h"
#include "xtest_keyboard.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <unistd.h>

using namespace kelvo;

namespace {

// The task recorder of the scope, as the AI session reaches it.
class TaskRecorderPort final : public AiRecorder
{
public:
    explicit TaskRecorderPort(Scope &scope) : m_scope(scope) {}

    QCoro::Task<QList<InputDevice>> getMicrophones() override { return m_scope.read(mobileAudioRecordServiceProvider)->getMicrophones(); }
    QCoro::Task<> start(std::optional<InputDevice> device) override
    {
        return m_scope.read(mobileAudioRecordServiceProvider)->start(std::move(device));
    }
    QCoro::Task<std::optional<QString>> stop() override { return m_scope.read(mobileAudioRecordServiceProvider)->stop(); }
    bool isRecording() override { return m_scope.read(recordingStateProvider); }

private:
    Scope &m_scope;
};

bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The application's console lines go to stderr with the progress; stdout carries the figure.
    const int figures = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    test::X11TestDisplay display;
    if (!display.start()) {
        std::fprintf(stderr, "bench_app_hotkeys: %s\n", qPrintable(display.errorString()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    auto store = std::make_shared<QSettingsPreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
    auto window = std::make_shared<test::FakeWindowManager>();
    WindowManager::setInstance(window);
    auto monitor = std::make_shared<test::FakeConnectivityMonitor>();
    auto cloud = std::make_shared<test::FakeAiPipelinePorts>();
    cloud->callDuration = std::chrono::milliseconds(0);

    qint64 captured = 0;
    QElapsedTimer clock;
    clock.start();
    Scope *scopeOf = nullptr;
    QList<Override> overrides = test::gateOverrides(monitor);
    overrides << sharedPreferencesProvider.overrideWithValue(store)
              << audioRecorderFactoryProvider.overrideWithValue(AudioRecorderFactory([&captured, &clock] {
                     std::unique_ptr<AudioRecorder> recorder = createAudioRecorder();
                     QObject::connect(recorder.get(), &AudioRecorder::captureStarted, [&captured, &clock] { captured = clock.elapsed(); });
                     return recorder;
                 }))
              << aiPipelinePortsProvider.overrideWith([cloud, &scopeOf](Ref &) {
                     return AiPipelinePorts{cloud, cloud, cloud, std::make_shared<TaskRecorderPort>(*scopeOf), cloud};
                 });
    HotKeyPorts keys;
    keys.hotKeys = createHotKeyService();
    keys.clipboard = createClipboardWriter();
    keys.keys = createKeySynthesizer();
    keys.patientRecord = [](const QString &) { return Stream<Patient>(); };
    keys.ownWindowHasFocus = [] { return false; };
    keys.completePatient = [](QString) -> QCoro::Task<> { co_return; };
    overrides << hotKeyPortsProvider.overrideWithValue(keys);
    Scope scope(overrides);
    scopeOf = &scope;
    Subscription router = scope.listen(goRouterProvider, [](const std::shared_ptr<GoRouter> &) {});
    test::passAllGates(scope, *monitor);
    scope.read(goRouterProvider)->go(QStringLiteral("/0"));

    QWidget shell;
    scope.attachTo(&shell);
    auto *observer = new HotKeyObserver(&shell);
    observer->setChild(new QWidget);
    QCoreApplication::processEvents();
    // The keys register 3 s after the observer is built.
    spinUntil([] { return false; }, 3500);

    test::XTestKeyboard physician;
    const xcb_keysym_t start = physicalKeySymbol(PhysicalKey::F12);
    std::vector<double> latencies;
    for (int press = 0; press < 10; ++press) {
        captured = 0;
        const qint64 pressed = clock.elapsed();
        physician.tap(start);
        if (!spinUntil([&] { return captured != 0; }, 10000)) {
            std::fprintf(stderr, "bench_app_hotkeys: the recorder heard nothing after press %d\n", press + 1);
            return 1;
        }
        latencies.push_back(double(captured - pressed));
        // Let the session's start finish (its screenshot follows after 1 s), then abandon it.
        spinUntil([&] { return !scope.read(aiIsPendingProvider); }, 10000);
        test::waitFor(scope.read(aiRepositoryProvider)->stopProcessing());
        spinUntil([&] { return !scope.read(recordingStateProvider); }, 10000);
        spinUntil([] { return false; }, 200);
    }
    std::sort(latencies.begin(), latencies.end());
    const double median = (latencies[4] + latencies[5]) / 2;
    dprintf(figures, "hotkey_to_recording_ms %.1f\n", median);
    std::fprintf(stderr, "bench app: hotkey_to_recording_ms %.1f  goal: <= 150 (slowest of the presses: %.1f)\n", median,
                 latencies.back());
    delete observer;
    router.cancel();
    WindowManager::setInstance(nullptr);
    return 0;
}
