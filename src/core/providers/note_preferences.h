#pragma once

#include "core/models/locations.h"
#include "core/providers/profile_notifier.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo {

namespace notetokens {
// The note-insertion tokens as stored in the profile's noteInsertionOrder.
inline constexpr char textPrefix[] = "text: ";   // followed by the text to type
inline constexpr char bareTextPrefix[] = "text:"; // read as well; never written
inline constexpr char prelim[] = "prelim";       // older form of "text: " + the prelimPref
inline constexpr char history[] = "history";
inline constexpr char ros[] = "ros";
inline constexpr char physicalExam[] = "physicalExam";
inline constexpr char procedures[] = "procedures";
inline constexpr char reassessment[] = "reassessment";
inline constexpr char assessmentAndPlan[] = "assessmentAndPlan";
inline constexpr char tab[] = "tab";
inline constexpr char enter[] = "enter";
} // namespace notetokens

// The prelim text when the profile has none.
inline constexpr char defaultPrelimPref[] = "..prelim";
// The model the AI uses when the profile names none, and for every location but Canada.
inline constexpr char defaultModelName[] = "gemini-3.8-flash";
inline constexpr char canadaModelName[] = "gemini-3.5-flash";
// How many example notes the editor keeps.
inline constexpr qsizetype maxExampleNotes = 3;

// The 13 tokens the Insert Note key follows when the profile has no order.
const QStringList &defaultNoteInsertionOrder();

// The model name that goes with a practice location.
QString modelNameFor(Locations location);

// The stored order as the Insert Note key reads it: the default when absent or empty, each
// "prelim" as "text: " + prelimPref ("..prelim" when absent), other tokens unchanged.
QStringList noteInsertionOrderOf(const UserModel &user);

// The example notes after `setNote(index, text)` on `notes`: a non-blank text (kept as typed)
// goes at `index`, a blank one removes that entry; blank entries are dropped and at most
// maxExampleNotes kept. A negative index changes nothing.
QStringList exampleNotesWith(QStringList notes, qsizetype index, const QString &text);

// A free-text field of the profile.
class ProfileTextPref : public ProfileNotifier<QString>
{
public:
    using Field = const std::optional<QString> &(UserModel::*)() const;

protected:
    ProfileTextPref(Field field, QString fallbackText)
        : m_field(field), m_fallback(std::move(fallbackText))
    {
    }
    QString fromProfile(const UserModel &user) const override { return (user.*m_field)().value_or(m_fallback); }
    QString fallback() const override { return m_fallback; }

private:
    Field m_field;
    QString m_fallback;
};

// The text that stands for the older "prelim" token. Read only.
class PrelimPref final : public ProfileTextPref
{
public:
    PrelimPref() : ProfileTextPref(&UserModel::prelimPref, QString::fromLatin1(defaultPrelimPref)) {}
};

// The physician's instruction to the AI for one note section; empty until they write one.
class SectionPref : public ProfileTextPref
{
public:
    // Writes the text unchanged to the section's field of the profile, then holds it. Fails
    // (holding the previous text) when the write fails or nobody is signed in.
    QCoro::Task<> setString(QString text);

protected:
    SectionPref(Field field, const char *key) : ProfileTextPref(field, QString()), m_key(QString::fromLatin1(key)) {}

private:
    QString m_key;
};

class HistoryPref final : public SectionPref
{
public:
    HistoryPref() : SectionPref(&UserModel::historyPref, "historyPref") {}
};
class RosPref final : public SectionPref
{
public:
    RosPref() : SectionPref(&UserModel::rosPref, "rosPref") {}
};
class PhysicalExamPref final : public SectionPref
{
public:
    PhysicalExamPref() : SectionPref(&UserModel::physicalExamPref, "physicalExamPref") {}
};
class ProceduresPref final : public SectionPref
{
public:
    ProceduresPref() : SectionPref(&UserModel::proceduresPref, "proceduresPref") {}
};
class ReassessmentsPref final : public SectionPref
{
public:
    ReassessmentsPref() : SectionPref(&UserModel::reassessmentsPref, "reassessmentsPref") {}
};
class AssessmentAndPlanPref final : public SectionPref
{
public:
    AssessmentAndPlanPref() : SectionPref(&UserModel::assessmentAndPlanPref, "assessmentAndPlanPref") {}
};

// Up to three example notes the AI writes in the manner of.
class ExampleNotesPref final : public ProfileNotifier<QStringList>
{
public:
    // Changes note 0, 1 or 2 (see exampleNotesWith), writes the list, then holds it. Another
    // index fails with std::out_of_range and changes nothing.
    QCoro::Task<> setNote(qsizetype index, QString text);

protected:
    QStringList fromProfile(const UserModel &user) const override { return user.exampleNotes().value_or(QStringList()); }
    QStringList fallback() const override { return {}; }
};

// The tokens the Insert Note key acts on, in order.
class NoteInsertionOrderPref final : public ProfileNotifier<QStringList>
{
public:
    // Writes the list unchanged, then holds it.
    QCoro::Task<> setOrder(QStringList order);
    QCoro::Task<> resetToDefault();

protected:
    QStringList fromProfile(const UserModel &user) const override { return noteInsertionOrderOf(user); }
    QStringList fallback() const override { return defaultNoteInsertionOrder(); }
};

// The AI model's name.
class ModelName final : public ProfileNotifier<QString>
{
public:
    QCoro::Task<> setString(QString name);

protected:
    QString fromProfile(const UserModel &user) const override
    {
        return user.modelName().value_or(QString::fromLatin1(defaultModelName));
    }
    QString fallback() const override { return QString::fromLatin1(defaultModelName); }
};

// The practice location; its region is where the cloud functions run.
class Location final : public ProfileNotifier<Locations>
{
public:
    // Writes the location and its model name in one merge; nothing when the profile already
    // has this location.
    QCoro::Task<> setLocation(Locations location);

protected:
    Locations fromProfile(const UserModel &user) const override { return user.location(); }
    Locations fallback() const override { return Locations::us; }
};

inline const auto prelimPrefProvider = NotifierProvider<PrelimPref>::keepAlive();
inline const auto historyPrefProvider = NotifierProvider<HistoryPref>::keepAlive();
inline const auto rosPrefProvider = NotifierProvider<RosPref>::keepAlive();
inline const auto physicalExamPrefProvider = NotifierProvider<PhysicalExamPref>::keepAlive();
inline const auto proceduresPrefProvider = NotifierProvider<ProceduresPref>::keepAlive();
inline const auto reassessmentsPrefProvider = NotifierProvider<ReassessmentsPref>::keepAlive();
inline const auto assessmentAndPlanPrefProvider = NotifierProvider<AssessmentAndPlanPref>::keepAlive();
inline const auto exampleNotesPrefProvider = NotifierProvider<ExampleNotesPref>::keepAlive();
inline const auto noteInsertionOrderPrefProvider = NotifierProvider<NoteInsertionOrderPref>::keepAlive();
inline const auto modelNameProvider = NotifierProvider<ModelName>::keepAlive();
inline const auto locationProvider = NotifierProvider<Location>::keepAlive();

} // namespace kelvo
