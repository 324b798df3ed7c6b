#pragma once

// The main area as the navigation column and the compact panel see it: every gate passed, the
// physician's patient list under the test's control (loading, a list, an error), an AI
// pipeline that records the presses it gets, the recent tasks set by hand, a snackbar host that
// keeps its messages, a window manager in memory, and a manual clock. The router view shows the
// route in a top-level window of the test's size.

#include "../../router/gate_fixture.h"
#include "../../window/observer_fixture.h"
#include "fake_window_manager.h"
#include "recording_snackbar_host.h"

#include "core/models/patient.h"
#include "core/providers/ai_pipeline/ai_pipeline_ports.h"
#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/patient_list_providers.h"
#include "core/providers/selected_patient_providers.h"
#include "core/providers/snackbar_provider.h"
#include "desktop/router/go_router.h"
#include "desktop/router/router_view.h"
#include "platform/async/manual_clock.h"
#include "platform/async/stream.h"

#include <QApplication>
#include <QVBoxLayout>

#include <memory>

namespace kelvo::test {

// The pipeline as the screens see it: the name of every operation called, in order.
class RecordingAIRepository final : public AIRepository
{
public:
    QStringList calls;

    QCoro::Task<> handlePositiveButtonPress() override { return note(QStringLiteral("handlePositiveButtonPress")); }
    QCoro::Task<> handleNegativeButtonPress() override { return note(QStringLiteral("handleNegativeButtonPress")); }
    QCoro::Task<> initialPress() override { return note(QStringLiteral("initialPress")); }
    QCoro::Task<> sendScreenshot() override { return note(QStringLiteral("sendScreenshot")); }
    QCoro::Task<> startSelectedPatient(QString id) override { return note(QStringLiteral("startSelectedPatient ") + id); }
    QCoro::Task<> startUnassigned() override { return note(QStringLiteral("startUnassigned")); }
    QCoro::Task<> stopProcessing() override { return note(QStringLiteral("stopProcessing")); }
    QCoro::Task<> stopRecordingAndProcess() override { return note(QStringLiteral("stopRecordingAndProcess")); }
    QCoro::Task<> identifyPatientOnly() override { return note(QStringLiteral("identifyPatientOnly")); }
    QCoro::Task<> identifyOrAddFocusedPatient(QByteArray) override { return note(QStringLiteral("identifyOrAdd")); }
    QCoro::Task<> retryTask(QString) override { return note(QStringLiteral("retryTask")); }
    QCoro::Task<bool> identifyUnassignedTask(QString) override { co_return false; }
    QCoro::Task<> onSectionSaved() override { co_return; }
    bool isRecording() const override { return false; }
    bool isPending() const override { return false; }

private:
    QCoro::Task<> note(QString call)
    {
        calls.append(call);
        co_return;
    }
};

// A patient with a name, dates and a completed flag.
inline Patient patient(const QString &id, const QString &last, const QString &first, const QDateTime &updated,
                       bool completed = false)
{
    PatientFields fields;
    fields.id = id;
    fields.lastName = last;
    fields.firstName = first;
    fields.completed = completed;
    if (updated.isValid()) {
        fields.updatedAt = LocalDateTime::fromQDateTime(updated);
        fields.createdAt = LocalDateTime::fromQDateTime(updated);
    }
    return Patient(fields);
}

// The live record that the panel and the patient page read for the route's id `routeId`, given
// by the test: one of the fixture's extra overrides. The scope keeps the overridden holder, so
// every read of that id finds this record.
inline Override givenRecord(const QString &routeId, const Patient &record)
{
    return patientProvider(routeId).overrideWith([record](Ref &) { return Stream<Patient>::value(record); });
}

// The physician's patient list as the cloud gives it: every new listener gets the latest list
// (or error) at once, as a new query would.
class PatientListSource
{
public:
    void add(const QList<Patient> &patients)
    {
        m_last = AsyncValue<QList<Patient>>::data(patients);
        m_changes.add(patients);
    }
    void addError(const AsyncError &error)
    {
        m_last = AsyncValue<QList<Patient>>::error(error);
        m_changes.addError(error);
    }
    Stream<QList<Patient>> stream()
    {
        return Stream<QList<Patient>>([this](StreamSink<QList<Patient>> sink) -> std::function<void()> {
            if (m_last.hasError())
                sink.addError(m_last.error());
            else if (m_last.hasValue())
                sink.add(m_last.value());
            auto changes = std::make_shared<Subscription>(m_changes.stream().listen(
                [sink](const QList<Patient> &patients) { sink.add(patients); },
                [sink](const AsyncError &error) { sink.addError(error); }));
            return [changes] { changes->cancel(); };
        });
    }

private:
    AsyncValue<QList<Patient>> m_last = AsyncValue<QList<Patient>>::loading();
    StreamController<QList<Patient>> m_changes;
};

class NavigationFixture
{
public:
    explicit NavigationFixture(QSize size = QSize(800, 600), QList<Override> extra = {})
        : installed(clock)
        , windowManager(std::make_shared<FakeWindowManager>())
        , monitor(std::make_shared<FakeConnectivityMonitor>())
        , pipeline(std::make_shared<RecordingAIRepository>())
    {
        WindowManager::setInstance(windowManager);
        Displays::setInstance(std::make_shared<FakeDisplays>());
        QList<Override> overrides = gateOverrides(monitor);
        overrides << fbPatientListProvider.overrideWith([this](Ref &) { return patients.stream(); })
                  << aiRepositoryProvider.overrideWithValue(std::static_pointer_cast<AIRepository>(pipeline))
                  << aiPipelinePortsProvider.overrideWithValue(noTaskPipelinePorts());
        overrides += extra;
        scope = std::make_unique<Scope>(overrides);
        passAllGates(*scope, *monitor);
        // The messenger keeps the host's key for as long as it lives.
        scope->read(snackbarMessageProvider);
        scope->read(scaffoldMessengerKeyProvider)->install(&snackbars, &snackbarOwner);
        window = std::make_unique<QWidget>();
        scope->attachTo(window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new RouterView(window.get());
        layout->addWidget(view);
        window->resize(size);
        window->show();
        frames();
    }

    ~NavigationFixture()
    {
        window.reset();
        scope.reset();
        WindowManager::setInstance(nullptr);
        Displays::setInstance(nullptr);
        QCoreApplication::processEvents();
    }

    GoRouter &router() { return *scope->read(goRouterProvider); }
    QString route() { return router().state().uri; }

    void go(const QString &location)
    {
        router().go(location);
        frames();
    }

    void resize(QSize size)
    {
        window->resize(size);
        frames();
    }

    // Lets the builds, effects and after-frame work of a few frames run.
    static void frames()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    template<typename W>
    W *find()
    {
        return window->findChild<W *>();
    }

    ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(10, 0))};
    ScopedClock installed;
    std::shared_ptr<FakeWindowManager> windowManager;
    std::shared_ptr<FakeConnectivityMonitor> monitor;
    std::shared_ptr<RecordingAIRepository> pipeline;
    PatientListSource patients;
    RecordingSnackbarHost snackbars;
    QObject snackbarOwner;
    std::unique_ptr<Scope> scope;
    std::unique_ptr<QWidget> window;
    RouterView *view = nullptr;
};

} // namespace kelvo::test
