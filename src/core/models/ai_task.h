#pragma once

#include "core/models/field_update.h"
#include "core/models/local_date_time.h"
#include "core/models/task_status.h"
#include "platform/firebase/firestore/document_snapshot.h"
#include "platform/firebase/firestore/value.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

namespace kelvo {

// The fields of an AI task, in order. The screenshots, the audio path and the image paths
// are held in memory only, never stored.
// Every member has a default, so that a designated initializer may name only some.
struct AITaskFields
{
    QString id{}; // the document id: the recording session's id
    std::optional<QString> patientId{};
    QString patientName{};
    TaskStatus status = TaskStatus::pending;
    LocalDateTime createdAt{};
    std::optional<LocalDateTime> completedAt{};
    std::optional<QString> errorMessage{};
    std::optional<QString> deviceId{};
    std::optional<QString> transcript{};
    std::optional<firestore::Map> noteUpdates{};
    std::optional<QList<QByteArray>> screenshots{};
    std::optional<QString> audioPath{};
    std::optional<QStringList> imagePaths{}; // always absent

    friend bool operator==(const AITaskFields &, const AITaskFields &) = default;
};

// What AITask::copyWith changes. For patientId and patientName a value not given keeps the
// current one; screenshots and audioPath may also be cleared with `absent`.
// Every member has a default: name only what changes, e.g. `task.copyWith({.audioPath = absent})`.
struct AITaskChanges
{
    std::optional<QString> patientId{};
    std::optional<QString> patientName{};
    FieldUpdate<QList<QByteArray>> screenshots{};
    FieldUpdate<QString> audioPath{};
};

// One recording-to-note job: a document of the sub-collection "tasks" under its patient.
// An immutable value; lists and maps are handed out read-only and shared by copies.
class AITask
{
public:
    // The longest error message stored on a task, in UTF-16 code units (longer ones are cut on
    // a character boundary).
    static constexpr qsizetype maxErrorMessageLength = 500;

    explicit AITask(AITaskFields fields);

    // A task document as a record: its id, the holding patient's id when the document names
    // none, an empty patient name when it has none, the status by taskStatusFromValue, the
    // current local time while the server's createdAt is pending; noteUpdates only when it is a
    // map. The in-memory fields stay absent. Throws RecordFormatError when a field holds a value
    // of the wrong kind.
    static AITask fromDocument(const firestore::DocumentSnapshot &document);

    const QString &id() const { return m_fields.id; }
    const std::optional<QString> &patientId() const { return m_fields.patientId; }
    const QString &patientName() const { return m_fields.patientName; }
    TaskStatus status() const { return m_fields.status; }
    const LocalDateTime &createdAt() const { return m_fields.createdAt; }
    const std::optional<LocalDateTime> &completedAt() const { return m_fields.completedAt; }
    const std::optional<QString> &errorMessage() const { return m_fields.errorMessage; }
    const std::optional<QString> &deviceId() const { return m_fields.deviceId; }
    const std::optional<QString> &transcript() const { return m_fields.transcript; }
    const std::optional<firestore::Map> &noteUpdates() const { return m_fields.noteUpdates; }
    const std::optional<QList<QByteArray>> &screenshots() const { return m_fields.screenshots; }
    const std::optional<QString> &audioPath() const { return m_fields.audioPath; }
    const std::optional<QStringList> &imagePaths() const { return m_fields.imagePaths; }
    const AITaskFields &fields() const { return m_fields; }

    AITask copyWith(const AITaskChanges &changes) const;

    // Eleven keys: "id", "patientId", "patientName", "status" (its stored text), "createdAt"
    // and "completedAt" (ISO 8601 local time, or null), "errorMessage", "deviceId",
    // "transcript", "audioPath", "imagePaths". Neither the note updates nor the screenshots.
    firestore::Map toJson() const;

    // "AITask(id: ..., patientId: ..., ...)"; screenshots appear by their sizes.
    // It holds patient data: for tests and debugging, never for the console.
    QString toString() const;

    friend bool operator==(const AITask &a, const AITask &b) { return a.m_fields == b.m_fields; }

private:
    AITaskFields m_fields;
};

size_t qHash(const AITask &task, size_t seed = 0) noexcept;

} // namespace kelvo
