/*
 * Edits the note-insertion sequence as a list of NoteOrderItem values mirrored by NoteOrderRow
 * widgets in a ReorderableList. Each user change (append, remove, reorder, a committed text) edits
 * m_items, calls syncRows() to bring the widgets in line by id, then saveSequence() to write the
 * serialized tokens. Stored lists come back through build() and keepInStep(), which replace the
 * items unless the list matches the rows or is an echo of this editor's own saves.
 * OwnSequenceSaves is shared with the save coroutines through a weak pointer and records the lists
 * sent while saves are under way, so late echoes can be told apart.
 */
#include "desktop/features/settings/note_preferences/note_insertion_order_manager.h"

#include "core/providers/note_preferences.h"
#include "core/providers/snackbar_provider.h"
#include "core/theme/theme_color.h"
#include "core/theme/theme_kind.h"
#include "desktop/features/reported_action.h"
#include "desktop/features/settings/note_preferences/note_order_row.h"
#include "desktop/features/settings/note_preferences/text_section_field.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/features/settings/wrap_layout.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/reorderable_list.h"
#include "platform/async/detached_task.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

// The lists an editor saved while any of its saves is under way, oldest first.
struct OwnSequenceSaves
{
    // Every list saved since the count last fell to zero; cut down to its last entry whenever no
    // save is under way.
    QList<QStringList> lists;
    // Saves started but not yet ended; countedSave lowers it whether the save succeeds or fails.
    int underWay = 0;
};

namespace {

const FailureReport kSaveFailed{QStringLiteral("[NotePrefs] Failed to save the insertion sequence: "),
                                QStringLiteral("Failed to save the note insertion sequence.")};
const FailureReport kResetFailed{QStringLiteral("[NotePrefs] Failed to reset the insertion sequence: "),
                                 QStringLiteral("Failed to reset the note insertion sequence.")};

QPushButton *toolButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty(themekind::property, themekind::outlinedButton);
    button->setCursor(Qt::PointingHandCursor);
    // Denser than the theme's outlined button: four of them share a row.
    button->setStyleSheet(QStringLiteral("QPushButton { min-height: 34px; padding: 0px 14px; border-radius: 10px;"
                                         " font-size: 13px; }"));
    return button;
}

// Enables the reset button again once the reset has ended, successful or not.
QCoro::Task<> enableAfter(QCoro::Task<bool> reset, QPointer<QPushButton> button)
{
    // The button is held by a QPointer, so a reset that ends after the editor is destroyed touches
    // nothing.
    co_await std::move(reset);
    if (button)
        button->setEnabled(true);
}

