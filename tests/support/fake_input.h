#pragma once

// The outside world of the note insertion without an X server: what the clipboard was given
// and which keys were sent, in one list in their order; and a hot-key service whose presses
// the test makes.
#include "platform/async/clock.h"
#include "platform/input/clipboard_writer.h"
#include "platform/input/hot_key_service.h"
#include "platform/input/input_error.h"
#include "platform/input/key_synthesizer.h"

#include <QList>
#include <QStringList>

#include <map>
#include <memory>
#include <set>

namespace kelvo::test {

// One step that reached the outside world.
struct InputStep
{
    enum Kind { Clipboard, Tab, Enter, Paste };
    Kind kind;
    QString text; // the clipboard's text (Clipboard only)

    friend bool operator==(const InputStep &, const InputStep &) = default;

    static InputStep clipboard(const QString &text) { return {Clipboard, text}; }
    static InputStep tab() { return {Tab, {}}; }
    static InputStep enter() { return {Enter, {}}; }
    static InputStep paste() { return {Paste, {}}; }

    // "clipboard:<text>", "tab", "enter", "paste": readable in a failed QCOMPARE.
    QString toString() const
    {
        switch (kind) {
        case Clipboard: return QStringLiteral("clipboard:") + text;
        case Tab: return QStringLiteral("tab");
        case Enter: return QStringLiteral("enter");
        case Paste: return QStringLiteral("paste");
        }
        return {};
    }
};

// Shared by the fake clipboard and the fake keys, so that their order shows.
struct InputRecording
{
    QList<InputStep> steps;
    QList<qint64> times;        // each step's time on the Clock, in ms since the epoch
    QString clipboardText;      // what a paste would insert now
    int failingClipboardWrites = 0; // the next writes throw InputError

    void record(const InputStep &step)
    {
        steps.append(step);
        times.append(Clock::instance().now().toMSecsSinceEpoch());
    }

    // The steps with the time that passed between them as "wait <ms>", from `startMs` (before
    // the first step) to `endMs` (after the last): what a manual clock shows of the pauses.
    QStringList withWaits(qint64 startMs, qint64 endMs) const
    {
        QStringList all;
        qint64 last = startMs;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            if (times[i] > last)
                all << QStringLiteral("wait %1").arg(times[i] - last);
            all << steps[i].toString();
            last = times[i];
        }
        if (endMs > last)
            all << QStringLiteral("wait %1").arg(endMs - last);
        return all;
    }

    QStringList toStrings() const
    {
        QStringList all;
        for (const InputStep &step : steps)
            all << step.toString();
        return all;
    }
};

class FakeClipboardWriter final : public ClipboardWriter
{
public:
    explicit FakeClipboardWriter(std::shared_ptr<InputRecording> recording)
        : m_recording(std::move(recording))
    {
    }

    QCoro::Task<> writeText(QString text) override
    {
        if (m_recording->failingClipboardWrites > 0) {
            --m_recording->failingClipboardWrites;
            throw InputError(QStringLiteral("The clipboard could not be taken"));
        }
        m_recording->clipboardText = text;
        m_recording->record(InputStep::clipboard(text));
        co_return;
    }

private:
    std::shared_ptr<InputRecording> m_recording;
};

class FakeKeySynthesizer final : public KeySynthesizer
{
public:
    explicit FakeKeySynthesizer(std::shared_ptr<InputRecording> recording)
        : m_recording(std::move(recording))
    {
    }

    void sendTab() override { m_recording->record(InputStep::tab()); }
    void sendEnter() override { m_recording->record(InputStep::enter()); }
    void sendPaste() override { m_recording->record(InputStep::paste()); }

private:
    std::shared_ptr<InputRecording> m_recording;
};

// Hot keys the test presses. Registrations succeed unless their combination is listed in
// `taken` (then InputError, as when another application holds it).
class FakeHotKeyService final : public HotKeyService
{
public:
    QList<HotKeyDefinition> taken;

    QCoro::Task<HotKeyHandle> registerHotKey(HotKeyDefinition definition, PressCallback onPress) override
    {
        ++m_registerCalls;
        if (taken.contains(definition))
            throw InputError(hotKeyDefinitionText(definition) + QStringLiteral(" is already in use by another application"));
        const HotKeyHandle handle = m_next++;
        m_registrations.emplace(handle, std::make_pair(definition, std::move(onPress)));
        co_return handle;
    }

    void unregisterHotKey(HotKeyHandle handle) override { m_registrations.erase(handle); }

    // Runs the callbacks of every registration of the combination; how many ran.
    int press(const HotKeyDefinition &definition)
    {
        QList<PressCallback> callbacks;
        for (const auto &[handle, registration] : m_registrations) {
            if (registration.first == definition)
                callbacks.append(registration.second);
        }
        for (const PressCallback &callback : callbacks)
            callback();
        return int(callbacks.size());
    }

    // The combinations registered now, in the order they were registered.
    QList<HotKeyDefinition> registered() const
    {
        QList<HotKeyDefinition> all;
        for (const auto &[handle, registration] : m_registrations)
            all.append(registration.first);
        return all;
    }
    int registerCalls() const { return m_registerCalls; }

private:
    std::map<HotKeyHandle, std::pair<HotKeyDefinition, PressCallback>> m_registrations;
    HotKeyHandle m_next = 1;
    int m_registerCalls = 0;
};

} // namespace kelvo::test
