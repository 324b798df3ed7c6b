#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

class UserModel;

// The tabs of the settings dialog, in the order of its rail.
enum class SettingsTab { profile, settings, notePrefs, about, signOut, developer };

// "_SettingsTab." followed by the value's name (what a log line or a test names a tab by).
QString settingsTabText(SettingsTab tab);
// The rail's label and its Material icons (outlined, and filled while selected).
QString settingsTabLabel(SettingsTab tab);
QString settingsTabIcon(SettingsTab tab);
QString settingsTabSelectedIcon(SettingsTab tab);

// The tabs the dialog shows for a profile: the five for everybody, and the developer tools when
// a profile value says the physician is a developer.
QList<SettingsTab> settingsTabsFor(const std::optional<UserModel> &profile);

} // namespace kelvo
