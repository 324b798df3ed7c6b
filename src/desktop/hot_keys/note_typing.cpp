/*
 * Types a note by writing text to the clipboard and then synthesizing a paste, with fixed Clock
 * waits between keys. It also maps each insertion token to such a step. typeSequence awaits each
 * step before it makes the next one, so the keys of two steps never interleave.
 */
#include "desktop/hot_keys/note_typing.h"

#include "platform/async/clock.h"

namespace kelvo::note_typing {

namespace {

QCoro::Task<> wait(std::chrono::milliseconds delay)
{
    QCoro::Task<> sleep = Clock::instance().sleep(delay);
    co_await std::move(sleep);
}

QCoro::Task<> writeThenPaste(NoteKeyboard keyboard, QString text)
{
    // The write is awaited first, so the paste only follows once the clipboard holds the text; a
    // failed write ends here before any paste.
    QCoro::Task<> write = keyboard.clipboard->writeText(text);
    co_await std::move(write);
    QCoro::Task<> paused = wait(pasteDelay);
    co_await std::move(paused);
    keyboard.keys->sendPaste();
}

} // namespace

QCoro::Task<> insertText(NoteKeyboard keyboard, QString text)
{
    QCoro::Task<> pasted = writeThenPaste(keyboard, text);
    co_await std::move(pasted);
    QCoro::Task<> settled = wait(settleDelay);
    co_await std::move(settled);
    // A literal is closed with Return, unlike a section.
    keyboard.keys->sendEnter();
    QCoro::Task<> returned = wait(settleDelay);
    co_await std::move(returned);
}

QCoro::Task<> insertAssessmentAndPlan(NoteKeyboard keyboard, QString section)
{
    QCoro::Task<> pasted = writeThenPaste(keyboard, section);
    co_await std::move(pasted);
    QCoro::Task<> settled = wait(settleDelay);
    co_await std::move(settled);
}

QCoro::Task<> sendTab(NoteKeyboard keyboard)
{
    keyboard.keys->sendTab();
    QCoro::Task<> paused = wait(pasteDelay);
    co_await std::move(paused);
}

QCoro::Task<> sendEnter(NoteKeyboard keyboard)
{
    keyboard.keys->sendEnter();
    QCoro::Task<> paused = wait(pasteDelay);
    co_await std::move(paused);
}

std::optional<QString> textLiteral(const QString &token)
{
    // "text: " is tried first so exactly one blank goes: "text: Hi" and "text:Hi" both give "Hi",
    // "text:  Hi" gives " Hi".
    if (token.startsWith(QLatin1String("text: ")))
        return token.mid(6);
    if (token.startsWith(QLatin1String("text:")))
        return token.mid(5);
    return std::nullopt;
}

namespace {

// The step a token stands for; none when it types nothing.
std::optional<QCoro::Task<>> stepFor(const NoteKeyboard &keyboard, const QString &token, const NoteSections &sections,
                                     const QString &prelim)
{
    // Literals are checked before any other token, so "text:history" types the word history.
    if (const std::optional<QString> literal = textLiteral(token))
        return literal->isEmpty() ? std::nullopt : std::optional<QCoro::Task<>>(insertText(keyboard, *literal));
    // An empty prelim types nothing, not even the Return.
    if (token == QLatin1String("prelim"))
        return prelim.isEmpty() ? std::nullopt : std::optional<QCoro::Task<>>(insertText(keyboard, prelim));
    // Sections paste even when empty, keeping the sequence's positions in the record system.
    if (const std::optional<QString> section = sections.forToken(token))
        return insertAssessmentAndPlan(keyboard, *section);
    if (token == QLatin1String("tab"))
        return sendTab(keyboard);
    if (token == QLatin1String("enter"))
        return sendEnter(keyboard);
    return std::nullopt;
}

} // namespace

QCoro::Task<> typeSequence(NoteKeyboard keyboard, QStringList tokens, NoteSections sections, QString prelim)
{
    for (const QString &token : tokens) {
        // The step is made only after the previous one was awaited.
        std::optional<QCoro::Task<>> step = stepFor(keyboard, token, sections, prelim);
        if (step)
            co_await std::move(*step);
    }
}

QCoro::Task<> pasteWholeNote(NoteKeyboard keyboard, Patient patient)
{
    // One paste of the whole note, with no settle wait or Return after it.
    QCoro::Task<> copy = copyNote(keyboard.clipboard, patient);
    co_await std::move(copy);
    QCoro::Task<> paused = wait(pasteDelay);
    co_await std::move(paused);
    keyboard.keys->sendPaste();
}

} // namespace kelvo::note_typing
