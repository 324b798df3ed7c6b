// The application's screen figures, on the Firestore emulator (offscreen), as "name value"
// lines on stdout:
//   patient_view_open_ms  from a click on a patient's tile in the navigation column until the
//                         patient view has painted its sections, the live listen's first answer
//                         included; median of 20 openings, each of a patient not opened before
//   patient_filter_keystroke_ms  see patient_filter.cpp
#include "patient_filter.h"

#include "fake_ai_repository.h"
#include "fake_window_manager.h"
#include "gate_fixture.h"
#include "storage_test_fixture.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "desktop/features/navigation/patient_list_view.h"
#include "desktop/features/patient/patient_view.h"
#include "desktop/widgets/sectioned_list.h"
#include "desktop/router/go_router.h"
#include "desktop/router/router_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::test;

// Prints two figures, patient_view_open_ms and then patient_filter_keystroke_ms, to the saved
// stdout; any failure to start, list or open returns 1 before a figure is written.
int main(int argc, char **argv)
{
    // The application's console lines go to stderr with the progress; stdout carries the figure.
    const int figures = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    // The platform must be set before QApplication is built, because that construction picks it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StorageEmulator storage;
    // The emulator must both start and be cleared, so each run seeds into an empty store.
    if (!storage.start() || !storage.clear()) {
        std::fprintf(stderr, "bench: the Firestore emulator did not start: %s\n", qPrintable(storage.errorString()));
        return 1;
    }
    constexpr int kOpenings = 20;
    const QString uid = physician().uid;
    // Seeds kOpenings + 1 = 21 patients, p0 to p20, because opening 0 is a warm-up dropped later;
    // createdAt steps back one minute per index.
    for (int i = 0; i <= kOpenings; ++i) {
        const firestore::Timestamp created = firestore::Timestamp::fromDateTime(QDateTime::currentDateTimeUtc().addSecs(-i * 60));
        const firestore::Map doc{{"attachedProviders", firestore::Array{uid}}, {"firstName", QStringLiteral("P%1").arg(i)},
                                 {"lastName", "Doe"}, {"history", "History of the present illness."},
                                 {"ros", firestore::Array{"Constitutional: no fever.", "Respiratory: no cough."}},
                                 {"completed", false}, {"deleted", false}, {"isUnidentified", false},
                                 {"createdAt", created}, {"updatedAt", created}};
        run(storage.admin->doc(QStringLiteral("patients/p%1").arg(i)).set(doc));
    }

    WindowManager::setInstance(std::make_shared<FakeWindowManager>());
    auto monitor = std::make_shared<FakeConnectivityMonitor>();
    auto signedIn = std::make_shared<SignedInUser>();
    signedIn->user = physician();
    // The gate overrides plus the emulator as Firestore with a token for the physician's uid, a
    // signed-in user and a fake AI repository.
    QList<Override> overrides = gateOverrides(monitor);
    overrides += {firestoreProvider.overrideWithValue(firestore::Firestore(emulatorSettings(storage.port(), emulatorIdToken(storageProject, uid)))),
                  authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(signedIn)),
                  aiRepositoryProvider.overrideWithValue(std::shared_ptr<AIRepository>(std::make_shared<FakeAIRepository>()))};
    auto scope = std::make_unique<Scope>(overrides);
    // The gates are passed before any widget is attached, so the router view starts past them.
    passAllGates(*scope, *monitor);
    auto window = std::make_unique<QWidget>();
    scope->attachTo(window.get());
    auto *layout = new QVBoxLayout(window.get());
    auto *view = new RouterView(window.get());
    layout->addWidget(view);
    window->resize(900, 700);
    window->show();
    QCoreApplication::processEvents();

    // Yields the patient view only once it shows the note; until then it returns null and the
    // polling loop below keeps waiting.
    const auto openedView = [view]() -> PatientView * {
        PatientView *patient = view->content() ? view->content()->findChild<PatientView *>() : nullptr;
        return patient && patient->shown() == PatientView::Shown::Note ? patient : nullptr;
    };
    // The navigation column's list on the empty selection, once it lists `id`: the list and the
    // patient's row.
    const auto rowOf = [view](const QString &id) -> std::pair<PatientListView *, QModelIndex> {
        // Hidden lists are skipped; if no visible list has a row whose item role equals `id`, the
        // null pair makes the caller poll again.
        for (PatientListView *list : view->findChildren<PatientListView *>()) {
            if (!list->isVisible())
                continue;
            SectionedListModel *model = list->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, 0);
                if (index.data(sectionedlist::ItemDataRole).toString() == id)
                    return {list, index};
            }
        }
        return {nullptr, {}};
    };
    const std::shared_ptr<GoRouter> router = scope->read(goRouterProvider);
    QList<double> times;
    for (int i = 0; i <= kOpenings; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        // Each opening starts from the empty selection, so the navigation column lists patients
        // again before the next click.
        router->go(QStringLiteral("/0"));
        QElapsedTimer listed;
        listed.start();
        std::pair<PatientListView *, QModelIndex> tile;
        while (!(tile = rowOf(id)).first && listed.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (!tile.first) {
            std::fprintf(stderr, "bench: patient %s is not listed\n", qPrintable(id));
            return 1;
        }
        SectionedListView *list = tile.first->list();
        // The row is scrolled into view and events are processed, so the visual rectangle read
        // next is where the click actually lands.
        list->scrollTo(tile.second);
        QCoreApplication::processEvents();
        const QPoint centre = list->visualRect(tile.second).center();
        QElapsedTimer timer;
        // The clock starts only at the click; the wait for the row to be listed is not counted.
        timer.start();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        PatientView *opened = nullptr;
        while (!(opened = openedView()) && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (!opened) {
            std::fprintf(stderr, "bench: patient %s did not open\n", qPrintable(id));
            return 1;
        }
        // A synchronous repaint makes the measured time include painting the sections, not just
        // building them.
        opened->repaint();
        if (i > 0) // the first opening also connects to the emulator
            times.append(double(timer.nsecsElapsed()) / 1e6);
        // Every opening is logged, the warm-up included.
        std::fprintf(stderr, "opening %d: %.1f ms\n", i, double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // Lines buffered on stdout, which now reaches stderr, are flushed before the figures go out on
    // the saved descriptor.
    std::fflush(stdout);
    // With 20 sorted times the median averages entries 9 and 10; for example, 31.0 and 33.0 give
    // 32.0.
    const double open = (times[kOpenings / 2 - 1] + times[kOpenings / 2]) / 2;
    dprintf(figures, "patient_view_open_ms %.1f\n", open);
    std::fprintf(stderr, "bench app: patient_view_open_ms %.1f  goal: <= 50\n", open);
    // The widgets attached to the scope go first, then the scope, then the global window manager.
    window.reset();
    scope.reset();
    WindowManager::setInstance(nullptr);
    // The keystroke bench builds its own scope with in-memory patients, so the emulator is no
    // longer needed.
    storage.stop();
    // Still runs under the QApplication created above, which that function requires.
    const double keystroke = patientFilterKeystrokeMs();
    dprintf(figures, "patient_filter_keystroke_ms %.1f\n", keystroke);
    std::fprintf(stderr, "bench app: patient_filter_keystroke_ms %.1f  goal: <= 16\n", keystroke);
    return 0;
}
