#pragma once

#include "core/models/local_date_time.h"
#include "core/models/locations.h"
#include "platform/firebase/firestore/document_snapshot.h"
#include "platform/firebase/firestore/value.h"

#include <QStringList>

#include <optional>

namespace kelvo {

// The fields of a user profile, in stored order.
// Every member has a default, so that a designated initializer may name only some.
struct UserModelFields
{
    QString uid{}; // the document id; not stored
    QString email{};
    QString firstName{};
    QString lastName{};
    bool isDeveloper = false;
    bool isApproved = false;
    bool debugMode = false;
    bool onBoardingCompleted = false;
    bool mobileOnboardingCompleted = false;
    std::optional<LocalDateTime> createdAt{};
    std::optional<LocalDateTime> updatedAt{};
    std::optional<qint64> patientsSeen{};
    std::optional<QString> photoURL{};
    std::optional<QString> prelimPref{};
    std::optional<QString> historyPref{};
    std::optional<QString> rosPref{};
    std::optional<QString> physicalExamPref{};
    std::optional<QString> proceduresPref{};
    std::optional<QString> reassessmentsPref{};
    std::optional<QString> assessmentAndPlanPref{};
    std::optional<QStringList> exampleNotes{};
    std::optional<QString> modelName{};
    Locations location = Locations::us;
    std::optional<QStringList> noteInsertionOrder{};
    bool useCloudFunctions = false;
    bool useProcessTaskV2 = false;

    friend bool operator==(const UserModelFields &, const UserModelFields &) = default;
};

// The signed-in physician's profile and note preferences: one document of the collection
// "users" whose id is the user's uid. Read strictly. An immutable value.
class UserModel
{
public:
    explicit UserModel(UserModelFields fields);

    // A missing document gives empty(); otherwise fromJson with the document id as uid.
    // Throws RecordFormatError for a document that cannot be read.
    static UserModel fromDocument(const firestore::DocumentSnapshot &document);

    // `uid` is "uninstantiatedId". Throws RecordFormatError when "email", "firstName",
    // "lastName" (texts) or "isDeveloper", "isApproved", "debugMode" (flags) are missing or
    // null, or when any known key holds a value of the wrong type. Other keys are ignored.
    static UserModel fromJson(const firestore::Map &json);

    // The user without data: uid, email and names "null", flags false, both dates now.
    static UserModel empty();

    const QString &uid() const { return m_fields.uid; }
    const QString &email() const { return m_fields.email; }
    const QString &firstName() const { return m_fields.firstName; }
    const QString &lastName() const { return m_fields.lastName; }
    bool isDeveloper() const { return m_fields.isDeveloper; }
    bool isApproved() const { return m_fields.isApproved; }
    bool debugMode() const { return m_fields.debugMode; }
    bool onBoardingCompleted() const { return m_fields.onBoardingCompleted; }
    bool mobileOnboardingCompleted() const { return m_fields.mobileOnboardingCompleted; }
    const std::optional<LocalDateTime> &createdAt() const { return m_fields.createdAt; }
    const std::optional<LocalDateTime> &updatedAt() const { return m_fields.updatedAt; }
    const std::optional<qint64> &patientsSeen() const { return m_fields.patientsSeen; }
    const std::optional<QString> &photoURL() const { return m_fields.photoURL; }
    const std::optional<QString> &prelimPref() const { return m_fields.prelimPref; }
    const std::optional<QString> &historyPref() const { return m_fields.historyPref; }
    const std::optional<QString> &rosPref() const { return m_fields.rosPref; }
    const std::optional<QString> &physicalExamPref() const { return m_fields.physicalExamPref; }
    const std::optional<QString> &proceduresPref() const { return m_fields.proceduresPref; }
    const std::optional<QString> &reassessmentsPref() const { return m_fields.reassessmentsPref; }
    const std::optional<QString> &assessmentAndPlanPref() const { return m_fields.assessmentAndPlanPref; }
    const std::optional<QStringList> &exampleNotes() const { return m_fields.exampleNotes; }
    const std::optional<QString> &modelName() const { return m_fields.modelName; }
    Locations location() const { return m_fields.location; }
    const std::optional<QStringList> &noteInsertionOrder() const { return m_fields.noteInsertionOrder; }
    bool useCloudFunctions() const { return m_fields.useCloudFunctions; }
    bool useProcessTaskV2() const { return m_fields.useProcessTaskV2; }
    const UserModelFields &fields() const { return m_fields; }

    // "firstName lastName".
    QString name() const;

    // The 25 stored fields (no "uid"; absent ones as null); dates as time stamps, the
    // location as its region text.
    firestore::Map toJson() const;

    // "UserModel(uid: ..., email: ..., ...)"
    QString toString() const;

    friend bool operator==(const UserModel &a, const UserModel &b) { return a.m_fields == b.m_fields; }

private:
    UserModelFields m_fields;
};

size_t qHash(const UserModel &user, size_t seed = 0) noexcept;

} // namespace kelvo