// A menu entry's text: an ampersand stands for itself, not for a keyboard accelerator.
QString menuText(const QString &text)
{
    QString escaped = text;
    // Doubling makes QMenu draw the ampersand instead of underlining the next letter: "Assessment
    // & Plan" becomes "Assessment && Plan".
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// Builds the header with the reset button, the wrapping row of add buttons, the dashed empty-state
// box and the list, then connects the buttons. build() is handed to m_ref last, after every widget
// it touches exists.
NoteInsertionOrderManager::NoteInsertionOrderManager(QWidget *parent)
    : QWidget(parent)
    , m_ownSaves(std::make_shared<OwnSequenceSaves>())
    , m_reset(toolButton(QStringLiteral("Reset to Default"), this))
    , m_addTab(toolButton(QStringLiteral("Add Tab"), this))
    , m_addEnter(toolButton(QStringLiteral("Add Enter"), this))
    , m_addText(toolButton(QStringLiteral("Add Text"), this))
    , m_addSection(toolButton(QString(), this))
    , m_emptyText(new PlainLabel(this))
    , m_emptyBox(new QWidget(this))
    , m_list(new ReorderableList(this))
    , m_ref(this)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(16);
    auto *headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(4);
    auto *title = new PlainLabel(QStringLiteral("Note Insertion Sequence"), this);
    title->setTextStyle(16, 700);
    auto *description = new PlainLabel(
        QStringLiteral("Customize the order in which note sections, dot phrases/text (automatically followed by an "
                       "Enter), and key presses (Tab / Enter) are sent when the Note Insertion hotkey (F10 or /) is "
                       "pressed. Drag items to reorder."),
        this);
    description->setTextStyle(12);
    description->setWordWrap(true);
    headerTexts->addWidget(title);
    headerTexts->addWidget(description);
    header->addLayout(headerTexts, 1);
    header->addWidget(m_reset, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *buttons = new QWidget(this);
    auto *buttonRow = new WrapLayout(buttons, 8, 8);
    buttonRow->addWidget(m_addTab);
    buttonRow->addWidget(m_addEnter);
    buttonRow->addWidget(m_addText);
    buttonRow->addWidget(m_addSection);
    column->addWidget(buttons);

    m_emptyBox->setObjectName(QStringLiteral("emptySequence"));
    m_emptyBox->setAttribute(Qt::WA_StyledBackground);
    auto *emptyLayout = new QVBoxLayout(m_emptyBox);
    emptyLayout->setContentsMargins(16, 16, 16, 16);
    m_emptyText->setText(QStringLiteral("No sections in insertion sequence. Use \"Add Tab\", \"Add Enter\", \"Add Text\", "
                                        "\"Add Section\", or \"Reset to Default\" above."));
    m_emptyText->setWordWrap(true);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setTextStyle(13);
    emptyLayout->addWidget(m_emptyText);
    column->addWidget(m_emptyBox);
    // Stays hidden until refreshControls() finds m_items empty.
    m_emptyBox->hide();

    m_list->setSpacing(8);
    column->addWidget(m_list);

    // Tab and Enter rows are stored under their token as the type; "Add Text" makes a text entry
    // with empty text.
    connect(m_addTab, &QPushButton::clicked, this, [this] { append(QString::fromLatin1(notetokens::tab)); });
    connect(m_addEnter, &QPushButton::clicked, this, [this] { append(QString::fromLatin1(notetokens::enter)); });
    connect(m_addText, &QPushButton::clicked, this, [this] { append(QStringLiteral("text")); });
    // The section menu lists only the sections not yet in the sequence, and each entry appends its
    // section.
    connect(m_addSection, &QPushButton::clicked, this, &NoteInsertionOrderManager::openSectionMenu);
    connect(m_reset, &QPushButton::clicked, this, &NoteInsertionOrderManager::resetToDefault);
    // Drops from the list arrive as an old and a new index, which reorder() turns into a move of
    // m_items.
    connect(m_list, &ReorderableList::reorderRequested, this, &NoteInsertionOrderManager::reorder);

    // Runs on each theme change, so the label colours, the dashed box's style sheet and the button
    // icons follow the active theme.
    ThemeFollower::attach(this, [this, description] {
        const ColorScheme &c = activeTheme().colors;
        setTextColor(description, c.onSurfaceVariant);
        setTextColor(m_emptyText, c.onSurfaceVariant);
        m_emptyBox->setStyleSheet(QStringLiteral("#emptySequence { background: %1; border: 1px dashed %2; border-radius: 10px; }")
                                      .arg(styleSheetColor(c.surfaceContainerLow), styleSheetColor(c.outlineVariant)));
        const std::pair<QPushButton *, const char *> icons[] = {{m_reset, "restore"},      {m_addTab, "keyboard_tab"},
                                                                 {m_addEnter, "keyboard_return"}, {m_addText, "short_text"},
                                                                 {m_addSection, "add"}};
        for (const auto &[button, icon] : icons)
            button->setIcon(materialicon::icon(QString::fromLatin1(icon), c.primary));
    });
    // Sets the Add Section label and shows the empty box before any stored list has been read.
    refreshControls();
    m_ref.setBuild([this] { build(); });
}

NoteInsertionOrderManager::~NoteInsertionOrderManager()
{
    // A text entry typed in less than 600 ms ago is saved now instead of lost; after that no
    // box may call back into the editor while the rows are destroyed.
    bool pending = false;
    // Every text field is detached, pending or not, so that no callback reaches the editor while
    // it is being torn down.
    for (NoteOrderRow *row : rows()) {
        if (TextSectionField *field = row->textField()) {
            pending = pending || field->hasPendingCommit();
            field->detach();
        }
    }
    // onChanged has already copied each keystroke into m_items, so the serialized sequence
    // includes the text that was still waiting for its commit.
    if (pending)
        saveSequence();
}

QList<NoteOrderRow *> NoteInsertionOrderManager::rows() const
{
    QList<NoteOrderRow *> result;
    for (int i = 0; i < m_list->rowCount(); ++i)
        result.append(static_cast<NoteOrderRow *>(m_list->row(i)));
    return result;
}

void NoteInsertionOrderManager::build()
{
    // Reads the stored sequence through m_ref and reconciles the rows with it.
    keepInStep(m_ref.watch(noteInsertionOrderPrefProvider));
}

void NoteInsertionOrderManager::keepInStep(const QStringList &stored)
{
    const QStringList tokens = serialized(m_items);
    // Any one of the three matches keeps the rows as they are, with their ids, boxes and focus.
    if (tokens == stored || onlyTheTypedTextDiffers(stored, tokens) || isEarlierOwnSave(stored))
        return;
    // Each parsed item gets a fresh id, so syncRows() replaces every row and any text box loses
    // its focus.
    QList<NoteOrderItem> items;
    items.reserve(stored.size());
    for (const QString &token : stored)
        items.append(NoteOrderItem::fromSerialized(token));
    m_items = items;
    syncRows();
}

// While a text entry has the focus, a stored list that differs from the rows only in that
// entry's text is the echo of an earlier save of it: the physician goes on typing in the same
// box.
bool NoteInsertionOrderManager::onlyTheTypedTextDiffers(const QStringList &stored, const QStringList &tokens) const
{
    // A different length means a row was added or removed, which is never just typing.
    if (stored.size() != tokens.size())
        return false;
    const QWidget *focus = QApplication::focusWidget();
    int typing = -1;
    const QList<NoteOrderRow *> shown = rows();
    for (int i = 0; i < shown.size(); ++i) {
        // The row whose text box holds the application focus; when there is none, nothing is being
        // typed and the check fails.
        if (const TextSectionField *field = shown[i]->textField(); field && field->box() == focus)
            typing = i;
    }
    if (typing < 0 || typing >= m_items.size() || !m_items[typing].isText())
        return false;
    for (int i = 0; i < stored.size(); ++i) {
        if (i == typing) {
            // The typed row's stored token only has to still be a text token; its text may lag
            // behind the box.
            if (!NoteOrderItem::fromSerialized(stored[i]).isText())
                return false;
        } else if (stored[i] != tokens[i]) {
            return false;
        }
    }
    return true;
}

// Saves overlap when the physician changes the rows faster than the profile answers ("Add
// Enter", then "Add Text" and typing): the first save's list comes back after the second change
// was made, and taking it would drop the newer rows and the text typed into them.
bool NoteInsertionOrderManager::isEarlierOwnSave(const QStringList &stored) const
{
    const QList<QStringList> &lists = m_ownSaves->lists;
    // With one save under way, the list can only be that save's own, so the check needs at least
    // two. For example, if saves of A and then B are under way, lists is [A, B], so a stored A is
    // ignored; a stored B is the last one and normally already equals the rows.
    return m_ownSaves->underWay > 0 && lists.size() > 1 && lists.indexOf(stored) >= 0 && lists.last() != stored;
}

// Makes the shown rows match m_items by id: a row whose id stays keeps its widget (and so its
// box and focus), new ids get new rows, gone ids lose theirs.
void NoteInsertionOrderManager::syncRows()
{
    // Walks backwards so that removing a row does not shift the rows still to be visited.
    for (int i = m_list->rowCount() - 1; i >= 0; --i) {
        auto *row = static_cast<NoteOrderRow *>(m_list->row(i));
        if (indexOfId(row->id()) < 0) {
            if (TextSectionField *field = row->textField())
                field->detach(); // its row is gone: its text is no longer part of the sequence
            m_list->removeRow(i);
        }
    }
    for (int i = 0; i < m_items.size(); ++i) {
        const NoteOrderItem &item = m_items[i];
        int at = -1;
        // Searches only from i onwards, because rows before i are already in place.
        for (int j = i; j < m_list->rowCount(); ++j) {
            if (static_cast<NoteOrderRow *>(m_list->row(j))->id() == item.id)
                at = j;
        }
        if (at < 0) {
            NoteOrderRow *row = makeRow(item);
            m_list->insertRow(i, row, row->handle());
        } else if (at != i) {
            m_list->moveRow(at, i);
        }
        auto *row = static_cast<NoteOrderRow *>(m_list->row(i));
        // Positions are shown counting from 1.
        row->setPosition(i + 1);
        if (TextSectionField *field = row->textField())
            field->setText(item.text);
    }
    // Runs after every sync so the Add Section count and the empty-state box follow m_items.
    refreshControls();
}

NoteOrderRow *NoteInsertionOrderManager::makeRow(const NoteOrderItem &item)
{
    auto *row = new NoteOrderRow(item);
    // Removing deletes the row: not while its own button is still handling the click.
    connect(row, &NoteOrderRow::removeRequested, this, &NoteInsertionOrderManager::remove, Qt::QueuedConnection);
    if (TextSectionField *field = row->textField()) {
        const QString id = item.id;
        // The item is found by id, not by position, because the row may have moved since the field
        // was made; keystrokes only update m_items, and saving waits for onCommit.
        field->onChanged = [this, id](const QString &text) {
            const int index = indexOfId(id);
            if (index >= 0)
                m_items[index].text = text;
        };
        field->onCommit = [this] { saveSequence(); };
    }
    return row;
}

void NoteInsertionOrderManager::refreshControls()
{
    // The button's label carries the count of missing sections, and the button is disabled once
    // none is missing.
    const QStringList missing = noteorder::missingSections(m_items);
    if (missing.isEmpty()) {
        m_addSection->setText(QStringLiteral("All Sections Added"));
        m_addSection->setEnabled(false);
        setPlainToolTip(m_addSection, QStringLiteral("All sections are currently included"));
    } else {
        m_addSection->setText(QStringLiteral("Add Section (%1)").arg(missing.size()));
        m_addSection->setEnabled(true);
        setPlainToolTip(m_addSection, QStringLiteral("Add a note section"));
    }
    m_emptyBox->setVisible(m_items.isEmpty());
    m_list->setVisible(!m_items.isEmpty());
}

int NoteInsertionOrderManager::indexOfId(const QString &id) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == id)
            return i;
    }
    return -1;
}

