#pragma once

#include "platform/async/clock.h"

#include <QWidget>

#include <chrono>
#include <functional>

class QLineEdit;

namespace kelvo {

// The box of a text entry of the note-insertion sequence: one dense line in a monospace font.
// Every keystroke calls onChanged with the new text and (re)starts the commit: onCommit runs
// 600 ms after the last keystroke, at once on Return, and at once when the box loses the focus
// (changed or not). Timed on the Clock.
//
// The owner decides what happens to a pending commit when the field goes away: it asks
// hasPendingCommit() and calls detach() first (so that nothing calls back into it while it is
// being destroyed); the field itself drops a pending commit without calling onCommit.
class TextSectionField : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCommitDelay{600};

    explicit TextSectionField(const QString &text, QWidget *parent = nullptr);
    ~TextSectionField() override;

    std::function<void(const QString &text)> onChanged;
    std::function<void()> onCommit;

    // The row's text as the owner has it now: the box takes it unless the physician is typing
    // in it (the box has the focus).
    void setText(const QString &text);
    QString text() const;

    bool hasPendingCommit() const { return m_commit.isActive(); }
    // Cancels a pending commit and drops both callbacks.
    void detach();

    QLineEdit *box() const { return m_box; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edited(const QString &text);
    void commitNow();

    QLineEdit *m_box;
    ClockTimer m_commit;
};

} // namespace kelvo
