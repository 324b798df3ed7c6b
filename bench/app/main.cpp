// The application's screen figures, on the Firestore emulator (offscreen):
//   patient_view_open_ms  from navigating to a patient's route until the patient view has
//                         painted its sections, the live listen's first answer included;
//                         median of 20 openings, each of a patient not opened before
//   patient_filter_keystroke_ms  see patient_filter.cpp
#include "patient_filter.h"

#include "fake_ai_repository.h"
#include "fake_window_manager.h"
#include "gate_fixture.h"
#include "storage_test_fixture.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "desktop/features/patient/patient_view.h"
#include "desktop/router/go_router.h"
#include "desktop/router/router_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::test;

int main(int argc, char **argv)
{
    // The application's console lines go to stderr with the progress; stdout carries the figure.
    const int figures = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StorageEmulator storage;
    if (!storage.start() || !storage.clear()) {
        std::fprintf(stderr, "bench: the Firestore emulator did not start: %s\n", qPrintable(storage.errorString()));
        return 1;
    }
    constexpr int kOpenings = 20;
    const QString uid = physician().uid;
    for (int i = 0; i <= kOpenings; ++i) {
        const firestore::Map doc{{"attachedProviders", firestore::Array{uid}}, {"firstName", QStringLiteral("P%1").arg(i)},
                                 {"lastName", "Doe"}, {"history", "History of the present illness."},
                                 {"ros", firestore::Array{"Constitutional: no fever.", "Respiratory: no cough."}}};
        run(storage.admin->doc(QStringLiteral("patients/p%1").arg(i)).set(doc));
    }

    WindowManager::setInstance(std::make_shared<FakeWindowManager>());
    auto monitor = std::make_shared<FakeConnectivityMonitor>();
    auto signedIn = std::make_shared<SignedInUser>();
    signedIn->user = physician();
    QList<Override> overrides = gateOverrides(monitor);
    overrides += {firestoreProvider.overrideWithValue(firestore::Firestore(emulatorSettings(storage.port(), emulatorIdToken(storageProject, uid)))),
                  authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(signedIn)),
                  aiRepositoryProvider.overrideWithValue(std::shared_ptr<AIRepository>(std::make_shared<FakeAIRepository>()))};
    auto scope = std::make_unique<Scope>(overrides);
    passAllGates(*scope, *monitor);
    auto window = std::make_unique<QWidget>();
    scope->attachTo(window.get());
    auto *layout = new QVBoxLayout(window.get());
    auto *view = new RouterView(window.get());
    layout->addWidget(view);
    window->resize(900, 700);
    window->show();
    QCoreApplication::processEvents();

    const auto openedView = [view]() -> PatientView * {
        PatientView *patient = view->content() ? view->content()->findChild<PatientView *>() : nullptr;
        return patient && patient->shown() == PatientView::Shown::Note ? patient : nullptr;
    };
    const std::shared_ptr<GoRouter> router = scope->read(goRouterProvider);
    QList<double> times;
    for (int i = 0; i <= kOpenings; ++i) {
        router->go(QStringLiteral("/0"));
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        router->go(QStringLiteral("/p%1").arg(i));
        PatientView *opened = nullptr;
        while (!(opened = openedView()) && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (!opened) {
            std::fprintf(stderr, "bench: patient p%d did not open\n", i);
            return 1;
        }
        opened->repaint();
        if (i > 0) // the first opening also connects to the emulator
            times.append(double(timer.nsecsElapsed()) / 1e6);
        std::fprintf(stderr, "opening %d: %.1f ms\n", i, double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::fflush(stdout);
    dprintf(figures, "patient_view_open_ms: %.1f\n", (times[kOpenings / 2 - 1] + times[kOpenings / 2]) / 2);
    window.reset();
    scope.reset();
    WindowManager::setInstance(nullptr);
    storage.stop();
    dprintf(figures, "patient_filter_keystroke_ms: %.1f\n", patientFilterKeystrokeMs());
    return 0;
}
