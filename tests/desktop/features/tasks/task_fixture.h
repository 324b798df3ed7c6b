#pragma once

// A signed-in physician's main area with the AI pipeline's ports in memory: tasks the test
// lists, a pipeline whose task actions the test controls, a patient list the test sets, the
// real router over gates that pass, a window manager in memory and a snackbar host that keeps
// what it was asked to show. Time runs on a manual clock.

#include "../../../core/providers/ai_pipeline/fake_ai_pipeline_ports.h"
#include "../../router/gate_fixture.h"
#include "coro_wait.h"
#include "fake_window_manager.h"
#include "recording_snackbar_host.h"
#include "storage_test_fixture.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/callable_service_provider.h"
#include "core/providers/firestore_provider.h"
#include "core/providers/patient_list_providers.h"
#include "core/providers/snackbar_provider.h"
#include "desktop/router/go_router.h"
#include "platform/async/detached_task.h"
#include "platform/async/manual_clock.h"

#include <QCoreApplication>

namespace kelvo::test {

// The pipeline as the task rows drive it: retry and identify are recorded, and each may be
// made to fail or to take time on the clock.
class FakeAiRepository final : public AIRepository
{
public:
    QStringList calls;
    bool retryFails = false;
    bool identifyFails = false;
    std::chrono::milliseconds identifyDuration{0};

    QCoro::Task<> handlePositiveButtonPress() override { co_return; }
    QCoro::Task<> handleNegativeButtonPress() override { co_return; }
    QCoro::Task<> initialPress() override { co_return; }
    QCoro::Task<> sendScreenshot() override { co_return; }
    QCoro::Task<> startSelectedPatient(QString) override { co_return; }
    QCoro::Task<> startUnassigned() override { co_return; }
    QCoro::Task<> stopProcessing() override { co_return; }
    QCoro::Task<> stopRecordingAndProcess() override { co_return; }
    QCoro::Task<> identifyPatientOnly() override { co_return; }
    QCoro::Task<> identifyOrAddFocusedPatient(QByteArray) override { co_return; }
    QCoro::Task<> retryTask(QString taskId) override
    {
        calls << QStringLiteral("retry ") + taskId;
        if (retryFails)
            throw std::runtime_error("the database is unreachable");
        co_return;
    }
    QCoro::Task<bool> identifyUnassignedTask(QString taskId) override
    {
        calls << QStringLiteral("identify ") + taskId;
        if (identifyDuration.count() > 0)
            co_await Clock::instance().sleep(identifyDuration);
        if (identifyFails)
            throw std::runtime_error("no screen");
        co_return true;
    }
    QCoro::Task<> onSectionSaved() override { co_return; }
    bool isRecording() const override { return false; }
    bool isPending() const override { return false; }
};

// The patient list the resolver offers, as the test sets it: none yet (loading), a list, or an
// error.
class FakePatients final : public Notifier<AsyncValue<QList<Patient>>>
{
public:
    AsyncValue<QList<Patient>> build(Ref &) override { return AsyncValue<QList<Patient>>::loading(); }
    void set(const QList<Patient> &patients) { setState(AsyncValue<QList<Patient>>::data(patients)); }
    void fail(const QString &message) { setState(AsyncValue<QList<Patient>>::error(AsyncError::fromMessage(message))); }
};
inline const auto fakePatientsProvider = NotifierProvider<FakePatients>::keepAlive();

inline Patient patient(const QString &id, const QString &first, const QString &last, std::optional<QString> mrn,
                       bool completed = false)
{
    PatientFields fields;
    fields.id = id;
    fields.firstName = first;
    fields.lastName = last;
    fields.mrn = mrn;
    fields.completed = completed;
    return Patient(fields);
}

inline AITask task(const QString &id, TaskStatus status, const QString &patientName = QStringLiteral("Doe, Jane"),
                   const QString &patientId = QStringLiteral("p1"))
{
    return AITask(AITaskFields{.id = id,
                               .patientId = patientId,
                               .patientName = patientName,
                               .status = status,
                               .createdAt = LocalDateTime::now()});
}

struct TaskFixture
{
    ManualClock clock;
    ScopedClock installed{clock};
    QTemporaryDir dir;
    std::shared_ptr<QSettingsPreferenceStore> store =
        std::make_shared<QSettingsPreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
    std::shared_ptr<FakeAiPipelinePorts> ports = std::make_shared<FakeAiPipelinePorts>();
    std::shared_ptr<FakeAiRepository> pipeline = std::make_shared<FakeAiRepository>();
    std::shared_ptr<FakeConnectivityMonitor> monitor = std::make_shared<FakeConnectivityMonitor>();
    std::shared_ptr<FakeWindowManager> window = std::make_shared<FakeWindowManager>();
    RecordingSnackbarHost snackbars;
    QObject snackbarOwner;
    QStringList hookErrors;
    std::unique_ptr<Scope> scope;
    Subscription tasksWatch;
    Subscription routerWatch;
    Subscription recentWatch;

