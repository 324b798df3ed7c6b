// The unassigned-task resolver on the Firestore emulator and the local cloud: a recording made
// on a screen that names no known patient waits under a placeholder patient, and the physician
// resolves it on the screen by typed demographics, by assigning it to a seeded patient, or by
// discarding it. The pipeline runs on its real ports (only the recorder and the screen are
// stand-ins) and processes what the resolver releases.
#include "cloud_session_fixture.h"
#include "emr_screenshot.h"
#include "fake_audio_recorder.h"
#include "fake_connectivity_monitor.h"
#include "fake_window_manager.h"
#include "seed.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/ai_session_state.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/connectivity_provider.h"
#include "core/providers/firestore_provider.h"
#include "core/providers/recording_service_providers.h"
#include "core/providers/screenshot_handler_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "desktop/features/tasks/confirm_dialog.h"
#include "desktop/features/tasks/unassigned_task_screen.h"
#include "desktop/router/go_router.h"
#include "platform/system/qsettings_preference_store.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace kelvo;

// CloudSessionFixture provides startCloudSession, cloud(), run() for awaiting tasks, and
// eventually() for polling. init builds a fresh scope per test and cleanup tears it down, while
// m_dir persists across tests.
class TestResolverCloud : public QObject, public test::CloudSessionFixture
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<QSettingsPreferenceStore> m_store;
    std::shared_ptr<test::FakeAudioRecorder::Script> m_recorder;
    std::shared_ptr<test::FakeConnectivityMonitor> m_monitor;
    std::shared_ptr<test::FakeWindowManager> m_window;
    // This is what the overridden screenshot handler returns. It is empty until
    // waitingTaskOnTheResolver sets it before recording.
    std::optional<QByteArray> m_screen;
    std::unique_ptr<Scope> m_scope;
    // A listener with an empty callback, held from init until cleanup so goRouterProvider stays
    // watched while location() reads it.
    Subscription m_routerWatch;
    // Owns the resolver screen. It is reset first in cleanup, before the scope it is attached to.
    std::unique_ptr<QWidget> m_page;
    UnassignedTaskScreen *m_resolver = nullptr;

    // Scans the current value of aiTasksProvider linearly. std::nullopt means the task is not
    // listed, which is how cancelledDiscardsThePlaceholder detects removal.
    std::optional<AITask> listed(const QString &taskId)
    {
        for (const AITask &task : m_scope->read(aiTasksProvider))
            if (task.id() == taskId)
                return task;
        return std::nullopt;
    }

    firestore::DocumentSnapshot patientDocument(const QString &patientId)
    {
        // run() blocks until the Firestore get finishes, so callers receive a settled snapshot.
        return run(m_scope->read(firestoreProvider).collection(QStringLiteral("patients")).doc(patientId).get());
    }

    QString location() { return m_scope->read(goRouterProvider)->state().uri; }

    // Returns the first visible ConfirmDialog among top-level widgets, or nullptr, so tests can
    // poll for it with eventually().
    static ConfirmDialog *question()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<ConfirmDialog *>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Records a session on a screen that shows nobody known; the waiting task and its
    // placeholder patient. Then opens the resolver for it.
    std::pair<QString, QString> waitingTaskOnTheResolver()
    {
        // The screen names a patient and number that the seeded data does not know, so the
        // recording is not matched to anyone.
        m_screen = test::emrScreenshot(QStringLiteral("DOE, ALEX"), QStringLiteral("99999999"));
        auto &ai = *m_scope->read(aiRepositoryProvider);
        run(ai.handlePositiveButtonPress());
        // The session id is taken between the two presses, and the cast is needed because
        // currentSessionId lives on the concrete repository.
        const QString sessionId = static_cast<CloudFunctionsAIRepository &>(ai).currentSessionId().value_or(QString());
        run(ai.handleNegativeButtonPress());
        // On timeout, an empty pair comes back. Every test checks taskId.isEmpty() before going
        // on.
        if (!eventually([&] { return listed(sessionId) && listed(sessionId)->status() == TaskStatus::awaitingPatient; }))
            return {};
        // The placeholder is the patient id the waiting task already carries. Tests later expect
        // it to be renamed, replaced or deleted.
        const QString placeholder = listed(sessionId)->patientId().value_or(QString());

        // The route is set before the screen exists, so location() starts from the resolver path
        // and each test checks where it goes next.
        m_scope->read(goRouterProvider)->go(QStringLiteral("/resolveTask/") + sessionId + QStringLiteral("?fromMini=false"));
        m_page = std::make_unique<QWidget>();
        // The scope is attached to the page before the resolver is constructed under it, so the
        // screen reads this test's providers.
        m_scope->attachTo(m_page.get());
        auto *layout = new QVBoxLayout(m_page.get());
        m_resolver = new UnassignedTaskScreen(sessionId, false, m_page.get());
        layout->addWidget(m_resolver);
        m_page->resize(800, 600);
        m_page->show();
        // Waits until the resolver shows the task as still awaiting, before any input is typed.
        if (!eventually([&] { return !m_resolver->showsNoLongerAwaiting(); }))
            return {};
        return {sessionId, placeholder};
    }

