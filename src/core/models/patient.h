#pragma once

#include "core/models/local_date_time.h"
#include "platform/firebase/firestore/document_snapshot.h"
#include "platform/firebase/firestore/value.h"

#include <QStringList>

#include <optional>

namespace kelvo {

// The fields of a patient, in stored order. Every stored field may be absent.
// Every member has a default, so that a designated initializer may name only some.
struct PatientFields
{
    QString id{}; // the document id; not stored
    std::optional<QString> mrn{};
    std::optional<QString> firstName{};
    std::optional<QString> lastName{};
    std::optional<QString> birthdate{};
    std::optional<QString> phone{};
    std::optional<QString> pcp{};
    std::optional<QString> history{};
    std::optional<QStringList> ros{};
    std::optional<QStringList> physicalExam{};
    std::optional<QString> procedures{};
    std::optional<QString> reassessments{};
    std::optional<QString> assessmentAndPlan{};
    std::optional<QStringList> transcripts{};
    bool completed = false;
    bool isUnidentified = false;
    std::optional<LocalDateTime> createdAt{};
    std::optional<LocalDateTime> updatedAt{};

    friend bool operator==(const PatientFields &, const PatientFields &) = default;
};

// A patient record: one document of the collection "patients". An immutable value; lists are
// handed out read-only and shared by copies.
class Patient
{
public:
    explicit Patient(PatientFields fields);

    // A missing document gives notFound(); a document with values of the wrong type is
    // repaired (each repair reported on the console) and read again; a document that still
    // cannot be read gives unreadable(id). Never throws.
    static Patient fromDocument(const firestore::DocumentSnapshot &document);

    // Reads a bare map; `id` is "uninstantiatedId". Throws RecordFormatError on the first
    // value of a wrong type (absent and null keys pass; other keys are ignored).
    static Patient fromJson(const firestore::Map &json);

    static Patient empty();                       // "empty", shown for the patient id "0"
    static Patient notFound();                    // a document that does not exist
    static Patient unreadable(const QString &id); // a document that cannot be read

    const QString &id() const { return m_fields.id; }
    const std::optional<QString> &mrn() const { return m_fields.mrn; }
    const std::optional<QString> &firstName() const { return m_fields.firstName; }
    const std::optional<QString> &lastName() const { return m_fields.lastName; }
    const std::optional<QString> &birthdate() const { return m_fields.birthdate; }
    const std::optional<QString> &phone() const { return m_fields.phone; }
    const std::optional<QString> &pcp() const { return m_fields.pcp; }
    const std::optional<QString> &history() const { return m_fields.history; }
    const std::optional<QStringList> &ros() const { return m_fields.ros; }
    const std::optional<QStringList> &physicalExam() const { return m_fields.physicalExam; }
    const std::optional<QString> &procedures() const { return m_fields.procedures; }
    const std::optional<QString> &reassessments() const { return m_fields.reassessments; }
    const std::optional<QString> &assessmentAndPlan() const { return m_fields.assessmentAndPlan; }
    const std::optional<QStringList> &transcripts() const { return m_fields.transcripts; }
    bool completed() const { return m_fields.completed; }
    bool isUnidentified() const { return m_fields.isUnidentified; }
    const std::optional<LocalDateTime> &createdAt() const { return m_fields.createdAt; }
    const std::optional<LocalDateTime> &updatedAt() const { return m_fields.updatedAt; }
    const PatientFields &fields() const { return m_fields; }

    // "Unidentified patient" for a placeholder; otherwise "lastName, firstName" with "null"
    // for an absent part.
    QString name() const;

    // Exactly the keys "mrn", "name" (the derived name), "birthdate", "phone" and "pcp".
    firestore::Map demographics() const;

    Patient copyWith(std::optional<QString> id = std::nullopt, std::optional<bool> completed = std::nullopt) const;

    // The 17 stored fields, "mrn" to "updatedAt" (absent ones as null; no "id"); dates as
    // time stamps. A map keeps its keys sorted, so the field order is not kept.
    firestore::Map toJson() const;

    // "Patient(id: ..., mrn: ..., ...)"
    // It holds patient data: for tests and debugging, never for the console.
    QString toString() const;

    friend bool operator==(const Patient &a, const Patient &b) { return a.m_fields == b.m_fields; }

private:
    PatientFields m_fields;
};

size_t qHash(const Patient &patient, size_t seed = 0) noexcept;

} // namespace kelvo
