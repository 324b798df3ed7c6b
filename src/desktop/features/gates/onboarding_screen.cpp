/*
 * Builds the onboarding screen's compact bar and its full card, and fills the texts that depend on
 * the keys. The constructor hands buildCompact and buildFull to setForms and registers build with
 * the WidgetRef. build watches the three key providers and rewrites the reminder and the eleven
 * instruction labels that buildInstructionsSection collected in m_instructions; those labels are
 * created empty. The static reminderText and instructions make the strings from the key names
 * alone. getStarted reads permissionsProvider once and either shows the permissions message or
 * stores onboarding as completed.
 */
#include "desktop/features/gates/onboarding_screen.h"

#include "core/providers/hot_key_settings.h"
#include "core/providers/onboarding_completed.h"
#include "core/providers/permissions_provider.h"
#include "core/providers/snackbar_provider.h"
#include "core/theme/theme_color.h"
#include "desktop/features/gates/gate_button.h"
#include "desktop/features/gates/location_selector.h"
#include "desktop/features/gates/macos_permissions.h"
#include "desktop/features/reported_action.h"
#include "desktop/features/settings/hot_keys/hot_key_config_widget.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/tap_gestures.h"
#include "desktop/window/full_window_restore.h"
#include "platform/async/detached_task.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// The width limit passed to addGateCard for the full card.
constexpr int kCardMaxWidth = 800;
// The vertical gap between the card's sections, from the welcome title down to Get Started.
constexpr int kSectionSpacing = 28;

// The icons of the eleven instructions, in order.
const char *const kInstructionIcons[] = {
    "computer", "auto_awesome", "medical_services", "photo_camera", "document_scanner", "task_alt",
    "repeat",   "mic",          "badge",            "edit_note",    "content_paste",
};

// A tinted rounded box.
class TintedBox final : public QFrame
{
public:
    // The style sheet targets #reminderBox by object name, so the fill and border do not spread to
    // the icon and label inside. The fill is the primary container colour at 55% opacity, and the
    // border is the primary colour at 25%.
    explicit TintedBox(QWidget *parent)
        : QFrame(parent)
    {
        setObjectName(QStringLiteral("reminderBox"));
        ThemeFollower::attach(this, [this] {
            const ColorScheme &c = activeTheme().colors;
            setStyleSheet(QStringLiteral("#reminderBox { background-color: %1; border: 1px solid %2; border-radius: 12px; }")
                              .arg(styleSheetColor(withOpacity(c.primaryContainer, 0.55)),
                                   styleSheetColor(withOpacity(c.primary, 0.25))));
        });
    }
};

// A label with a size, a weight and word wrap on; the wrap lets long instructions grow downward
// inside the capped card.
PlainLabel *wrappingText(const QString &text, int pixelSize, int weight, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setTextStyle(pixelSize, weight);
    label->setWordWrap(true);
    return label;
}

} // namespace

OnboardingScreen::OnboardingScreen(QWidget *parent)
    : GateScreen(parent)
    , m_ref(this)
{
    setObjectName(QStringLiteral("onboardingScreen"));
    setForms(buildCompact(), buildFull());
    // build fills the reminder and the instruction labels, which the sections above leave empty.
    m_ref.setBuild([this] { build(); });
}

// Example: start F1, end F2 and insert F3 give "Remember: all primary workflows run on just three
// keys—F1 (Start), F2 (Stop), and F3 (Insert Note). Holding Ctrl or Shift allows quick secondary
// shortcuts."
QString OnboardingScreen::reminderText(const QString &start, const QString &end, const QString &insert)
{
    return QStringLiteral("Remember: all primary workflows run on just three keys\u2014") + start
           + QStringLiteral(" (Start), ") + end + QStringLiteral(" (Stop), and ") + insert
           + QStringLiteral(" (Insert Note). Holding Ctrl or Shift allows quick secondary shortcuts.");
}

