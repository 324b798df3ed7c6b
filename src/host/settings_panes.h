#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kelvo {

// A settings program of the Linux desktop and its arguments (fixed here, never from outside).
struct SettingsProgram
{
    QString program;
    QStringList arguments;
};

// A settings pane the application links to, by the key the permissions channel names it.
struct SettingsPane
{
    QString key;
    // The System Settings address a macOS back end opens.
    QString macAddress;
    // The desktop's settings programs that show the matching settings, the first installed wins;
    // none where the Linux desktop has no such setting.
    QList<SettingsProgram> linuxPrograms;
};

// The panes in the order their keys are compared; a key that matches none gets fallbackPane().
const QList<SettingsPane> &settingsPanes();
const SettingsPane &fallbackPane();
const SettingsPane &settingsPaneFor(const QString &key);

// Starts a program on its own; false when it could not be started.
using ProgramStarter = std::function<bool(const QString &program, const QStringList &arguments)>;
// Finds an installed program by name; empty when it is not installed.
using ProgramFinder = std::function<QString(const QString &name)>;

// Opens the desktop's settings for `key`: starts the first installed program of its pane.
// False when the pane has none installed (nothing opens then).
bool openSettingsPane(const QString &key, const ProgramFinder &find, const ProgramStarter &start);

} // namespace kelvo
