#pragma once

#include <QWidget>

#include <functional>

class QPlainTextEdit;

namespace kelvo {

class GrowingTextBox;
class PlainLabel;

// A labelled box for a stored text (a section instruction, an example note): one to five
// lines, growing with its text and then scrolling; Return starts a new line. It saves only
// when it loses the focus with a text that differs from the stored one, or when it goes away
// holding typed text that was never saved.
//
// setValue() gives it the stored text each time the screen is built. The box takes a stored
// text only when that text itself changed: a profile that comes back with this field's text
// unchanged (another field's save) replaces nothing, nor does the echo of its own save while
// the physician types on. A stored text changed elsewhere replaces the box's text, unless the
// field keeps typed text (example notes, whose stored text at a position changes when an
// earlier note is removed).
class PreferenceTextField : public QWidget
{
    Q_OBJECT

public:
    // Called with the box's text and the stored text the box was last in step with (the note
    // it was editing).
    using Save = std::function<void(const QString &text, const QString &editedFrom)>;

    PreferenceTextField(const QString &label, Save save, QWidget *parent = nullptr);
    ~PreferenceTextField() override;

    void setKeepsTypedText(bool keeps) { m_keepsTypedText = keeps; }
    // `textStoredElsewhere`: the box's text is stored at another position (an example note the
    // box saved went to where the note it edited had moved).
    void setValue(const QString &stored, bool textStoredElsewhere = false);

    // Saves typed text that was never saved, as a focus loss would; the field's owner calls it
    // when the field goes away, while it can still save. Then the field saves nothing more.
    void saveUnsavedAndDetach();

    QString label() const;
    QString text() const;
    QPlainTextEdit *box() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:

    void focusLost();
    void replaceText(const QString &text);

    PlainLabel *m_label;
    GrowingTextBox *m_box;
    Save m_save;
    bool m_keepsTypedText = false;
    bool m_hasValue = false;
    QString m_stored; // the stored text last given
    QString m_base;   // the stored text the box is in step with (taken, or saved by the box)
};

} // namespace kelvo
