// The actions that screens start without waiting: each ends idle or in its error, which the
// screen shows; none reaches the asynchronous error hook (which restarts the application).
#include "ai_pipeline/fake_ai_pipeline_ports.h"
#include "coro_wait.h"
#include "storage_test_fixture.h"

#include "core/providers/action_notifier.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/callable_service_provider.h"
#include "core/providers/firestore_provider.h"
#include "core/providers/patient_actions.h"
#include "core/providers/task_actions.h"
#include "core/providers/user_stream_provider.h"
#include "core/repositories/document_ids.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <QtTest>

using namespace kelvo;

namespace {

const QString snackLine = QStringLiteral("[SnackbarMessenger] ScaffoldMessengerState is null, message: ");

// "idle", "loading" or "error: <message>".
QString shown(const ActionState &state)
{
    if (state.hasError())
        return QStringLiteral("error: ") + state.error().message;
    return state.isLoading() ? QStringLiteral("loading") : QStringLiteral("idle");
}

// The fake pipeline's scope with the storage repository over a database that is never reached
// (the actions below fail or succeed before they would write), the fake's callable service, and
// a sign-in that the test switches.
struct Actions : test::FakePipelineScope
{
    test::SwitchableSignIn signIn;
    QStringList hookErrors;

    Actions()
    {
        setAsyncErrorHook([this](const AsyncError &error) { hookErrors << error.message; });
        const firestore::Firestore nowhere(test::emulatorSettings(1, QStringLiteral("owner")));
        signIn.signIn(QStringLiteral("physician-a"));
        QList<Override> overrides = signIn.overrides();
        overrides << firestoreProvider.overrideWithValue(nowhere)
                  << callableServiceProvider.overrideWithValue(std::static_pointer_cast<FirebaseCallableService>(ports))
                  << userStreamProvider.overrideWith([](Ref &) { return Stream<UserModel>::value(UserModel::empty()); });
        open(overrides);
    }
    ~Actions()
    {
        scope.reset();
        setAsyncErrorHook({});
    }

    // The states a holder goes through while `start` runs, the first being the state before.
    template<typename N>
    QStringList statesOf(const NotifierProvider<N> &holder, const std::function<QCoro::Task<>(N &)> &start)
    {
        QStringList states;
        const Subscription watch = scope->listen(holder, [&](const ActionState &state) { states << shown(state); }, true);
        runDetached(start(scope->notifier(holder)));
        if (!QTest::qWaitFor([&] { return states.size() >= 3; }, 5000))
            states << QStringLiteral("timed out");
        return states;
    }
};

} // namespace

class TestActions : public QObject
{
    Q_OBJECT

private slots:
    // A failed deletion is printed, shown as "Failed to delete patient" and held as the error;
    // the next deletion that succeeds ends idle.
    void deletePatientReportsItsFailure()
    {
        Actions a;
        a.ports->callFailure = functions::FunctionsException(QStringLiteral("internal"), QStringLiteral("the function crashed"));
        ConsoleLogCapture log;
        const QStringList failed = a.statesOf<PatientActions>(
            patientActionsProvider, [](PatientActions &actions) { return actions.deletePatient(QStringLiteral("p1")); });
        QCOMPARE(failed, (QStringList{"idle", "loading", "error: [firebase_functions/internal] the function crashed"}));
        QVERIFY(test::anyLineStartsWith(log, QStringLiteral("error in delete patient: ")));
        QVERIFY(log.contains(snackLine + QStringLiteral("Failed to delete patient")));

        a.ports->callFailure.reset();
        const QStringList deleted = a.statesOf<PatientActions>(
            patientActionsProvider, [](PatientActions &actions) { return actions.deletePatient(QStringLiteral("p1")); });
        QCOMPARE(deleted.mid(1), (QStringList{"loading", "idle"}));
        QCOMPARE(a.ports->calls.last(), QStringLiteral("deletePatient"));
        QCOMPARE(a.hookErrors, QStringList());
    }

