#pragma once

#include "desktop/binding/widget_ref.h"
#include "desktop/features/settings/note_preferences/note_order_item.h"

#include <QList>
#include <QWidget>

#include <memory>

class QPushButton;

namespace kelvo {

class NoteOrderRow;
struct OwnSequenceSaves;
class PlainLabel;
class ReorderableList;

// The note-insertion sequence editor: the rows the Insert Note key walks, to add (only ever at
// the end), remove and drag into another order, and "Reset to Default". Every change saves the
// whole sequence through `NoteInsertionOrderPref.setOrder` without waiting; a text entry saves
// 600 ms after its last keystroke, on Return and when its box loses the focus.
//
// The rows follow `noteInsertionOrderPrefProvider`: a stored list equal to the rows' tokens
// keeps the rows (ids, boxes, focus); so does one that differs from them only in the text of
// the entry being typed in (the echo of its own earlier save); so does, while saves of this
// editor are still under way, a list it saved before its latest save (the earlier save's
// write or echo, arriving after the physician changed the rows again); anything else
// replaces them.
// When the editor goes away, a text entry's pending save is made at once rather than lost.
class NoteInsertionOrderManager : public QWidget
{
    Q_OBJECT

public:
    explicit NoteInsertionOrderManager(QWidget *parent = nullptr);
    ~NoteInsertionOrderManager() override;

    const QList<NoteOrderItem> &items() const { return m_items; }
    QList<NoteOrderRow *> rows() const;

    QPushButton *addTabButton() const { return m_addTab; }
    QPushButton *addEnterButton() const { return m_addEnter; }
    QPushButton *addTextButton() const { return m_addText; }
    QPushButton *addSectionButton() const { return m_addSection; }
    QPushButton *resetButton() const { return m_reset; }
    ReorderableList *list() const { return m_list; }
    // Shown instead of the list while it is empty.
    PlainLabel *emptyText() const { return m_emptyText; }

    // Adds a row at the end and saves (the buttons and the section menu call it).
    void append(const QString &type);

private:
    void build();
    void keepInStep(const QStringList &stored);
    bool onlyTheTypedTextDiffers(const QStringList &stored, const QStringList &tokens) const;
    void syncRows();
    NoteOrderRow *makeRow(const NoteOrderItem &item);
    void refreshControls();
    void remove(const QString &id);
    void reorder(int oldIndex, int newIndex);
    void openSectionMenu();
    void resetToDefault();
    void saveSequence();
    int indexOfId(const QString &id) const;
    bool isEarlierOwnSave(const QStringList &stored) const;

    QList<NoteOrderItem> m_items;
    std::shared_ptr<OwnSequenceSaves> m_ownSaves;
    QPushButton *m_reset;
    QPushButton *m_addTab;
    QPushButton *m_addEnter;
    QPushButton *m_addText;
    QPushButton *m_addSection;
    PlainLabel *m_emptyText;
    QWidget *m_emptyBox;
    ReorderableList *m_list;
    WidgetRef m_ref;
};

} // namespace kelvo
