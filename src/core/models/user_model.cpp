/*
 * Reads, writes, prints and hashes a user record. fromDocument reads a document's data through
 * fromJson and then sets uid to the document id. fromJson uses the record_fields readers: required
 * texts and flags throw RecordFormatError when absent or of the wrong type, while optional fields
 * fall back to absent or false. toString and qHash both walk visitFields, so a field missing there
 * is invisible to both. toJson lists its keys separately and never writes uid.
 */
#include "core/models/user_model.h"

#include "core/models/record_fields.h"
#include "core/models/record_hash.h"
#include "core/models/record_text.h"

namespace kelvo {

namespace {

// Every field in order, as (name, value): the text form and the hash both walk it.
template<typename Visitor>
void visitFields(const UserModelFields &f, Visitor &visit)
{
    // This order sets both the field order of the text and the hash. Reordering changes every hash
    // value.
    visit("uid", f.uid);
    visit("email", f.email);
    visit("firstName", f.firstName);
    visit("lastName", f.lastName);
    visit("isDeveloper", f.isDeveloper);
    visit("isApproved", f.isApproved);
    visit("debugMode", f.debugMode);
    visit("onBoardingCompleted", f.onBoardingCompleted);
    visit("mobileOnboardingCompleted", f.mobileOnboardingCompleted);
    visit("createdAt", f.createdAt);
    visit("updatedAt", f.updatedAt);
    visit("patientsSeen", f.patientsSeen);
    visit("photoURL", f.photoURL);
    visit("prelimPref", f.prelimPref);
    visit("historyPref", f.historyPref);
    visit("rosPref", f.rosPref);
    visit("physicalExamPref", f.physicalExamPref);
    visit("proceduresPref", f.proceduresPref);
    visit("reassessmentsPref", f.reassessmentsPref);
    visit("assessmentAndPlanPref", f.assessmentAndPlanPref);
    visit("exampleNotes", f.exampleNotes);
    visit("modelName", f.modelName);
    visit("location", f.location);
    visit("noteInsertionOrder", f.noteInsertionOrder);
    visit("useCloudFunctions", f.useCloudFunctions);
    visit("useProcessTaskV2", f.useProcessTaskV2);
}

} // namespace

UserModel::UserModel(UserModelFields fields)
    : m_fields(std::move(fields))
{
}

UserModel UserModel::fromDocument(const firestore::DocumentSnapshot &document)
{
    // A missing document gives empty(). A present document with bad fields lets fromJson's
    // RecordFormatError propagate.
    if (!document.exists())
        return empty();
    UserModelFields f = fromJson(document.data()).fields();
    // The stored map holds no id, so the placeholder from fromJson is replaced here.
    f.uid = document.id();
    return UserModel(std::move(f));
}

UserModel UserModel::fromJson(const firestore::Map &json)
{
    using namespace record_fields;
    UserModelFields f;
    // A placeholder that fromDocument overwrites.
    f.uid = QStringLiteral("uninstantiatedId");
    // The first failing required field throws, and later fields are not checked.
    f.email = requireText(json, QStringLiteral("email"));
    f.firstName = requireText(json, QStringLiteral("firstName"));
    f.lastName = requireText(json, QStringLiteral("lastName"));
    f.isDeveloper = requireFlag(json, QStringLiteral("isDeveloper"));
    f.isApproved = requireFlag(json, QStringLiteral("isApproved"));
    f.debugMode = requireFlag(json, QStringLiteral("debugMode"));
    // A missing flag reads as false, but a present non-bool still throws.
    f.onBoardingCompleted = readFlag(json, QStringLiteral("onBoardingCompleted")).value_or(false);
    f.mobileOnboardingCompleted = readFlag(json, QStringLiteral("mobileOnboardingCompleted")).value_or(false);
    f.createdAt = readTime(json, QStringLiteral("createdAt"));
    f.updatedAt = readTime(json, QStringLiteral("updatedAt"));
    // Any number is accepted with its fraction dropped, so 12.7 reads as 12.
    f.patientsSeen = readWholeNumber(json, QStringLiteral("patientsSeen"));
    f.photoURL = readText(json, QStringLiteral("photoURL"));
    f.prelimPref = readText(json, QStringLiteral("prelimPref"));
    f.historyPref = readText(json, QStringLiteral("historyPref"));
    f.rosPref = readText(json, QStringLiteral("rosPref"));
    f.physicalExamPref = readText(json, QStringLiteral("physicalExamPref"));
    f.proceduresPref = readText(json, QStringLiteral("proceduresPref"));
    f.reassessmentsPref = readText(json, QStringLiteral("reassessmentsPref"));
    f.assessmentAndPlanPref = readText(json, QStringLiteral("assessmentAndPlanPref"));
    f.exampleNotes = readTextList(json, QStringLiteral("exampleNotes"));
    f.modelName = readText(json, QStringLiteral("modelName"));
    // This field skips record_fields, so what an absent or odd value gives is up to
    // locationFromValue.
    f.location = locationFromValue(json.value(QStringLiteral("location")));
    f.noteInsertionOrder = readTextList(json, QStringLiteral("noteInsertionOrder"));
    f.useCloudFunctions = readFlag(json, QStringLiteral("useCloudFunctions")).value_or(false);
    f.useProcessTaskV2 = readFlag(json, QStringLiteral("useProcessTaskV2")).value_or(false);
    return UserModel(std::move(f));
}

UserModel UserModel::empty()
{
    // Both stamps share one reading of now, so createdAt equals updatedAt. Fields not named keep
    // UserModelFields' defaults.
    const LocalDateTime now = LocalDateTime::now();
    const QString null = QStringLiteral("null");
    return UserModel({.uid = null, .email = null, .firstName = null, .lastName = null, .createdAt = now, .updatedAt = now});
}

QString UserModel::name() const
{
    // First name "A" and last name "B" give "A B"; empty() gives "null null".
    return m_fields.firstName + QLatin1Char(' ') + m_fields.lastName;
}

firestore::Map UserModel::toJson() const
{
    using namespace record_fields;
    const UserModelFields &f = m_fields;
    // Absent optionals are written as null, patientsSeen as an integer, and location through
    // locationRegion.
    return {
        {QStringLiteral("email"), f.email},
        {QStringLiteral("firstName"), f.firstName},
        {QStringLiteral("lastName"), f.lastName},
        {QStringLiteral("isDeveloper"), f.isDeveloper},
        {QStringLiteral("isApproved"), f.isApproved},
        {QStringLiteral("debugMode"), f.debugMode},
        {QStringLiteral("onBoardingCompleted"), f.onBoardingCompleted},
        {QStringLiteral("mobileOnboardingCompleted"), f.mobileOnboardingCompleted},
        {QStringLiteral("createdAt"), timeValue(f.createdAt)},
        {QStringLiteral("updatedAt"), timeValue(f.updatedAt)},
        {QStringLiteral("patientsSeen"), f.patientsSeen ? firestore::Value(*f.patientsSeen) : firestore::Value()},
        {QStringLiteral("photoURL"), textValue(f.photoURL)},
        {QStringLiteral("prelimPref"), textValue(f.prelimPref)},
        {QStringLiteral("historyPref"), textValue(f.historyPref)},
        {QStringLiteral("rosPref"), textValue(f.rosPref)},
        {QStringLiteral("physicalExamPref"), textValue(f.physicalExamPref)},
        {QStringLiteral("proceduresPref"), textValue(f.proceduresPref)},
        {QStringLiteral("reassessmentsPref"), textValue(f.reassessmentsPref)},
        {QStringLiteral("assessmentAndPlanPref"), textValue(f.assessmentAndPlanPref)},
        {QStringLiteral("exampleNotes"), textListValue(f.exampleNotes)},
        {QStringLiteral("modelName"), textValue(f.modelName)},
        {QStringLiteral("location"), locationRegion(f.location)},
        {QStringLiteral("noteInsertionOrder"), textListValue(f.noteInsertionOrder)},
        {QStringLiteral("useCloudFunctions"), f.useCloudFunctions},
        {QStringLiteral("useProcessTaskV2"), f.useProcessTaskV2},
    };
}

QString UserModel::toString() const
{
    RecordText text("UserModel");
    // The visitor is passed by reference, so the entries collect in `text` itself.
    visitFields(m_fields, text);
    return text.toString();
}

size_t qHash(const UserModel &user, size_t seed) noexcept
{
    // The seed first takes in the name "UserModel", then each field in visitFields order.
    RecordHash hash("UserModel", seed);
    visitFields(user.fields(), hash);
    return hash.value();
}

} // namespace kelvo