private Q_SLOTS:
    void initTestCase() { startCloudSession(); }

    void init()
    {
        QString output;
        // Each test starts from freshly seeded cloud data. On failure, the reseed output becomes
        // the message.
        QVERIFY2(cloud().reseed(&output), qPrintable(output));
        m_store = std::make_shared<QSettingsPreferenceStore>(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_recorder = std::make_shared<test::FakeAudioRecorder::Script>();
        // Gives the recorder a 4000-byte non-empty file, so the pipeline has a recording to
        // upload.
        m_recorder->fileContent = QByteArray(4000, '\x21');
        m_monitor = std::make_shared<test::FakeConnectivityMonitor>();
        m_monitor->goOnline();
        m_window = std::make_shared<test::FakeWindowManager>();
        // WindowManager is a global instance, so cleanup sets it back to nullptr.
        WindowManager::setInstance(m_window);
        m_scope = std::make_unique<Scope>(QList<Override>{
            sharedPreferencesProvider.overrideWithValue(std::static_pointer_cast<PreferenceStore>(m_store)),
            connectivityMonitorProvider.overrideWithValue(std::shared_ptr<ConnectivityMonitor>(m_monitor)),
            audioRecorderFactoryProvider.overrideWithValue([this]() -> std::unique_ptr<AudioRecorder> {
                return std::make_unique<test::FakeAudioRecorder>(m_recorder);
            }),
            screenshotHandlerProvider.overrideWithValue([this]() -> QCoro::Task<std::optional<QByteArray>> {
                // Copies m_screen at call time, so the screen set just before recording is the one
                // captured.
                co_return std::optional<QByteArray>(m_screen);
            }),
        });
        m_routerWatch = m_scope->listen(goRouterProvider, [](const std::shared_ptr<GoRouter> &) {});
    }

    void cleanup()
    {
        // Teardown goes in this order: the page first (it is attached to the scope), then the
        // watch, then the scope. processEvents then flushes pending deletions before the next
        // test.
        m_page.reset();
        m_routerWatch.cancel();
        m_scope.reset();
        m_store.reset();
        WindowManager::setInstance(nullptr);
        QCoreApplication::processEvents();
    }

    // Typed names turn the placeholder into the patient; the task is released, processed, and
    // the view goes to the named patient.
    void typedDemographicsNameThePlaceholder()
    {
        const auto [taskId, placeholder] = waitingTaskOnTheResolver();
        QVERIFY(!taskId.isEmpty());
        // The surrounding spaces are typed deliberately. The stored lastName is compared trimmed
        // further down.
        QTest::keyClicks(m_resolver->lastNameField(), " Moreau ");
        QTest::keyClicks(m_resolver->firstNameField(), "Lea");
        QTest::keyClicks(m_resolver->mrnField(), "70012345");
        // Return in the MRN field submits the typed demographics.
        QTest::keyClick(m_resolver->mrnField(), Qt::Key_Return);
        // The view goes to the placeholder's own id, because the placeholder becomes the named
        // patient rather than being replaced.
        QVERIFY(eventually([&] { return location() == QStringLiteral("/") + placeholder; }));
        QVERIFY(eventually([&] { return listed(taskId) && listed(taskId)->status() == TaskStatus::completed; }));
        QCOMPARE(listed(taskId)->patientId(), std::optional<QString>(placeholder));
        const firestore::DocumentSnapshot named = patientDocument(placeholder);
        QCOMPARE(named.get(QStringLiteral("lastName")).toString(), QStringLiteral("Moreau"));
        QCOMPARE(named.get(QStringLiteral("firstName")).toString(), QStringLiteral("Lea"));
        QCOMPARE(named.get(QStringLiteral("mrn")).toString(), QStringLiteral("70012345"));
        QVERIFY(m_resolver->showsNoLongerAwaiting());
    }

    // The recording goes to a seeded patient through the cloud function, the placeholder
    // goes, and the view goes to that patient.
    void assignedToAnExistingPatient()
    {
        const auto [taskId, placeholder] = waitingTaskOnTheResolver();
        QVERIFY(!taskId.isEmpty());
        // Index 1 of the sample patients is the only seeded patient matching the search "CHE", as
        // the next two checks require.
        const localcloud::SamplePatient &target = localcloud::samplePatients()[1];
        // Tab 1 is the search for an existing patient; tab 0 holds the typed demographics.
        m_resolver->tabs()->setCurrentIndex(1);
        QTest::keyClicks(m_resolver->searchField(), "CHE");
        QVERIFY(eventually([&] { return m_resolver->patientChoices().size() == 1; }));
        QCOMPARE(m_resolver->patientChoices().first()->patient().id(), target.id);
        QTest::mouseClick(m_resolver->patientChoices().first(), Qt::LeftButton);
        // Choosing a patient asks for confirmation first, and nothing moves until yes is clicked.
        QVERIFY(eventually([&] { return question() != nullptr; }));
        question()->yesButton()->click();
        QVERIFY(eventually([&] { return location() == QStringLiteral("/") + target.id; }));
        QVERIFY(eventually([&] { return listed(taskId) && listed(taskId)->patientId() == std::optional<QString>(target.id); }));
        // Once the task moves to the seeded patient, the placeholder document is deleted.
        QVERIFY(!patientDocument(placeholder).exists());
    }

    // Discarding drops the task with its placeholder, and the view goes to /0.
    void cancelledDiscardsThePlaceholder()
    {
        const auto [taskId, placeholder] = waitingTaskOnTheResolver();
        QVERIFY(!taskId.isEmpty());
        QTest::mouseClick(m_resolver->cancelTaskButton(), Qt::LeftButton);
        QVERIFY(eventually([&] { return question() != nullptr; }));
        question()->yesButton()->click();
        // After a discard, the route goes to "/0" and the task disappears from the list.
        QVERIFY(eventually([&] { return location() == QStringLiteral("/0"); }));
        QVERIFY(eventually([&] { return !listed(taskId); }));
        QVERIFY(!patientDocument(placeholder).exists());
    }
};

QTEST_MAIN(TestResolverCloud)
#include "test_resolver_cloud.moc"
