/*
 * Assembles the Note Prefs tab: the sequence manager, then one text field per section instruction
 * and one per example note, each wired to a save callback. The set of fields is fixed in the
 * constructor. build() is handed to m_ref and fills the fields from the watched providers.
 * Instruction saves write straight to the section's notifier and report failure through
 * kSaveFailed. Example saves all go through one ExampleNoteSaves object, created on first use. The
 * destructor flushes unsaved typing while m_ref, a member, is still alive.
 */
#include "desktop/features/settings/note_preferences/note_preferences_editor.h"

#include "core/providers/note_preferences.h"
#include "core/providers/snackbar_provider.h"
#include "core/theme/theme_color.h"
#include "core/theme/theme_kind.h"
#include "desktop/features/reported_action.h"
#include "desktop/features/settings/note_preferences/example_note_saves.h"
#include "desktop/features/settings/note_preferences/note_insertion_order_manager.h"
#include "desktop/features/settings/note_preferences/preference_text_field.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// The two texts of a failed instruction save, passed to runReportingFailure together with the
// snack bar message provider.
const FailureReport kSaveFailed{QStringLiteral("[NotePrefs] Failed to save a section instruction: "),
                                QStringLiteral("Failed to save the section instruction.")};

// A section instruction: its label, its stored text and its setter.
struct Section
{
    QString label;
    // watch reads the section's stored text through the ref. setter returns the section's
    // notifier, whose setString does the save.
    std::function<QString(WidgetRef &)> watch;
    std::function<SectionPref &(WidgetRef &)> setter;
};

// Both lambdas capture the provider by value, so the Section they build needs nothing from this
// call once it returns.
template<typename N>
Section section(const char *label, const NotifierProvider<N> &holder)
{
    return {QString::fromLatin1(label), [holder](WidgetRef &ref) { return ref.watch(holder); },
            [holder](WidgetRef &ref) -> SectionPref & { return ref.notifier(holder); }};
}

// The six section instructions, in order.
const QList<Section> &sections()
{
    // The list is built once, on first use. Its order is the order of m_instructions, so build()
    // and saveInstruction() can use the same index i for a field and its section.
    static const QList<Section> list{
        section("History", historyPrefProvider),
        section("ROS", rosPrefProvider),
        section("Physical Exam", physicalExamPrefProvider),
        section("Procedures", proceduresPrefProvider),
        section("Reassessments", reassessmentsPrefProvider),
        section("Assessment & Plan", assessmentAndPlanPrefProvider),
    };
    return list;
}

PlainLabel *heading(const QString &text, int pixels, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setTextStyle(pixels, 700);
    return label;
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setProperty(themekind::property, themekind::divider);
    // A plain QWidget paints a stylesheet background only with this attribute set. Without it the
    // divider would be invisible.
    line->setAttribute(Qt::WA_StyledBackground);
    return line;
}

} // namespace

