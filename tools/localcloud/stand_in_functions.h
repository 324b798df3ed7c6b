#pragma once

#include "mrn_reader.h"
#include "recording_listener.h"

#include "platform/firebase/firestore/firestore.h"

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace kelvo::localcloud {

// A failure a callable function answers with: its status ("NOT_FOUND", ...) and message.
class FunctionError : public std::runtime_error
{
public:
    FunctionError(QString status, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_status(std::move(status))
    {
    }
    const QString &status() const { return m_status; }

private:
    QString m_status;
};

// The deterministic stand-ins of the four cloud functions. They write as administrator to the
// database, so each checks itself that the caller may touch what it names: the patients
// attached to the caller and the tasks the caller recorded. Requests are expected in their
// checked shape; every parameter is taken by value (the calls outlive the HTTP handler).
class StandInFunctions
{
public:
    explicit StandInFunctions(firestore::Firestore database, ScreenReader reader = ScreenReader(),
                              RecordingListener listener = RecordingListener());

    // Dispatches by function name.
    QCoro::Task<QJsonObject> run(QString name, QString callerUid, QJsonObject data);

    // Marks the task `processing`, writes a transcript (the recording's size, then its length,
    // levels and words as the listener heard them) and note sections derived from the
    // request into the task and the patient, then marks it `completed`. A task that is no
    // longer pending or processing is left alone and answered with `success` false and its status.
    QCoro::Task<QJsonObject> processAiTaskV2(QString callerUid, QJsonObject data);
    // Reads the medical record number off the screenshot and finds the caller's patient with
    // it. With `taskId` and `unidentifiedPatientId` the waiting task moves to that patient.
    QCoro::Task<QJsonObject> identifyPatient(QString callerUid, QJsonObject data);
    // "cancel": drops the placeholder patient and its waiting tasks. "assign": moves the
    // waiting task to the target patient and drops the placeholder once it holds no task.
    QCoro::Task<QJsonObject> resolveUnassignedTask(QString callerUid, QJsonObject data);
    // Deletes the patient with its tasks; a patient also attached to other physicians is only
    // detached from the caller.
    QCoro::Task<QJsonObject> deletePatient(QString callerUid, QJsonObject data);

private:
    QCoro::Task<firestore::DocumentSnapshot> attachedPatient(QString callerUid, QString patientId);
    QCoro::Task<> moveWaitingTask(QString callerUid, QString placeholderId, QString taskId, QString targetId);
    QCoro::Task<> deleteTasks(firestore::DocumentReference patient);

    firestore::Firestore m_database;
    ScreenReader m_reader;
    RecordingListener m_listener;
};

} // namespace kelvo::localcloud