    // A write the repository refuses (an id that is no document, the neutral patient) ends in
    // the error state: the screen shows it, the application does not restart.
    void refusedPatientWritesEndInTheError()
    {
        Actions a;
        PatientActions &actions = a.scope->notifier(patientActionsProvider);
        test::waitFor(actions.completePatient(QStringLiteral("a/b")));
        QVERIFY(a.scope->read(patientActionsProvider).hasError());
        test::waitFor(actions.uncompletePatient(QString()));
        QVERIFY(a.scope->read(patientActionsProvider).hasError());
        firestore::Map section{{QStringLiteral("history"), QStringLiteral("cough")}};
        test::waitFor(actions.saveSection(QStringLiteral("0"), section));
        const ActionState state = a.scope->read(patientActionsProvider);
        QVERIFY(state.hasError());
        QVERIFY_THROWS_EXCEPTION(RefusedDocumentIdError, state.error().rethrow());
        QCOMPARE(a.hookErrors, QStringList());
    }

    // Cancelling and retrying report a failed write to the task actions' state; a cancel that
    // cannot be written is also printed. Success ends idle.
    void taskActionsReportFailures()
    {
        Actions a;
        a.ports->tasks = {AITask(AITaskFields{.id = QStringLiteral("t1"),
                                              .patientId = QStringLiteral("p1"),
                                              .status = TaskStatus::error,
                                              .createdAt = LocalDateTime::now()})};
        const Subscription tasksWatch = a.scope->listen(aiTasksProvider, [](const QList<AITask> &) {});
        a.ports->deliver();
        a.ports->writesFail = true;

        ConsoleLogCapture log;
        const QStringList cancelled = a.statesOf<TaskActions>(
            taskActionsProvider, [](TaskActions &actions) { return actions.cancelTask(QStringLiteral("t1")); });
        QCOMPARE(cancelled.mid(1), (QStringList{"loading", "error: the database is unreachable"}));
        QVERIFY(log.contains(QStringLiteral("[AiTasks] failed to cancel t1: the database is unreachable")));
        QVERIFY(log.contains(snackLine + QStringLiteral("Could not cancel the task.")));

        const QStringList retried = a.statesOf<TaskActions>(
            taskActionsProvider, [](TaskActions &actions) { return actions.retryTask(QStringLiteral("t1")); });
        QCOMPARE(retried.mid(1), (QStringList{"loading", "error: the database is unreachable"}));
        QVERIFY(log.contains(QStringLiteral("[AiTasks] failed to retry t1: the database is unreachable")));
        QVERIFY(log.contains(snackLine + QStringLiteral("Could not retry the task.")));

        a.ports->writesFail = false;
        const QStringList retriedAgain = a.statesOf<TaskActions>(
            taskActionsProvider, [](TaskActions &actions) { return actions.retryTask(QStringLiteral("t1")); });
        QCOMPARE(retriedAgain.mid(1), (QStringList{"loading", "idle"}));
        QVERIFY(a.ports->writes.contains(QStringLiteral("transition t1 pending")));
        QCOMPARE(a.hookErrors, QStringList());
    }

    // A physician's action states start idle for the next physician; sign-in itself keeps its
    // own state.
    void actionStatesStartIdleForTheNextPhysician()
    {
        Actions a;
        test::waitFor(a.scope->notifier(patientActionsProvider).completePatient(QStringLiteral("a/b")));
        QVERIFY(a.scope->read(patientActionsProvider).hasError());
        const Subscription watch = a.scope->listen(patientActionsProvider, [](const ActionState &) {});
        a.signIn.signIn(std::nullopt);
        QCOMPARE(shown(a.scope->read(patientActionsProvider)), QStringLiteral("idle"));
        a.signIn.signIn(QStringLiteral("physician-b"));
        QCOMPARE(shown(a.scope->read(patientActionsProvider)), QStringLiteral("idle"));
    }

    // Any action through a screen's own state: a failing preference write shows as its error.
    void screenActionHoldsTheOutcome()
    {
        Actions a;
        ScreenAction &save = a.scope->notifier(actionProvider(QStringLiteral("notePreferences")));
        const Subscription watch = a.scope->listen(actionProvider(QStringLiteral("notePreferences")), [](const ActionState &) {});
        test::waitFor(save.run([]() -> QCoro::Task<> {
            throw std::runtime_error("No signed-in user: the profile was not changed");
            co_return;
        }()));
        QCOMPARE(shown(a.scope->read(actionProvider(QStringLiteral("notePreferences")))),
                 QStringLiteral("error: No signed-in user: the profile was not changed"));
        test::waitFor(save.run([]() -> QCoro::Task<> { co_return; }()));
        QCOMPARE(shown(a.scope->read(actionProvider(QStringLiteral("notePreferences")))), QStringLiteral("idle"));
    }
};

QTEST_GUILESS_MAIN(TestActions)
#include "test_actions.moc"
