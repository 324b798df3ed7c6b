// The navigation column over the Firestore emulator and the local cloud, with the local cloud's
// test physician signed in: a patient completed, reopened and deleted from the context menu,
// each reaching the database and coming back through the live list; and a change that fails is
// told to the physician without reaching the restart hook.

#include "navigation_fixture.h"
#include "cloud_session_fixture.h"
#include "coro_wait.h"
#include "fake_window_manager.h"
#include "recording_snackbar_host.h"
#include "seed.h"

#include "core/providers/connectivity_provider.h"
#include "core/providers/firestore_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/providers/snackbar_provider.h"
#include "desktop/features/compact_panel/mini_app.h"
#include "desktop/features/navigation/nav_rail.h"
#include "desktop/features/navigation/patient_list_view.h"
#include "desktop/router/go_router.h"
#include "desktop/router/router_view.h"
#include "desktop/widgets/sectioned_list.h"
#include "platform/async/async_error.h"
#include "platform/system/qsettings_preference_store.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;

// Cloud-backed test case: the Firestore emulator and local cloud come from CloudSessionFixture,
// and every test runs against a freshly reseeded database and a new provider scope and window
// built in init and torn down in cleanup.
class TestNavigationCloud : public QObject, public test::CloudSessionFixture
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Kept for the whole test so the fake installed as the global WindowManager in init stays
    // owned here until cleanup clears the global.
    std::shared_ptr<FakeWindowManager> m_windowManager;
    // Rebuilt in each init with the test overrides; cleanup drops it only after the window it is
    // attached to.
    std::unique_ptr<Scope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Installed as the scaffold messenger's host, so every snackbar text lands in shown, where the
    // tests look for the physician-facing messages.
    test::RecordingSnackbarHost m_snackbars;
    QObject m_snackbarOwner;
    // Messages of asynchronous errors that reach the hook set in initTestCase; each test asserts
    // this stays empty, so a failure must be handled and shown rather than escape.
    QStringList m_escaped;
    // Created once for the test case and injected through aiRepositoryProvider in every init, so
    // its calls list accumulates across tests; compactPanelOnLoadedPatient only checks that a
    // given call is contained.
    std::shared_ptr<RecordingAIRepository> m_pipeline = std::make_shared<RecordingAIRepository>();

    // The first NavRail under the window, or null when the current layout has none.
    NavRail *rail() { return m_window->findChild<NavRail *>(); }
    // Null when there is no rail, so listedIds can be called before the column exists.
    PatientListView *list() { return rail() ? rail()->patientList() : nullptr; }

    // The patients the column lists now, by id.
    QStringList listedIds()
    {
        // Empty when there is no list yet, which lets eventually() poll before the router has
        // built the column.
        QStringList ids;
        if (!list())
            return ids;
        SectionedListModel *model = list()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString id = model->index(row, 0).data(sectionedlist::ItemDataRole).toString();
            // Rows that carry no id are skipped, so only patient rows are counted and compared.
            if (!id.isEmpty())
                ids << id;
        }
        return ids;
    }

    // Reads the stored document directly from Firestore rather than through the list, waiting up
    // to 30000 ms on the fixture's clock.
    std::optional<firestore::DocumentSnapshot> document(const QString &patientId)
    {
        return test::waitFor(m_scope->read(firestoreProvider).collection(QStringLiteral("patients")).doc(patientId).get(),
                             30000, &clock());
    }

    // The patient as the column holds it (the menu is made from it).
    Patient patientOf(const QString &id)
    {
        // Only the id and the two names are copied from the seeded sample; every other field keeps
        // its default, so the patient counts as open, and an id with no sample yields a patient
        // with an id and no name.
        PatientFields fields;
        fields.id = id;
        const auto &samples = localcloud::samplePatients();
        for (const auto &sample : samples) {
            if (sample.id == id) {
                fields.firstName = sample.firstName;
                fields.lastName = sample.lastName;
            }
        }
        return Patient(fields);
    }

    // An empty string when nothing has been shown yet.
    QString lastSnack() const { return m_snackbars.shown.isEmpty() ? QString() : m_snackbars.shown.last(); }

    QString route() { return m_scope->read(goRouterProvider)->state().uri; }

