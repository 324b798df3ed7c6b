#pragma once

#include "desktop/binding/widget_ref.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace kelvo {

class ExampleNoteSaves;
class NoteInsertionOrderManager;
class PreferenceTextField;

// The settings dialog's "Note Prefs" tab: the note-insertion sequence editor, an AI instruction
// for each of six note sections and up to three example notes. There is no Save button: the
// sequence is saved on every change, the texts when their box loses the focus with changed
// text, and typed text that was never saved when the tab goes away (another tab, the dialog
// closed). A save that fails is printed and shown as a snack bar; the boxes keep their text.
//
// It finds the state scope above it; the settings dialog puts it in its scrolling content
// area (it is as tall as its content and does not scroll by itself).
class NotePreferencesEditor : public QWidget
{
    Q_OBJECT

public:
    explicit NotePreferencesEditor(QWidget *parent = nullptr);
    ~NotePreferencesEditor() override;

    NoteInsertionOrderManager *sequenceEditor() const { return m_sequence; }
    // The six section instructions, in order: History, ROS, Physical Exam, Procedures,
    // Reassessments, Assessment & Plan.
    QList<PreferenceTextField *> instructionFields() const { return m_instructions; }
    QList<PreferenceTextField *> exampleFields() const { return m_examples; }

private:
    void build();
    void saveInstruction(int section, const QString &text);
    void saveExample(int index, const QString &text, const QString &editedFrom);

    NoteInsertionOrderManager *m_sequence;
    QList<PreferenceTextField *> m_instructions;
    QList<PreferenceTextField *> m_examples;
    std::shared_ptr<ExampleNoteSaves> m_exampleSaves;
    WidgetRef m_ref;
};

} // namespace kelvo
