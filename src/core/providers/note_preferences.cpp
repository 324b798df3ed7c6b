/*
 * Implements the profile-backed note preferences. Pure helpers work out the default insertion
 * order, the model for a location, the order as read from a profile, and the edited example-note
 * list. Each setter takes its notifier's guard and merges its keys into the profile. It sets the
 * state only after the write has completed, so a write that throws leaves the previous value held.
 */
#include "core/providers/note_preferences.h"

#include "core/models/record_fields.h"

#include <stdexcept>

namespace kelvo {

const QStringList &defaultNoteInsertionOrder()
{
    static const QStringList order = {
        QStringLiteral("text: ..prelim"), QStringLiteral("history"), QStringLiteral("tab"),
        QStringLiteral("ros"), QStringLiteral("tab"), QStringLiteral("physicalExam"),
        QStringLiteral("tab"), QStringLiteral("procedures"), QStringLiteral("tab"),
        QStringLiteral("tab"), QStringLiteral("reassessment"), QStringLiteral("tab"),
        QStringLiteral("assessmentAndPlan"),
    };
    return order;
}

QString modelNameFor(Locations location)
{
    return QString::fromLatin1(location == Locations::canada ? canadaModelName : defaultModelName);
}

QStringList noteInsertionOrderOf(const UserModel &user)
{
    const std::optional<QStringList> &stored = user.noteInsertionOrder();
    // An empty stored list reads as the default, not as an order with no tokens.
    if (!stored || stored->isEmpty())
        return defaultNoteInsertionOrder();
    // Built once before the loop; for example, prelimPref "Intro" gives "text: Intro", and a
    // profile without one gives "text: ..prelim".
    const QString prelimText = QString::fromLatin1(notetokens::textPrefix)
                               + user.prelimPref().value_or(QString::fromLatin1(defaultPrelimPref));
    QStringList order;
    order.reserve(stored->size());
    for (const QString &token : *stored)
        order.append(token == QLatin1String(notetokens::prelim) ? prelimText : token);
    return order;
}

QStringList exampleNotesWith(QStringList notes, qsizetype index, const QString &text)
{
    if (index < 0)
        return notes;
    if (!text.trimmed().isEmpty()) {
        // Padding lets an index past the end work: ["a","b"] with index 4 and "c" becomes
        // ["a","b","","","c"], then ["a","b","c"] once the blanks are dropped.
        while (notes.size() <= index)
            notes.append(QString());
        notes[index] = text;
    } else if (index < notes.size()) {
        // A blank text at index 0 of ["a","b"] gives ["b"], so later notes move up.
        notes.removeAt(index);
    }
    notes.removeIf([](const QString &note) { return note.trimmed().isEmpty(); });
    // Caps the list at maxExampleNotes even when the input held more non-blank notes.
    if (notes.size() > maxExampleNotes)
        notes.resize(maxExampleNotes);
    return notes;
}

QCoro::Task<> SectionPref::setString(QString text)
{
    auto guard = this->guard();
    firestore::Map data{{m_key, text}};
    co_await writeCurrentProfile(std::move(data));
    setState(text);
}

QCoro::Task<> ExampleNotesPref::setNote(qsizetype index, QString text)
{
    auto guard = this->guard();
    // Checked before any write, so a bad index changes neither the profile nor the state.
    if (index < 0 || index >= maxExampleNotes)
        throw std::out_of_range("An example note's index is 0, 1 or 2");
    // The edit starts from the held state, not from a fresh read of the profile.
    const QStringList notes = exampleNotesWith(state(), index, text);
    firestore::Map data{{QStringLiteral("exampleNotes"), record_fields::textListValue(notes)}};
    co_await writeCurrentProfile(std::move(data));
    setState(notes);
}

QCoro::Task<> NoteInsertionOrderPref::setOrder(QStringList order)
{
    auto guard = this->guard();
    firestore::Map data{{QStringLiteral("noteInsertionOrder"), record_fields::textListValue(order)}};
    co_await writeCurrentProfile(std::move(data));
    setState(order);
}

QCoro::Task<> NoteInsertionOrderPref::resetToDefault()
{
    auto guard = this->guard();
    // Writes the default order itself, so the profile then holds it explicitly instead of lacking
    // the key.
    co_await setOrder(defaultNoteInsertionOrder());
}

QCoro::Task<> ModelName::setString(QString name)
{
    auto guard = this->guard();
    firestore::Map data{{QStringLiteral("modelName"), name}};
    co_await writeCurrentProfile(std::move(data));
    setState(name);
}

QCoro::Task<> Location::setLocation(Locations location)
{
    auto guard = this->guard();
    const UserModel user = co_await currentProfile();
    // The same location returns without writing, so a model name set by hand is not overwritten.
    if (user.location() == location)
        co_return;
    // Both keys in one merge, so the region and its model never disagree.
    firestore::Map data{{QStringLiteral("location"), locationRegion(location)},
                        {QStringLiteral("modelName"), modelNameFor(location)}};
    co_await writeProfile(user, std::move(data));
    // The state changes only after the merged write of region and model has completed.
    setState(location);
}

} // namespace kelvo
