/*
 * Queues example-note saves and runs them one at a time in a detached coroutine. save() appends an
 * entry and starts drain() unless it is already running. drain() reads the stored notes again for
 * each entry, asks targetOf() where the text goes, and awaits that note's setNote before it takes
 * the next entry. A failure to read the provider ends the drain and drops what is still queued.
 * When the list is full, the messenger is told and only that entry is skipped.
 */
#include "desktop/features/settings/note_preferences/example_note_saves.h"

#include "core/providers/note_preferences.h"
#include "desktop/features/reported_action.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <cstdlib>

namespace kelvo {

namespace {

const FailureReport kSaveFailed{QStringLiteral("[NotePrefs] Failed to save an example note: "),
                                QStringLiteral("Failed to save the example note.")};

} // namespace

ExampleNoteSaves::ExampleNoteSaves(Scope &scope, std::shared_ptr<SnackbarMessenger> messenger)
    : m_scope(&scope)
    , m_messenger(std::move(messenger))
{
}

ExampleNoteSaves::Target ExampleNoteSaves::targetOf(const QStringList &stored, qsizetype boxIndex,
                                                    const QString &text, const QString &editedFrom)
{
    const bool blank = text.trimmed().isEmpty();
    const QString atBox = boxIndex < stored.size() ? stored[boxIndex] : QString();
    std::optional<qsizetype> index;
    // The box's own position still holds the note it showed, so the save stays there.
    if (atBox == editedFrom) {
        index = boxIndex;
    } else if (!editedFrom.trimmed().isEmpty()) {
        // The note the box edited moved: the nearest position that holds it.
        for (qsizetype i = 0; i < stored.size(); ++i) {
            // Only a strictly smaller distance replaces the best so far, so ties keep the earlier
            // position: with boxIndex 1 and the note stored at 0 and at 2, the save goes to 0.
            if (stored[i] == editedFrom && (!index || std::abs(i - boxIndex) < std::abs(*index - boxIndex)))
                index = i;
        }
    }
    if (!index) {
        // A new note, or the note it edited is gone: the text becomes a note of its own.
        if (blank)
            return {};
        if (stored.size() >= maxExampleNotes)
            return {std::nullopt, true};
        index = stored.size();
    }
    // Inside the list, "unchanged" means the same text is already there; past its end, a blank
    // text would add nothing.
    if (*index < stored.size() ? stored[*index] == text : blank)
        return {}; // nothing would change
    return {index, false};
}

void ExampleNoteSaves::save(qsizetype boxIndex, QString text, QString editedFrom)
{
    m_pending.push_back(Pending{boxIndex, std::move(text), std::move(editedFrom)});
    if (!m_draining)
        runDetached(drain());
}

QCoro::Task<> ExampleNoteSaves::drain()
{
    // Keeps this object alive across the awaits, so queued saves are still made after the editor
    // drops its reference.
    const auto self = shared_from_this();
    m_draining = true;
    while (!m_pending.empty()) {
        const Pending next = m_pending.front();
        m_pending.pop_front();
        // The scope is watched by a QPointer; once it has been destroyed, no further save can be
        // made.
        if (!m_scope)
            break;
        QStringList stored;
        ExampleNotesPref *notes = nullptr;
        try {
            stored = m_scope->read(exampleNotesPrefProvider);
            notes = &m_scope->notifier(exampleNotesPrefProvider);
        } catch (const std::exception &error) {
            consoleLog(kSaveFailed.consoleLine + QString::fromUtf8(error.what()));
            break;
        }
        const Target target = targetOf(stored, next.boxIndex, next.text, next.editedFrom);
        if (target.noRoom) {
            consoleLog(QStringLiteral("[NotePrefs] Example note not saved: three notes are stored already"));
            if (m_messenger)
                m_messenger->setMessage(QStringLiteral("Example note not saved: three example notes are stored already."));
            continue;
        }
        if (!target.index)
            continue;
        QCoro::Task<bool> saving = awaitReportingFailure(notes->setNote(*target.index, next.text), m_messenger, kSaveFailed);
        // Awaited before the next entry so that entry's targetOf() starts from the list this save
        // leaves.
        co_await std::move(saving);
    }
    // Clearing here drops whatever a break left queued, and resetting the flag lets a later save()
    // start a fresh drain.
    m_draining = false;
    m_pending.clear();
}

} // namespace kelvo