void NoteInsertionOrderManager::append(const QString &type)
{
    m_items.append(NoteOrderItem::make(type));
    syncRows();
    saveSequence();
}

void NoteInsertionOrderManager::remove(const QString &id)
{
    const int index = indexOfId(id);
    // A queued request for a row that is already gone is ignored.
    if (index < 0)
        return;
    m_items.removeAt(index);
    syncRows();
    saveSequence();
}

void NoteInsertionOrderManager::reorder(int oldIndex, int newIndex)
{
    // An old index outside m_items is ignored.
    if (oldIndex < 0 || oldIndex >= m_items.size())
        return;
    // The list counts the new index before the row is taken out.
    if (oldIndex < newIndex)
        --newIndex;
    // Worked example: dropping row 0 below the last of three rows arrives as newIndex 3; it
    // becomes 2 after the decrement and stays 2 after clamping.
    newIndex = std::clamp(newIndex, 0, int(m_items.size()) - 1);
    m_items.move(oldIndex, newIndex);
    syncRows();
    saveSequence();
}

void NoteInsertionOrderManager::openSectionMenu()
{
    const QStringList missing = noteorder::missingSections(m_items);
    // No menu is opened when every section is already present.
    if (missing.isEmpty())
        return;
    auto *menu = new QMenu(this);
    // A new menu is made on each click, and WA_DeleteOnClose frees it once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const ColorScheme &c = activeTheme().colors;
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid %2; padding: 6px 0px; font-size: 14px; }"
                                       "QMenu::item { color: %3; padding: 8px 24px 8px 12px; }"
                                       "QMenu::item:selected { background: %4; }"
                                       "QMenu::icon { padding-left: 12px; }")
                            .arg(styleSheetColor(c.surfaceContainer), styleSheetColor(c.outlineVariant),
                                 styleSheetColor(c.onSurface), styleSheetColor(withOpacity(c.primary, 0.12))));
    for (const QString &section : missing) {
        QAction *action = menu->addAction(materialicon::icon(noteorder::iconOf(section), activeTheme().colors.primary),
                                          menuText(noteorder::titleOf(section)));
        action->setData(section);
        connect(action, &QAction::triggered, this, [this, section] { append(section); });
    }
    // Pops up just below the button's bottom-left corner.
    menu->popup(m_addSection->mapToGlobal(QPoint(0, m_addSection->height())));
}

