/*
 * Lays out the Settings tab as one column of titled blocks with their controls, a bordered hot-key
 * box and the microphone section. The theme choice works both ways through appThemeModeProvider:
 * build watches it to mark a segment, and a chosen segment writes it back. The tutorial button
 * stores a cleared onboarding flag through runReportingFailure, so a failed save shows a snackbar
 * rather than reaching the error hooks.
 */
#include "desktop/features/settings/dialog/application_settings_view.h"

#include "core/providers/local_settings.h"
#include "core/providers/onboarding_completed.h"
#include "core/providers/snackbar_provider.h"
#include "core/theme/theme_kind.h"
#include "desktop/features/gates/location_selector.h"
#include "desktop/features/reported_action.h"
#include "desktop/features/settings/dialog/microphone_section.h"
#include "desktop/features/settings/dialog/view_parts.h"
#include "desktop/features/settings/hot_keys/hot_key_config_widget.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/features/settings/wrap_layout.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/segmented_choice.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// Every described block has this fixed width, so the controls beside them start at the same place
// from one row to the next.
constexpr int kBlockTextWidth = 380;
constexpr int kSectionSpacing = 28;
// Minimum width for the three-segment theme control.
constexpr int kThemeChoiceWidth = 320;

// A title over its explanation, 380 wide.
QWidget *describedBlock(const QString &title, const QString &text, QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setFixedWidth(kBlockTextWidth);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(settingsview::blockTitle(title, block));
    column->addWidget(settingsview::blockText(text, block));
    return block;
}

// The block and its control side by side, the control wrapping below where the width runs out.
QWidget *blockWithControl(QWidget *block, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    // Reparenting into row lets WrapLayout place both widgets, whatever parent the caller gave
    // them.
    auto *wrap = new WrapLayout(row, 24, 12);
    wrap->setContentsMargins(0, 0, 0, 0);
    block->setParent(row);
    control->setParent(row);
    wrap->addWidget(block);
    wrap->addWidget(control);
    return row;
}

// Maps a segment index to a mode in the order the segments are added: 0 System, 1 Light, 2 Dark.
// Any other index, such as -1, gives System.
ThemeMode modeAt(int index)
{
    return index == 1 ? ThemeMode::Light : index == 2 ? ThemeMode::Dark : ThemeMode::System;
}

// The inverse of modeAt, so setSelectedIndex marks the segment that matches the stored mode; any
// mode other than Light or Dark gives 0.
int indexOf(ThemeMode mode)
{
    return mode == ThemeMode::Light ? 1 : mode == ThemeMode::Dark ? 2 : 0;
}

} // namespace

ApplicationSettingsView::ApplicationSettingsView(QWidget *parent)
    : QWidget(parent)
    , m_theme(new SegmentedChoice)
    , m_location(new LocationSelector(this))
    , m_hotKeys(new HotKeyConfigWidget(true))
    , m_tutorial(new QPushButton(QStringLiteral("View Tutorial")))
    , m_microphone(new MicrophoneSection(this))
    , m_ref(this)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(settingsview::heading(QStringLiteral("Application Settings"), this));
    column->addSpacing(20);

    m_theme->addSegment(QStringLiteral("System"), QStringLiteral("brightness_auto"));
    m_theme->addSegment(QStringLiteral("Light"), QStringLiteral("light_mode"));
    m_theme->addSegment(QStringLiteral("Dark"), QStringLiteral("dark_mode"));
    m_theme->setMinimumWidth(kThemeChoiceWidth);
    column->addWidget(blockWithControl(
        describedBlock(QStringLiteral("Theme"), QStringLiteral("Switch between system setting, light mode, or dark mode."), this),
        m_theme, this));
    column->addSpacing(kSectionSpacing);

    column->addWidget(m_location);
    column->addSpacing(kSectionSpacing);

    // This frame is named only; its border comes from the theme callback below.
    auto *hotKeyBox = new QFrame(this);
    hotKeyBox->setObjectName(QStringLiteral("hotKeyBox"));
    auto *hotKeyLayout = new QVBoxLayout(hotKeyBox);
    hotKeyLayout->setContentsMargins(16, 16, 16, 16);
    // Reparented into the box so the 16-pixel padding frames the hot-key widget.
    m_hotKeys->setParent(hotKeyBox);
    hotKeyLayout->addWidget(m_hotKeys);
    column->addWidget(hotKeyBox);
    column->addSpacing(kSectionSpacing);

    m_tutorial->setProperty(themekind::property, themekind::outlinedButton);
    m_tutorial->setIcon(materialicon::icon(QStringLiteral("school")));
    m_tutorial->setCursor(Qt::PointingHandCursor);
    column->addWidget(blockWithControl(
        describedBlock(QStringLiteral("Tutorial"), QStringLiteral("View the onboarding tutorial to learn how to use Kelvo."), this),
        m_tutorial, this));
    column->addSpacing(kSectionSpacing);

    column->addWidget(settingsview::divider(this));
    column->addSpacing(kSectionSpacing);
    column->addWidget(settingsview::heading(QStringLiteral("Microphone Settings"), this));
    column->addSpacing(16);
    column->addWidget(m_microphone);

    // A chosen segment only writes the provider; the marked segment follows when build runs on the
    // watched value.
    connect(m_theme, &SegmentedChoice::chosen, this,
            [this](int index) { m_ref.notifier(appThemeModeProvider).set(modeAt(index)); });
    connect(m_tutorial, &QPushButton::clicked, this, [this] { viewTutorial(); });

    ThemeFollower::attach(this, [hotKeyBox] {
        const ColorScheme &colors = activeTheme().colors;
        // QColor::name() gives the #rrggbb form, which drops any alpha the colour has, unlike the
        // styleSheetColor calls in the other views.
        hotKeyBox->setStyleSheet(QStringLiteral("QFrame#hotKeyBox { border: 1px solid %1; border-radius: 12px; }")
                                     .arg(colors.outlineVariant.name()));
    });
    m_ref.setBuild([this] { build(); });
}

void ApplicationSettingsView::build()
{
    m_theme->setSelectedIndex(indexOf(m_ref.watch(appThemeModeProvider)));
}

// The snackbar messenger is read once here and passed on, so the detached task keeps it even if
// this view is closed.
void ApplicationSettingsView::viewTutorial()
{
    // The router's onboarding gate shows the tutorial once the flag is stored.
    runReportingFailure(m_ref.notifier(onBoardingCompletedProvider).set(false), m_ref.read(snackbarMessageProvider),
                        {QStringLiteral("Failed to open the tutorial: "), QStringLiteral("Could not open the tutorial.")});
}

} // namespace kelvo