    TaskFixture()
    {
        WindowManager::setInstance(window);
        setAsyncErrorHook([this](const AsyncError &error) { hookErrors << error.message; });
        const firestore::Firestore nowhere(emulatorSettings(1, QStringLiteral("owner")));
        QList<Override> overrides = gateOverrides(monitor);
        overrides << sharedPreferencesProvider.overrideWithValue(std::static_pointer_cast<PreferenceStore>(store))
                  << aiPipelinePortsProvider.overrideWithValue(AiPipelinePorts{ports, ports, ports, ports, ports})
                  << aiRepositoryProvider.overrideWithValue(std::static_pointer_cast<AIRepository>(pipeline))
                  << callableServiceProvider.overrideWithValue(std::static_pointer_cast<FirebaseCallableService>(ports))
                  << firestoreProvider.overrideWithValue(nowhere)
                  << fbPatientListProvider.overrideWith([](Ref &ref) -> Stream<QList<Patient>> {
                         const AsyncValue<QList<Patient>> patients = ref.watch(fakePatientsProvider);
                         if (patients.hasError()) {
                             const AsyncError error = patients.error();
                             return Stream<QList<Patient>>([error](StreamSink<QList<Patient>> sink) -> std::function<void()> {
                                 sink.addError(error);
                                 return {};
                             });
                         }
                         if (!patients.hasValue())
                             return Stream<QList<Patient>>([](StreamSink<QList<Patient>>) -> std::function<void()> { return {}; });
                         return Stream<QList<Patient>>::value(patients.value());
                     });
        scope = std::make_unique<Scope>(overrides);
        passAllGates(*scope, *monitor);
        scope->read(snackbarMessageProvider); // keeps the key that the host is installed in
        scope->read(scaffoldMessengerKeyProvider)->install(&snackbars, &snackbarOwner);
        routerWatch = scope->listen(goRouterProvider, [](const std::shared_ptr<GoRouter> &) {});
        tasksWatch = scope->listen(aiTasksProvider, [](const QList<AITask> &) {});
        // Recent from the start, as in the application, where the compact panel follows them.
        recentWatch = scope->listen(recentTasksProvider, [](const QList<AITask> &) {});
        // An active sign-in lists tasks from the store's stream.
        settle();
    }

    ~TaskFixture()
    {
        recentWatch.cancel();
        tasksWatch.cancel();
        routerWatch.cancel();
        scope.reset();
        setAsyncErrorHook({});
        WindowManager::setInstance(nullptr);
        settle();
    }

    void setTasks(const QList<AITask> &tasks)
    {
        ports->tasks = tasks;
        ports->deliver();
        settle();
    }

    // Every message shown so far: lets the shown ones run out first (one shows at a time).
    QStringList messages()
    {
        for (int i = 0; i < 4; ++i) {
            clock.advance(std::chrono::seconds(4));
            settle();
        }
        return snackbars.shown;
    }

    QString location() const { return scope->read(goRouterProvider)->state().uri; }
};

} // namespace kelvo::test

Q_DECLARE_METATYPE(kelvo::TaskStatus)
