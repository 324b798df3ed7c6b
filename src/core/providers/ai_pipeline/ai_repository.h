#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

namespace kelvo {

// The AI pipeline as the hot keys, the panels and the task lists drive it: recording sessions
// that end as queued AI tasks, and the task actions.
class AIRepository
{
public:
    virtual ~AIRepository() = default;

    // Start key: a screenshot into the running session, or a first press.
    virtual QCoro::Task<> handlePositiveButtonPress() = 0;
    // Stop key: stop and queue the running session, or abandon everything.
    virtual QCoro::Task<> handleNegativeButtonPress() = 0;
    virtual QCoro::Task<> initialPress() = 0;
    virtual QCoro::Task<> sendScreenshot() = 0;
    virtual QCoro::Task<> startSelectedPatient(QString patientId) = 0;
    virtual QCoro::Task<> startUnassigned() = 0;
    virtual QCoro::Task<> stopProcessing() = 0;
    virtual QCoro::Task<> stopRecordingAndProcess() = 0;
    virtual QCoro::Task<> identifyPatientOnly() = 0;
    virtual QCoro::Task<> identifyOrAddFocusedPatient(QByteArray screenshot) = 0;
    // Moves a failed task back to pending; a failed move passes to the caller.
    virtual QCoro::Task<> retryTask(QString taskId) = 0;
    // Identifies the patient of a waiting task from a new screenshot; never fails.
    virtual QCoro::Task<bool> identifyUnassignedTask(QString taskId) = 0;
    virtual QCoro::Task<> onSectionSaved() = 0;
    virtual bool isRecording() const = 0;
    virtual bool isPending() const = 0;
};

} // namespace kelvo