private Q_SLOTS:
    void initTestCase()
    {
        // Returns before installing the error hook when the cloud session cannot be started.
        if (!startCloudSession())
            return;
        setAsyncErrorHook([this](const AsyncError &error) { m_escaped << error.message; });
    }

    void init()
    {
        // Reseeding before each test restores patients that an earlier test completed or deleted;
        // the script's output becomes the failure message.
        QString output;
        QVERIFY2(cloud().reseed(&output), qPrintable(output));
        m_windowManager = std::make_shared<FakeWindowManager>();
        // The fake window manager and displays must be in place before any widget is built below.
        WindowManager::setInstance(m_windowManager);
        Displays::setInstance(std::make_shared<FakeDisplays>());
        // Reported as online, so the providers behave as with a working connection.
        auto monitor = std::make_shared<test::FakeConnectivityMonitor>();
        monitor->goOnline();
        // Preferences go to a file in the temporary directory, so no settings are shared with a
        // real installation.
        m_scope = std::make_unique<Scope>(QList<Override>{
            sharedPreferencesProvider.overrideWithValue(
                std::make_shared<QSettingsPreferenceStore>(m_dir.filePath(QStringLiteral("prefs.ini")))),
            connectivityMonitorProvider.overrideWithValue(std::shared_ptr<ConnectivityMonitor>(monitor)),
            aiRepositoryProvider.overrideWithValue(std::static_pointer_cast<AIRepository>(m_pipeline)),
        });
        // The messenger keeps the host's key for as long as it lives.
        m_scope->read(snackbarMessageProvider);
        m_scope->read(scaffoldMessengerKeyProvider)->install(&m_snackbars, &m_snackbarOwner);
        // Drops anything shown during setup, so the tests see only the messages their own actions
        // cause.
        m_snackbars.shown.clear();
        m_window = std::make_unique<QWidget>();
        // Attached before the RouterView is created, so the pages it builds find their providers
        // through the window.
        m_scope->attachTo(m_window.get());
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new RouterView(m_window.get()));
        // 800 by 600 gives the wide layout with the full, non-compact column: the width is at
        // least 600 and the height at least 550.
        m_window->resize(800, 600);
        m_window->show();
        // Waits until the live list shows every seeded patient, which proves the stream from the
        // emulator is flowing before the test begins.
        QVERIFY(eventually([this] { return listedIds().size() == localcloud::samplePatients().size(); }));
        // Errors raised while the window started up are not charged to the test that follows.
        m_escaped.clear();
    }

    void cleanup()
    {
        // The window goes first, so its widgets are destroyed while the scope they read from still
        // exists.
        m_window.reset();
        m_scope.reset();
        WindowManager::setInstance(nullptr);
        Displays::setInstance(nullptr);
    }

    // Removes the hook, since it captures this object.
    void cleanupTestCase() { setAsyncErrorHook({}); }

    // Complete from the menu: the message, "/0", the document, and the patient leaves the open
    // list for the completed one; reopen brings it back.
    void completeAndReopen()
    {
        const QString id = localcloud::samplePatients().first().id;
        m_scope->read(goRouterProvider)->go(QLatin1Char('/') + id);
        // The patient's page builds a column of its own; the check waits until that column lists
        // three open patients.
        QVERIFY(eventually([this] { return list() && listedIds().size() == 3; }));
        const Patient patient = patientOf(id);

        // The entries are built from the Patient value passed in, not from the row; the first
        // entry toggles completion.
        QList<ContextMenuEntry> entries = list()->menuEntries(patient);
        QCOMPARE(entries[0].text, QStringLiteral("Click to mark complete\n") + patient.name());
        entries[0].onTap();
        // The expected sequence after the tap is the message naming the patient, the router
        // leaving the page for "/0", and then the live list dropping the patient once the database
        // change comes back.
        QVERIFY(eventually([&] { return m_snackbars.shown.contains(QStringLiteral("Marking complete for patient: ") + patient.name()); }));
        QVERIFY(eventually([&] { return route() == QStringLiteral("/0"); }));
        QVERIFY(eventually([&] { return !listedIds().contains(id) && listedIds().size() == 2; }));
        // The stored flag is checked as well, so the change is known to have reached the database
        // and not only the view.
        QCOMPARE(document(id)->get(QStringLiteral("completed")), firestore::Value(true));

        // The Completed switch shows only completed patients, so the one just completed must be
        // the only row.
        QTest::mouseClick(rail()->completedButton(), Qt::LeftButton);
        QVERIFY(eventually([&] { return listedIds() == QStringList{id}; }));
        PatientFields fields = patient.fields();
        // patientOf always gives an open patient, so the flag is set by hand; only then does the
        // menu offer "mark incomplete".
        fields.completed = true;
        entries = list()->menuEntries(Patient(fields));
        QCOMPARE(entries[0].text, QStringLiteral("Click to mark incomplete\n") + patient.name());
        entries[0].onTap();
        // Compared with the last message, because "Marking complete" for the same patient is still
        // in the recorded list.
        QVERIFY(eventually([&] { return lastSnack() == QStringLiteral("Marking incomplete for patient: ") + patient.name(); }));
        // Once reopened, the patient leaves the completed list, which then has no rows left.
        QVERIFY(eventually([&] { return listedIds().isEmpty(); }));
        QCOMPARE(document(id)->get(QStringLiteral("completed")), firestore::Value(false));
        QVERIFY(m_escaped.isEmpty());
    }

    // Delete with a double click: the message, "/0", the cloud function deletes the patient.
    void deleteWithDoubleClick()
    {
        // The last seed is used, so this test does not touch the patient that completeAndReopen
        // toggles; init reseeds in any case.
        const QString id = localcloud::samplePatients().last().id;
        const Patient patient = patientOf(id);
        const QList<ContextMenuEntry> entries = list()->menuEntries(patient);
        // Delete is triggered only by a double tap on the second entry; its single tap is unset,
        // as menuTexts checks.
        entries[1].onDoubleTap();
        QVERIFY(eventually([&] { return m_snackbars.shown.contains(QStringLiteral("Deleting patient: ") + patient.name()); }));
        QVERIFY(eventually([&] { return !listedIds().contains(id); }));
        // The document is gone from Firestore itself, not only from the list.
        QVERIFY(!document(id)->exists());
        QVERIFY(m_escaped.isEmpty());
    }

    // The compact panel on a loaded patient's route: the patient's name, and a right click
    // starts a session on that patient.
    void compactPanelOnLoadedPatient()
    {
        const localcloud::SamplePatient &sample = localcloud::samplePatients().first();
        m_scope->read(goRouterProvider)->go(QLatin1Char('/') + sample.id);
        // At 260 wide the router shows the compact panel instead of the column, because the width
        // is below 600.
        m_window->resize(260, 50);
        // Waits for a panel that is visible and already labelled with the patient's full name.
        QVERIFY(eventually([&] {
            auto *panel = m_window->findChild<MiniApp *>();
            return panel && panel->isVisible() && panel->labelText() == patientOf(sample.id).name();
        }));
        MiniApp *panel = nullptr;
        // Several MiniApp widgets may exist under the window, so the last visible one is taken as
        // the panel on screen.
        for (MiniApp *candidate : m_window->findChildren<MiniApp *>()) {
            if (candidate->isVisible())
                panel = candidate;
        }
        // The label must have finished loading, so the right click acts on a loaded patient.
        QVERIFY(panel && !panel->labelLoading());
        QTest::mouseClick(panel->avatar(), Qt::RightButton);
        // The recorded call names the patient's id, which shows the session was started for that
        // patient.
        QVERIFY(eventually([&] { return m_pipeline->calls.contains(QStringLiteral("startSelectedPatient ") + sample.id); }));
        QVERIFY(m_escaped.isEmpty());
    }

    // Completing a patient that is gone fails: a short message, nothing for the restart hook.
    void failedChangeIsTold()
    {
        // A patient that does not exist in the database; being open by default, its first entry is
        // "mark complete", which must fail on the write.
        const QList<ContextMenuEntry> entries = list()->menuEntries(patientOf(QStringLiteral("no-such-patient")));
        entries[0].onTap();
        // The failure reaches the physician as a short message, while the check after it shows
        // that it does not reach the error hook.
        QVERIFY(eventually([&] { return m_snackbars.shown.contains(QStringLiteral("Failed to mark complete")); }));
        QVERIFY(m_escaped.isEmpty());
    }
};

QTEST_MAIN(TestNavigationCloud)
#include "test_navigation_cloud.moc"
