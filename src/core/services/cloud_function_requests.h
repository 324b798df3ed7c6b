#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace kelvo {

// The requests of the four cloud functions and the readers of the answers the callers use.
namespace cloud_functions {

inline const QString processAiTaskV2 = QStringLiteral("processAiTaskV2");
inline const QString identifyPatient = QStringLiteral("identifyPatient");
inline const QString resolveUnassignedTask = QStringLiteral("resolveUnassignedTask");
inline const QString deletePatient = QStringLiteral("deletePatient");

// The fields of the patient and of the physician's preferences that a task carries; a field
// missing from the given map is sent as null, any other field is left out.
const QStringList &taskPatientFields();
const QStringList &taskUserFields();

struct ProcessTaskRequest
{
    QString taskId;
    QString patientId;
    QByteArray audio;                                // the recording file's bytes
    std::optional<QList<QByteArray>> screenshots;    // none: the task carries no screenshot list
    QDateTime createdAt;
    QString location;                                // the practice location's region text, unmapped
    QVariantMap patient;
    QVariantMap user;
};

// "yyyy-MM-dd kk:mm:ss" in local time, the hour written 01 to 24 (00:15 is 24:15 of that date).
QString taskTimestamp(const QDateTime &createdAt);

QVariantMap processTaskData(const ProcessTaskRequest &request);
// The whole request body ({"data": …}) of the same request, with the recording read from
// `audio` (to its end) and encoded piece by piece straight into the body; `request.audio` is
// not used. The largest allocation is the body itself (about 4/3 of the recording). Throws
// std::runtime_error when the recording cannot be read.
QByteArray processTaskRequestBody(const ProcessTaskRequest &request, QIODevice &audio);
QVariantMap identifyData(const QByteArray &screenshot, const QString &location);
QVariantMap identifyUnassignedTaskData(const QByteArray &screenshot, const QString &location, const QString &taskId,
                                       const QString &unidentifiedPatientId);
QVariantMap cancelUnassignedTaskData(const QString &unidentifiedPatientId);
QVariantMap assignUnassignedTaskData(const QString &unidentifiedPatientId, const QString &taskId,
                                     const QString &targetPatientId);
QVariantMap deletePatientData(const QString &patientId);

// The identify form's answer. Throws functions::FunctionsException ("invalid-response") when
// `identified` or `patientId` has another type.
struct IdentifyAnswer
{
    bool identified = false;
    std::optional<QString> patientId;

    // Identified only with both a true flag and a patient id.
    bool hasPatient() const { return identified && patientId.has_value(); }
};
IdentifyAnswer readIdentifyAnswer(const QVariantMap &answer);

// The unassigned-task form's answer: only the boolean true counts.
bool readUnassignedTaskIdentified(const QVariantMap &answer);

} // namespace cloud_functions

} // namespace kelvo
