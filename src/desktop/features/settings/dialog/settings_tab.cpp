/*
 * Maps each SettingsTab to its log text, rail label and two icon names, with a switch over every
 * enumerator, and builds the tab list for a profile. Each switch ends in an empty-string return
 * that only a value outside the enumerators reaches.
 */
#include "desktop/features/settings/dialog/settings_tab.h"

#include "core/models/user_model.h"

namespace kelvo {

QString settingsTabText(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::profile:
        return QStringLiteral("_SettingsTab.profile");
    case SettingsTab::settings:
        return QStringLiteral("_SettingsTab.settings");
    case SettingsTab::notePrefs:
        return QStringLiteral("_SettingsTab.notePrefs");
    case SettingsTab::about:
        return QStringLiteral("_SettingsTab.about");
    case SettingsTab::signOut:
        return QStringLiteral("_SettingsTab.signOut");
    case SettingsTab::developer:
        return QStringLiteral("_SettingsTab.developer");
    }
    return {};
}

// The label is also the rail entry's button text and accessible name.
QString settingsTabLabel(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::profile:
        return QStringLiteral("Profile");
    case SettingsTab::settings:
        return QStringLiteral("Settings");
    case SettingsTab::notePrefs:
        return QStringLiteral("Note Prefs");
    case SettingsTab::about:
        return QStringLiteral("About");
    case SettingsTab::signOut:
        return QStringLiteral("Sign Out");
    case SettingsTab::developer:
        return QStringLiteral("Developer");
    }
    return {};
}

// These are the names passed to materialicon::pixmap for an entry that is not selected.
QString settingsTabIcon(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::profile:
        return QStringLiteral("person_outline");
    case SettingsTab::settings:
        return QStringLiteral("settings_outlined");
    case SettingsTab::notePrefs:
        return QStringLiteral("note_outlined");
    case SettingsTab::about:
        return QStringLiteral("info_outline");
    case SettingsTab::signOut:
        return QStringLiteral("logout_outlined");
    case SettingsTab::developer:
        return QStringLiteral("developer_mode_outlined");
    }
    return {};
}

// These are the filled counterparts, painted only on the selected entry.
QString settingsTabSelectedIcon(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::profile:
        return QStringLiteral("person");
    case SettingsTab::settings:
        return QStringLiteral("settings");
    case SettingsTab::notePrefs:
        return QStringLiteral("note");
    case SettingsTab::about:
        return QStringLiteral("info");
    case SettingsTab::signOut:
        return QStringLiteral("logout");
    case SettingsTab::developer:
        return QStringLiteral("developer_mode");
    }
    return {};
}

// Developer is always appended last, so indexes 0–4 mean the same tabs with or without it. This
// lets the dialog keep any selection below 5 when the flag goes. No profile, as while loading,
// gives the five tabs.
QList<SettingsTab> settingsTabsFor(const std::optional<UserModel> &profile)
{
    QList<SettingsTab> tabs{SettingsTab::profile, SettingsTab::settings, SettingsTab::notePrefs, SettingsTab::about,
                            SettingsTab::signOut};
    if (profile && profile->isDeveloper())
        tabs.append(SettingsTab::developer);
    return tabs;
}

} // namespace kelvo
