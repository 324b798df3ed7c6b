#pragma once

#include "desktop/features/patient/note_section_field.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPlainTextEdit;

namespace kelvo {

class GrowingTextBox;
class PlainLabel;

// One note section of the patient view: its title above a borderless text box that grows with
// its text. The box is written back when it loses the focus with a text that differs from the
// stored value (an absent stored value differs from every text, the empty one included).
//
// setStored() gives it the stored value at every build of the view. The box takes it unless
// the physician is typing in it (it has the focus), or it holds text whose save is still on
// its way or failed: typed text is never replaced by a stored value that does not contain it.
// A save on its way ends when a new stored value arrives (its echo, or a later write).
class NoteSectionEditor : public QWidget
{
    Q_OBJECT

public:
    // Starts writing `text` back; the owner reports the end through saveFinished().
    using Save = std::function<void(NoteSectionEditor *section, const QString &text)>;

    NoteSectionEditor(NoteSectionField field, Save save, QWidget *parent = nullptr);
    ~NoteSectionEditor() override;

    const NoteSectionField &field() const { return m_field; }
    void setStored(const std::optional<QString> &stored);
    void saveFinished(const QString &text, bool saved);

    // Saves text the physician typed and never saved (or whose save failed), as a focus loss
    // would; then the section saves nothing more. The owner calls it when the view goes away
    // or moves to another patient.
    void saveTypedAndDetach();

    QString text() const;
    QPlainTextEdit *box() const;
    PlainLabel *titleLabel() const { return m_title; }
    // Whether the box holds text that is being saved or failed to save.
    bool holdsUnsavedText() const { return m_pending.has_value(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:

    void focusLost();
    bool needsSave(const QString &typed) const;
    void startSave(const QString &typed);
    void replaceText(const QString &text);

    NoteSectionField m_field;
    Save m_save;
    PlainLabel *m_title;
    GrowingTextBox *m_box;
    bool m_hasStored = false;
    std::optional<QString> m_stored;          // the stored value last given
    std::optional<QString> m_pending;         // text being saved, or whose save failed
    std::optional<QString> m_storedAtSave;    // the stored value when that save started
    bool m_failed = false;
    bool m_typed = false; // the physician changed the box's text since it last took a stored value
    bool m_replacing = false;
};

} // namespace kelvo
