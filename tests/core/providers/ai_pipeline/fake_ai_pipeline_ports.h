/*
 * Stands in, in memory, for every port the AI pipeline uses and records each request, so tests can
 * check what the pipeline asked for and in what order. Task writes change the in-memory task list
 * and push the whole list to the watching stream, so the pipeline sees its own writes the way it
 * would from storage. Public fields let a test set answers, failures and delays. The delays sleep
 * on the global Clock, so a test moves them along with the manual clock. FakePipelineScope wires
 * one such object into a provider scope with a temporary preference store and a signed-in user,
 * and open() must run before its scope is used.
 */
#pragma once

#include "core/providers/auth_providers.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/providers/ai_pipeline/ai_pipeline_ports.h"
#include "platform/async/clock.h"
#include "platform/async/manual_clock.h"
#include "platform/firebase/functions/functions_exception.h"
#include "platform/system/qsettings_preference_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <stdexcept>

namespace kelvo::test {

// The task documents, patients, cloud functions, recorder and screen of the AI pipeline, in
// memory: one object behind every port. Status moves follow the stored status as the storage
// transactions do.
class FakeAiPipelinePorts final : public AiTaskStore,
                                  public AiPatientStore,
                                  public FirebaseCallableService,
                                  public AiRecorder,
                                  public AiScreen
{
public:
    // The newest task comes first, since createTask prepends.
    QList<AITask> tasks;
    // Every change pushes the whole task list here.
    StreamController<QList<AITask>> taskStream;
    QStringList calls;                         // "processAiTaskV2 <taskId>", "identifyPatient", ...
    QStringList writes;                        // "create <id> <status>", "transition <id> <status>", ...
    QHash<QString, QString> errorMessages;     // task id → stored error message
    // These are the raw request bodies given to callWithBody, in order.
    QList<QByteArray> bodies;
    // Gives the answer of processAiTaskV2 for a task id, which by default is success true.
    std::function<QVariantMap(const QString &taskId)> processAnswer = [](const QString &) {
        return QVariantMap{{QStringLiteral("success"), true}};
    };
    std::chrono::milliseconds callDuration{0};         // of processAiTaskV2
    std::chrono::milliseconds functionCallDuration{0}; // of the other functions
    std::chrono::milliseconds stopDuration{0};         // how long the recorder takes to stop
    std::chrono::milliseconds createDuration{0};       // how long a task write takes
    std::chrono::milliseconds discardDuration{0};      // how long dropping a placeholder takes
    std::chrono::milliseconds screenshotDuration{0};   // how long a capture takes
    // call() returns a copy of this for any function name.
    QVariantMap identifyAnswer;
    std::optional<QByteArray> screenshot = QByteArray("png");
    QList<std::optional<QByteArray>> nextScreenshots; // taken first, one per capture, before `screenshot`
    int screenshotsTaken = 0;
    // stop() returns this whether or not recording was on.
    std::optional<QString> recordingPath;
    bool recorderFails = false;
    int recorderFailures = 0; // so many next starts fail
    int recorderStarts = 0;   // attempts
    int microphoneReads = 0;
    bool recording = false;
    // Counts the placeholder patients created, which is also the number in the last id handed out.
    int placeholders = 0;
    bool placeholderFails = false;
    QStringList discarded;
    QStringList regions;                                 // "<function> <region it runs in>", in call order
    bool writesFail = false;                             // task transitions and discards throw
    bool createFails = false;                            // task creations throw
    std::optional<functions::FunctionsException> callFailure; // call() throws it

    // Pushes the current list to whoever watches the task stream.
    void deliver() { taskStream.add(tasks); }

    // Makes the writes that call it throw when writesFail is set, as if storage could not be
    // reached.
    void failIfAsked() const
    {
        if (writesFail)
            throw std::runtime_error("the database is unreachable");
    }

    // Rewrites every task with this id using the new status and message, so a missing message
    // clears the one on the task. It delivers once, even when no task matches.
    void setStatus(const QString &taskId, TaskStatus status, std::optional<QString> message = std::nullopt)
    {
        for (AITask &task : tasks) {
            if (task.id() != taskId)
                continue;
            AITaskFields fields = task.fields();
            fields.status = status;
            fields.errorMessage = message;
            task = AITask(fields);
        }
        deliver();
    }

    // The argument is ignored, so every watcher gets all tasks.
    Stream<QList<AITask>> watchTasks(const QString &) override { return taskStream.stream(); }

    // The delay comes before the failure check, so a failing create throws only after
    // createDuration has passed on the clock. The write is logged only when the create succeeds.
    QCoro::Task<> createTask(QString taskId, QString patientId, QString patientName, TaskStatus status, QString deviceId,
                             std::optional<QString> errorMessage) override
    {
        if (createDuration.count() > 0)
            co_await Clock::instance().sleep(createDuration);
        if (createFails)
            throw std::runtime_error("the database is unreachable");
        writes << QStringLiteral("create %1 %2").arg(taskId, taskStatusName(status));
        tasks.prepend(AITask(AITaskFields{.id = taskId,
                                          .patientId = patientId,
                                          .patientName = patientName,
                                          .status = status,
                                          .createdAt = LocalDateTime::now(),
                                          .errorMessage = errorMessage,
                                          .deviceId = deviceId}));
        if (errorMessage)
            errorMessages.insert(taskId, *errorMessage);
        deliver();
        co_return;
    }

    // Acts like a guarded transaction. It moves the first task with this id whose current status
    // is in allowed and returns true. When none matches it returns false and logs nothing. With
    // writesFail set it throws before looking.
    QCoro::Task<bool> transitionTask(QString, QString taskId, QList<TaskStatus> allowed, TaskStatus newStatus,
                                     std::optional<QString> errorMessage) override
    {
        failIfAsked();
        for (const AITask &task : std::as_const(tasks)) {
            if (task.id() == taskId && allowed.contains(task.status())) {
                writes << QStringLiteral("transition %1 %2").arg(taskId, taskStatusName(newStatus));
                // The hash keeps the last message given. A later transition without a message
                // leaves the hash entry in place, while setStatus clears the message on the task
                // itself.
                if (errorMessage)
                    errorMessages.insert(taskId, *errorMessage);
                setStatus(taskId, newStatus, errorMessage);
                co_return true;
            }
        }
        co_return false;
    }

    // Only logs the request and leaves the task's status unchanged.
    QCoro::Task<> discontinueTask(QString, QString taskId) override
    {
        failIfAsked();
        writes << QStringLiteral("discontinue %1").arg(taskId);
        co_return;
    }
    QCoro::Task<> touchPatient(QString) override { co_return; }
    QCoro::Task<Patient> getPatientData(QString) override { co_return Patient::empty(); }
    // Ids count up from placeholder-1, and a failing call does not use up a number.
    QCoro::Task<QString> createUnidentifiedPatient() override
    {
        if (placeholderFails)
            throw std::runtime_error("the database is unreachable");
        co_return QStringLiteral("placeholder-%1").arg(++placeholders);
    }
    // Without a region the storage repository calls in the default region.
    QCoro::Task<> discardUnidentifiedPatient(QString patientId, std::optional<QString> region) override
    {
        // The region is logged before the delay and the failure check, so it appears even when the
        // discard then throws. Only a discard that succeeds is added to discarded.
        regions << QStringLiteral("resolveUnassignedTask ") + region.value_or(FirebaseCallableService::defaultRegion);
        if (discardDuration.count() > 0)
            co_await Clock::instance().sleep(discardDuration);
        failIfAsked();
        discarded << patientId;
    }

    // The region is logged before callFailure is thrown, while calls lists only the calls that got
    // through.
    QCoro::Task<QVariantMap> call(QString name, QVariantMap, QString region) override
    {
        regions << name + QLatin1Char(' ') + region;
        if (callFailure)
            throw *callFailure;
        calls << name;
        if (functionCallDuration.count() > 0)
            co_await Clock::instance().sleep(functionCallDuration);
        co_return QVariantMap(identifyAnswer);
    }

    QCoro::Task<QVariantMap> callWithBody(QString name, QByteArray body, QString region) override
    {
        regions << name + QLatin1Char(' ') + region;
        // The task id is read from data.taskId in the JSON body, and a body without it gives an
        // empty id.
        const QString taskId = QJsonDocument::fromJson(body).object().value("data").toObject().value("taskId").toString();
        calls << name + QLatin1Char(' ') + taskId;
        bodies << body;
        if (callDuration.count() > 0)
            co_await Clock::instance().sleep(callDuration);
        co_return processAnswer(taskId);
    }

    QCoro::Task<QList<InputDevice>> getMicrophones() override
    {
        ++microphoneReads;
        co_return QList<InputDevice>{};
    }
    // recorderFailures is spent first, one per attempt, before the lasting recorderFails flag is
    // checked. recorderStarts counts every attempt, whether it failed or not.
    QCoro::Task<> start(std::optional<InputDevice>) override
    {
        ++recorderStarts;
        if (recorderFailures > 0) {
            --recorderFailures;
            throw std::runtime_error("no input");
        }
        if (recorderFails)
            throw std::runtime_error("no input");
        recording = true;
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        // The delay applies only while recording, so stopping an idle recorder returns at once.
        if (stopDuration.count() > 0 && recording)
            co_await Clock::instance().sleep(stopDuration);
        recording = false;
        co_return std::optional<QString>(recordingPath);
    }
    bool isRecording() override { return recording; }
    // Queued nextScreenshots win over the standing screenshot. The count rises before any delay,
    // so it includes captures that are still waiting.
    QCoro::Task<std::optional<QByteArray>> takeScreenshot() override
    {
        ++screenshotsTaken;
        std::optional<QByteArray> taken = screenshot;
        if (!nextScreenshots.isEmpty())
            taken = nextScreenshots.takeFirst();
        if (screenshotDuration.count() > 0)
            co_await Clock::instance().sleep(screenshotDuration);
        co_return std::optional<QByteArray>(taken);
    }
};

// A root scope over fake pipeline ports, with a preference store in a temporary folder, a
// manual clock and "physician-a" signed in. open() makes the scope, with more overrides.
struct FakePipelineScope
{
    ManualClock clock;
    // Installs the manual clock as the global Clock for the fixture's whole life. It is declared
    // after clock, which it refers to.
    ScopedClock installed{clock};
    QTemporaryDir dir;
    // The settings file lives in the temporary folder, which is why dir is declared before store.
    std::shared_ptr<QSettingsPreferenceStore> store = std::make_shared<QSettingsPreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
    std::shared_ptr<FakeAiPipelinePorts> ports = std::make_shared<FakeAiPipelinePorts>();
    // This stays empty until open() is called.
    std::unique_ptr<Scope> scope;

    // Builds the scope from the preference store, the fake ports and a signed-in user, then
    // appends the caller's overrides after them. Calling it again replaces the scope.
    void open(QList<Override> more = {})
    {
        auth::User user;
        user.uid = QStringLiteral("physician-a");
        QList<Override> overrides{
            sharedPreferencesProvider.overrideWithValue(store),
            aiPipelinePortsProvider.overrideWithValue(AiPipelinePorts{ports, ports, ports, ports, ports}),
            authStateProvider.overrideWith(
                [user](Ref &) { return Stream<std::optional<auth::User>>::value(std::optional<auth::User>(user)); }),
        };
        overrides.append(more);
        scope = std::make_unique<Scope>(overrides);
    }

    // Ends the scope first, while the ports, store, folder and clock it was built over still
    // exist.
    ~FakePipelineScope() { scope.reset(); }
};

} // namespace kelvo::test