void NoteInsertionOrderManager::resetToDefault()
{
    // Disabled until enableAfter() sees the reset end, so repeated clicks do not start overlapping
    // resets.
    m_reset->setEnabled(false);
    // The rows then follow the stored sequence by themselves.
    QCoro::Task<bool> reset = awaitReportingFailure(m_ref.notifier(noteInsertionOrderPrefProvider).resetToDefault(),
                                                    m_ref.read(snackbarMessageProvider), kResetFailed);
    runDetached(enableAfter(std::move(reset), QPointer<QPushButton>(m_reset)));
}

namespace {

// Awaits a save and counts it as ended, failed or not; once none is under way only the latest
// list is remembered.
QCoro::Task<> countedSave(QCoro::Task<> save, std::weak_ptr<OwnSequenceSaves> saves)
{
    // The count is lowered in a destructor, so it still happens when the awaited save throws or
    // the coroutine frame is destroyed.
    struct Ended
    {
        std::weak_ptr<OwnSequenceSaves> saves;
        ~Ended()
        {
            // If the editor is gone, the record has expired and nothing is counted. After saves of
            // A and then B have both ended, lists becomes [B].
            if (const auto own = saves.lock(); own && --own->underWay == 0 && !own->lists.isEmpty())
                own->lists = {own->lists.last()};
        }
    } ended{std::move(saves)};
    co_await std::move(save);
}

} // namespace

void NoteInsertionOrderManager::saveSequence()
{
    // Without a scope there is nothing to write to, and no save is recorded.
    if (!m_ref.hasScope())
        return;
    const QStringList order = serialized(m_items);
    // Recorded before the save starts, so an echo that arrives while it is running is recognised
    // by isEarlierOwnSave().
    m_ownSaves->lists.append(order);
    ++m_ownSaves->underWay;
    runReportingFailure(countedSave(m_ref.notifier(noteInsertionOrderPrefProvider).setOrder(order), m_ownSaves),
                        m_ref.read(snackbarMessageProvider), kSaveFailed);
}

} // namespace kelvo