// Returns eleven strings in the order of kInstructionIcons. Four of them use combinations built
// here; with start F1, for example, the seventh says "Ctrl + F1" and the eighth says "Shift + F1".
QStringList OnboardingScreen::instructions(const QString &start, const QString &end, const QString &insert)
{
    const QString ctrlStart = QStringLiteral("Ctrl + ") + start;
    const QString shiftStart = QStringLiteral("Shift + ") + start;
    const QString shiftEnd = QStringLiteral("Shift + ") + end;
    const QString ctrlInsert = QStringLiteral("Ctrl + ") + insert;
    return {
        QStringLiteral("To start with a new patient, open up the patient in your EMR to the initial ED Workflow view, "
                       "then press the Start hotkey (")
            + start + QStringLiteral(")."),
        QStringLiteral("The app will automatically pull the visible information from your screen, including the "
                       "patient details, triage review, and initial vitals."),
        QStringLiteral("You may now begin seeing the patient like you normally would."),
        QStringLiteral("Any time you see more details on the screen that you want to capture for your note, such as "
                       "lab or imaging results or a previous note, just press the Start/Send Picture hotkey (")
            + start + QStringLiteral(") again."),
        QStringLiteral("Once you are finished with the patient, you can speak a short summary of findings or "
                       "assessment or plan if you hadn't spoken them out loud to the patient already, then press the "
                       "Stop hotkey (")
            + end
            + QStringLiteral("). This will prompt the app to use all of the pictures you sent and the audio of your "
                             "interaction to generate a complete note."),
        QStringLiteral("The generation will be completed in the background, and you can start with a new patient "
                       "while the previous one is being generated."),
        QStringLiteral("When you need to add more information to a patient's note, you can either start the same way "
                       "with a picture of the patient's details, or press ")
            + ctrlStart
            + QStringLiteral(" to start directly on the current patient selected in Kelvo without a new screenshot."),
        QStringLiteral("To record audio without capturing a screenshot, press the Audio-Only hotkey (") + shiftStart
            + QStringLiteral("). This starts an unassigned audio recording that you can assign to a patient later."),
        QStringLiteral("To create or identify a patient before talking with them\u2014such as prior to going to see "
                       "them with the mobile companion\u2014open their chart on your screen and press the Identify "
                       "Patient hotkey (")
            + shiftEnd
            + QStringLiteral("). This captures the current screen and runs patient identification directly to create "
                             "or select the patient in Kelvo without recording audio."),
        QStringLiteral("When you are done with a patient and ready to generate their note, open an ED Note in the EMR, "
                       "click into the History of Present Illness section, and press the Insert Note hotkey (")
            + insert
            + QStringLiteral("). Give it a few seconds to populate each section. You can then edit the note as needed. "
                             "After inserting the note, the patient is moved to the \"Completed\" section of the app. "
                             "You can find them and right click to \"Un-complete\" them if you need to continue "
                             "working on them."),
        QStringLiteral("If you are using a different note format than the ED Note Template, you can use the Paste "
                       "Whole Note hotkey (")
            + ctrlInsert + QStringLiteral(") to insert the entire note in one text block."),
    };
}

// The label is made without a parent and passed to the bar. Tap and double tap do the same thing;
// runDetached lets the handlers start the restore without awaiting it.
QWidget *OnboardingScreen::buildCompact()
{
    auto *label = new PlainLabel(QStringLiteral("Learn Kelvo"));
    label->setTextStyle(15, 600);
    label->setAlignment(Qt::AlignCenter);
    label->setElideMode(Qt::ElideRight);
    auto *bar = new CompactGateBar(label, QStringLiteral("Drag to move, tap to restore"), this);
    bar->gestures()->onTap = [] { runDetached(restoreFullWindow()); };
    bar->gestures()->onDoubleTap = [] { runDetached(restoreFullWindow()); };
    return bar;
}

// The sections are children of the card widget that owns the layout, which is why parentWidget is
// taken from the layout returned by addGateCard.
QWidget *OnboardingScreen::buildFull()
{
    auto *full = new QWidget(this);
    full->setObjectName(QStringLiteral("onboardingFull"));
    QVBoxLayout *card = addGateCard(full, kCardMaxWidth);
    QWidget *cardWidget = card->parentWidget();

    PlainLabel *welcome = wrappingText(QStringLiteral("Welcome to Kelvo"), 28, 700, cardWidget);
    welcome->setAlignment(Qt::AlignCenter);
    card->addWidget(welcome);
    card->addSpacing(kSectionSpacing);
    card->addWidget(buildSettingsSection(cardWidget));
    card->addSpacing(kSectionSpacing);
    card->addWidget(buildInstructionsSection(cardWidget));
    card->addSpacing(kSectionSpacing);
    m_location = new LocationSelector(cardWidget);
    card->addWidget(m_location);
    card->addSpacing(kSectionSpacing);
    m_permissions = new MacOSPermissions(cardWidget);
    card->addWidget(m_permissions);
    card->addSpacing(kSectionSpacing);

    auto *getStarted = new GateButton(QStringLiteral("Get Started"), QStringLiteral("rocket_launch"),
                                      GateButton::Look::Filled, cardWidget);
    getStarted->setObjectName(QStringLiteral("getStartedButton"));
    getStarted->setMinimumWidth(220);
    m_getStarted = getStarted;
    // Get Started calls the public getStarted, so a click and a direct call run the same checks.
    connect(m_getStarted, &QPushButton::clicked, this, &OnboardingScreen::getStarted);
    card->addWidget(m_getStarted, 0, Qt::AlignHCenter);
    return full;
}

