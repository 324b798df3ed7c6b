#pragma once

// What the window observers read, under the test's control: the recent tasks, nobody signed in
// to the task stream, and an authentication repository that records its sign-outs.

#include "core/models/ai_task.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/auth_providers.h"
#include "core/providers/ai_pipeline/ai_pipeline_ports.h"
#include "platform/async/clock.h"
#include "platform/log/console_log.h"
#include "platform/state/state.h"

#include <chrono>
#include <stdexcept>

namespace kelvo::test {

class RecordingSignOut final : public AuthRepository
{
public:
    int signOuts = 0;
    // How long a sign-out takes (on the Clock), whether it fails, and whether it prints
    // "signOut called" (a child process tells its parent so).
    std::chrono::milliseconds duration{0};
    bool fails = false;
    bool announce = false;

    auth::AuthStateSubscription listenAuthStateChanges(auth::FirebaseAuth::AuthStateListener listener) override
    {
        listener(std::nullopt);
        return {};
    }
    std::optional<auth::User> currentUser() const override { return std::nullopt; }
    QCoro::Task<std::optional<auth::UserCredential>> signInWithGoogle() override { co_return std::nullopt; }
    QCoro::Task<std::optional<auth::UserCredential>> signInWithApple() override { co_return std::nullopt; }
    QCoro::Task<std::optional<auth::UserCredential>> signInViaWebPortal(WebPortalSignIn) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<> signOut() override
    {
        ++signOuts;
        if (announce)
            consoleLog(QStringLiteral("signOut called"));
        if (duration.count() > 0) {
            QCoro::Task<> waited = Clock::instance().sleep(duration);
            co_await std::move(waited);
        }
        if (fails)
            throw std::runtime_error("the identity service refused the sign-out");
    }
    void cancelSignIn() override {}
};

// The AI pipeline's task store with no tasks, for tests that sign a physician in but never
// record: the task stream is empty and anything else is refused.
class NoTaskStore final : public AiTaskStore
{
public:
    Stream<QList<AITask>> watchTasks(const QString &) override { return Stream<QList<AITask>>::value({}); }
    QCoro::Task<> createTask(QString, QString, QString, TaskStatus, QString, std::optional<QString>) override
    {
        unused();
        co_return;
    }
    QCoro::Task<bool> transitionTask(QString, QString, QList<TaskStatus>, TaskStatus, std::optional<QString>) override
    {
        unused();
        co_return false;
    }
    QCoro::Task<> discontinueTask(QString, QString) override
    {
        unused();
        co_return;
    }

private:
    [[noreturn]] static void unused() { throw std::logic_error("the test records nothing"); }
};

// The AI pipeline's ports of a test that records nothing: only the empty task store.
inline AiPipelinePorts noTaskPipelinePorts()
{
    AiPipelinePorts ports;
    ports.tasks = std::make_shared<NoTaskStore>();
    return ports;
}

inline QList<AITask> recentTasks(int count)
{
    QList<AITask> tasks;
    for (int i = 0; i < count; ++i) {
        AITaskFields fields;
        fields.id = QStringLiteral("task-%1").arg(i);
        fields.patientId = QStringLiteral("p%1").arg(i);
        tasks << AITask(fields);
    }
    return tasks;
}

// Three tasks of a shift, named, in three states, for pictures.
inline QList<AITask> namedRecentTasks()
{
    const QList<std::pair<QString, TaskStatus>> rows{{QStringLiteral("Okafor, Grace"), TaskStatus::processing},
                                                     {QStringLiteral("Lindqvist, Erik"), TaskStatus::completed},
                                                     {QStringLiteral("Unidentified patient"), TaskStatus::awaitingPatient}};
    QList<AITask> tasks;
    for (int i = 0; i < rows.size(); ++i) {
        AITaskFields fields;
        fields.id = QStringLiteral("t%1").arg(i);
        fields.patientName = rows[i].first;
        fields.status = rows[i].second;
        tasks << AITask(fields);
    }
    return tasks;
}

// The recent tasks, among the listed ones as the task list expects them.
inline void setRecentTasks(Scope &scope, const QList<AITask> &tasks)
{
    scope.notifier(aiTasksProvider).setState(tasks);
    scope.notifier(recentTasksProvider).setState(tasks);
}

inline void setRecentTasks(Scope &scope, int count)
{
    setRecentTasks(scope, recentTasks(count));
}

} // namespace kelvo::test
