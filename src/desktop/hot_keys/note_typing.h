#pragma once

#include "desktop/hot_keys/note_text.h"
#include "platform/input/clipboard_writer.h"
#include "platform/input/key_synthesizer.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace kelvo {

// What the note is typed with: the clipboard and the synthesized keys, sent to whatever
// application has the keyboard focus (the physician's record system).
struct NoteKeyboard
{
    std::shared_ptr<ClipboardWriter> clipboard;
    std::shared_ptr<KeySynthesizer> keys;
};

// The steps of typing a note. Every pause is a fixed wait on the Clock; a clipboard that cannot
// be taken ends the step with its InputError, before anything is pasted.
namespace note_typing {

inline constexpr std::chrono::milliseconds pasteDelay{50};    // clipboard write → paste; after Tab and Return
inline constexpr std::chrono::milliseconds settleDelay{1000}; // after every paste, after a literal's Return

// A literal: clipboard, 50 ms, paste, 1 s, Return, 1 s.
QCoro::Task<> insertText(NoteKeyboard keyboard, QString text);
// A note section (whatever its name): clipboard, 50 ms, paste, 1 s; no Return.
QCoro::Task<> insertAssessmentAndPlan(NoteKeyboard keyboard, QString section);
// Tab, then 50 ms.
QCoro::Task<> sendTab(NoteKeyboard keyboard);
// Return, then 50 ms.
QCoro::Task<> sendEnter(NoteKeyboard keyboard);

// The literal a "text:" token types: the rest after "text: " (one blank removed) or after
// "text:"; none when the token is no text token.
std::optional<QString> textLiteral(const QString &token);

// Walks the insertion sequence, each step finished before the next: "text:" literals and
// "prelim" (the prelim text) typed when not empty, the six section tokens pasted (also when
// empty), "tab" and "enter" sent; any other token skipped. Tokens compare exactly.
QCoro::Task<> typeSequence(NoteKeyboard keyboard, QStringList tokens, NoteSections sections, QString prelim);

// The whole note on the clipboard, 50 ms, paste.
QCoro::Task<> pasteWholeNote(NoteKeyboard keyboard, Patient patient);

} // namespace note_typing

} // namespace kelvo