NotePreferencesEditor::NotePreferencesEditor(QWidget *parent)
    : QWidget(parent)
    , m_sequence(new NoteInsertionOrderManager(this))
    , m_ref(this)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    column->addWidget(heading(QStringLiteral("Note Preferences"), 22, this));
    column->addWidget(m_sequence);
    column->addWidget(divider(this));
    column->addWidget(heading(QStringLiteral("Section AI Instructions"), 18, this));

    auto *info = new QWidget(this);
    info->setObjectName(QStringLiteral("instructionsInfo"));
    info->setAttribute(Qt::WA_StyledBackground);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(14, 12, 14, 12);
    infoRow->setSpacing(12);
    auto *infoIcon = new IconView(QStringLiteral("info_outline"), 20, info);
    infoIcon->setColorRole(&ColorScheme::primary);
    auto *infoText = new PlainLabel(
        QStringLiteral("Less is usually more with generating notes. You should try Kelvo as-designed first, and only "
                       "then add minimal instructions (in sentence form) as needed for any section you'd like. The AI "
                       "will take these as suggestions for how you like each section, not insert them directly."),
        info);
    infoText->setWordWrap(true);
    infoText->setTextStyle(13);
    infoRow->addWidget(infoIcon, 0, Qt::AlignTop);
    infoRow->addWidget(infoText, 1);
    column->addWidget(info);

    // Each field's callback captures its index i, so a save reaches the matching section. The
    // editedFrom argument is ignored for instructions.
    for (int i = 0; i < sections().size(); ++i) {
        auto *field = new PreferenceTextField(
            sections()[i].label,
            [this, i](const QString &text, const QString &) { saveInstruction(i, text); }, this);
        m_instructions.append(field);
        column->addWidget(field);
    }

    column->addWidget(divider(this));
    column->addWidget(heading(QStringLiteral("Example Notes"), 18, this));
    auto *examplesText = new PlainLabel(
        QStringLiteral("Kelvo comes pre-built for ED note generation and is already tailored for slick and efficient "
                       "documentation while including all the critical components. If you want to try customizing to "
                       "your own style, provide up to three full note examples below. Don't include any PHI."),
        this);
    examplesText->setWordWrap(true);
    examplesText->setTextStyle(13);
    column->addWidget(examplesText);
    // n counts from 1 for the label ("Example Note 1"), and the save callback turns it into the
    // zero-based index n - 1.
    for (int n = 1; n <= int(maxExampleNotes); ++n) {
        auto *field = new PreferenceTextField(
            QStringLiteral("Example Note ") + QString::number(n),
            [this, n](const QString &text, const QString &editedFrom) { saveExample(n - 1, text, editedFrom); }, this);
        // Example fields keep unsaved typing when the note stored at their position changes, for
        // example after an earlier note is removed.
        field->setKeepsTypedText(true);
        m_examples.append(field);
        column->addWidget(field);
    }

    ThemeFollower::attach(this, [info, infoText, examplesText] {
        const ColorScheme &c = activeTheme().colors;
        info->setStyleSheet(QStringLiteral("#instructionsInfo { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                .arg(styleSheetColor(withOpacity(c.primary, 0.08)), styleSheetColor(withOpacity(c.primary, 0.25))));
        setTextColor(infoText, c.onSurface);
        setTextColor(examplesText, c.onSurfaceVariant);
    });
    // Field values reach the fields only through build(), which m_ref runs, and not directly from
    // the constructor.
    m_ref.setBuild([this] { build(); });
}

// The body runs before the members are destroyed, so m_ref still exists when a field's save calls
// back into saveInstruction or saveExample.
NotePreferencesEditor::~NotePreferencesEditor()
{
    // The tab goes away (another tab, the dialog closed): typed text that was never saved is
    // saved now, while the fields can still reach their setters.
    for (PreferenceTextField *field : m_instructions + m_examples)
        field->saveUnsavedAndDetach();
}

// Instruction field i shows the watched text of section i.
void NotePreferencesEditor::build()
{
    for (int i = 0; i < m_instructions.size(); ++i)
        m_instructions[i]->setValue(sections()[i].watch(m_ref));
    const QStringList notes = m_ref.watch(exampleNotesPrefProvider);
    // notes.value(i) gives an empty string for positions past the end of the list. With two stored
    // notes, the third box gets "". The second argument is true when the box's current text is
    // stored at any position, for example a note this box saved that landed at index 0.
    for (int i = 0; i < m_examples.size(); ++i)
        m_examples[i]->setValue(notes.value(i), notes.contains(m_examples[i]->text()));
}

void NotePreferencesEditor::saveInstruction(int section, const QString &text)
{
    // With no state scope above the widget, the save is dropped without any report.
    if (!m_ref.hasScope())
        return;
    // A failed setString is logged and shown as a snack bar by runReportingFailure. The field
    // keeps its text.
    runReportingFailure(sections()[section].setter(m_ref).setString(text), m_ref.read(snackbarMessageProvider),
                        kSaveFailed);
}

void NotePreferencesEditor::saveExample(int index, const QString &text, const QString &editedFrom)
{
    if (!m_ref.hasScope())
        return;
    // Created on the first example save and then reused, so every example save goes through the
    // same object. It gets the scope and snack bar provider as they are at that first save.
    if (!m_exampleSaves)
        m_exampleSaves = std::make_shared<ExampleNoteSaves>(m_ref.scope(), m_ref.read(snackbarMessageProvider));
    m_exampleSaves->save(index, text, editedFrom);
}

} // namespace kelvo