QWidget *OnboardingScreen::buildSettingsSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    // The circled 3.
    auto *three = new PlainLabel(QStringLiteral("3"), section);
    three->setObjectName(QStringLiteral("threeKeysBadge"));
    three->setTextStyle(18, 800);
    three->setAlignment(Qt::AlignCenter);
    // The fixed 34 by 34 size, together with the 17 px radius set in the theme handler, makes the
    // badge a circle.
    three->setFixedSize(34, 34);
    header->addWidget(three, 0, Qt::AlignTop);
    PlainLabel *title = wrappingText(QStringLiteral("Simple by Design: Only 3 Keys Needed"), 19, 700, section);
    header->addWidget(title, 1, Qt::AlignVCenter);
    column->addLayout(header);
    column->addSpacing(8);
    PlainLabel *text = wrappingText(
        QStringLiteral("Kelvo keeps clinical documentation effortless with just three primary keys. Customize them "
                       "below or pick a preset layout that matches your computer."),
        14, 400, section);
    column->addWidget(text);
    column->addSpacing(16);
    m_hotKeys = new HotKeyConfigWidget(false, section);
    column->addWidget(m_hotKeys);

    // three and text are children of section, so the captured pointers live as long as the section
    // that the follower is attached to.
    ThemeFollower::attach(section, [three, text] {
        const ColorScheme &c = activeTheme().colors;
        three->setStyleSheet(QStringLiteral("#threeKeysBadge { color: %1; background-color: %2; border-radius: 17px; }")
                                 .arg(styleSheetColor(c.onPrimary), styleSheetColor(c.primary)));
        setTextColor(text, c.onSurfaceVariant);
    });
    return section;
}

QWidget *OnboardingScreen::buildInstructionsSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(wrappingText(QStringLiteral("How to use Kelvo:"), 19, 700, section));
    column->addSpacing(12);

    auto *box = new TintedBox(section);
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 12, 14, 12);
    boxRow->setSpacing(12);
    auto *touch = new IconView(QStringLiteral("touch_app"), 24, box);
    touch->setColorRole(&ColorScheme::primary);
    boxRow->addWidget(touch, 0, Qt::AlignTop);
    // Created empty; build sets the reminder text from the current keys.
    m_reminder = wrappingText(QString(), 14, 500, box);
    m_reminder->setObjectName(QStringLiteral("keysReminder"));
    boxRow->addWidget(m_reminder, 1);
    column->addWidget(box);
    column->addSpacing(14);

    // One item per icon. Appending in loop order keeps m_instructions aligned with the list that
    // instructions returns, which build relies on index by index.
    for (const char *icon : kInstructionIcons) {
        PlainLabel *text = nullptr;
        // buildInstructionItem hands its label back through the out parameter, so the label can be
        // collected here.
        column->addWidget(buildInstructionItem(QString::fromLatin1(icon), section, &text));
        column->addSpacing(12);
        m_instructions.append(text);
    }
    return section;
}

// Returns the row widget and writes its text label to *text, which must therefore point to valid
// storage.
QWidget *OnboardingScreen::buildInstructionItem(const QString &icon, QWidget *parent, PlainLabel **text)
{
    auto *item = new QWidget(parent);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto *glyph = new IconView(icon, 22, item);
    glyph->setColorRole(&ColorScheme::primary);
    row->addWidget(glyph, 0, Qt::AlignTop);
    *text = wrappingText(QString(), 14, 400, item);
    row->addWidget(*text, 1);
    return item;
}

// Reads the labels as they stand, so the texts are empty until build has run.
QStringList OnboardingScreen::instructionTexts() const
{
    QStringList texts;
    for (const PlainLabel *label : m_instructions)
        texts << label->text();
    return texts;
}

// texts.value(i) gives an empty string for an index the list lacks, so a label beyond the eleven
// strings would be blanked rather than read out of range.
void OnboardingScreen::build()
{
    const QString start = m_ref.watch(startKeyProvider);
    const QString end = m_ref.watch(endKeyProvider);
    const QString insert = m_ref.watch(insertKeyProvider);
    m_reminder->setText(reminderText(start, end, insert));
    const QStringList texts = instructions(start, end, insert);
    for (int i = 0; i < m_instructions.size(); ++i)
        m_instructions[i]->setText(texts.value(i));
}

void OnboardingScreen::getStarted()
{
    // The permissions, the snackbar and the completion notifier are all reached through m_ref, so
    // without a scope the button does nothing.
    if (!m_ref.hasScope())
        return;
    const AsyncValue<AppPermissions> state = m_ref.read(permissionsProvider);
    const AppPermissions *granted = state.valueOrNull();
    // All of these must hold: a value present, no error, and all three flags granted. For example,
    // a value with microphone false shows the message and saves nothing.
    const bool all = granted && !state.hasError() && granted->accessibility && granted->microphone
                     && granted->screenRecording;
    const std::shared_ptr<SnackbarMessenger> messenger = m_ref.read(snackbarMessageProvider);
    if (!all) {
        messenger->setMessage(QStringLiteral("Please grant all permissions"), kPermissionsMessageDuration);
        return;
    }
    // set(true) returns a task. If saving fails, the failure texts go to the messenger that was
    // read above.
    runReportingFailure(m_ref.notifier(onBoardingCompletedProvider).set(true), messenger,
                        FailureReport{QStringLiteral("Failed to complete onboarding: "),
                                      QStringLiteral("Could not save your onboarding, please try again")});
}

} // namespace kelvo
