/*
 * Holds a fixed table of settings panes keyed by the names the permissions channel sends, each
 * with an address for another back end and a list of candidate desktop programs. settingsPaneFor
 * looks a key up by exact comparison and falls back to a pane with an empty key and no programs.
 * openSettingsPane tries the pane's programs in order and starts the first one the finder locates.
 */
#include "host/settings_panes.h"

namespace kelvo {

namespace {

// Shared by the functionKeys and missionControl panes, so both open the same keyboard settings.
QList<SettingsProgram> keyboardSettings()
{
    return {{QStringLiteral("gnome-control-center"), {QStringLiteral("keyboard")}},
            {QStringLiteral("systemsettings"), {QStringLiteral("kcm_keyboard")}}};
}

} // namespace

const QList<SettingsPane> &settingsPanes()
{
    // Built on the first call and kept for the life of the process, so the references handed out
    // stay valid.
    static const QList<SettingsPane> panes{
        // X11 has no accessibility trust and no screen-capture permission to grant.
        {QStringLiteral("accessibility"),
         QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"),
         {}},
        {QStringLiteral("microphone"),
         QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"),
         {{QStringLiteral("pavucontrol"), {QStringLiteral("--tab=4")}},
          {QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}},
          {QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}}}},
        {QStringLiteral("screen"),
         QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"),
         {}},
        {QStringLiteral("functionKeys"),
         QStringLiteral("x-apple.systempreferences:com.apple.Keyboard-Settings.extension?FunctionKeys"),
         keyboardSettings()},
        {QStringLiteral("missionControl"),
         QStringLiteral("x-apple.systempreferences:com.apple.Desktop-Settings.extension?Shortcuts"),
         keyboardSettings()},
        {QStringLiteral("touchBar"),
         QStringLiteral("x-apple.systempreferences:com.apple.Keyboard-Settings.extension?TouchBarSettings"),
         {}},
    };
    return panes;
}

const SettingsPane &fallbackPane()
{
    static const SettingsPane pane{
        QString(), QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_All"), {}};
    return pane;
}

const SettingsPane &settingsPaneFor(const QString &key)
{
    for (const SettingsPane &pane : settingsPanes()) {
        // QString equality is case-sensitive, so a key that differs only in letter case gets the
        // fallback.
        if (pane.key == key)
            return pane;
    }
    // The fallback lists no programs, so an unknown key makes openSettingsPane return false and
    // start nothing.
    return fallbackPane();
}

bool openSettingsPane(const QString &key, const ProgramFinder &find, const ProgramStarter &start)
{
    for (const SettingsProgram &candidate : settingsPaneFor(key).linuxPrograms) {
        const QString program = find(candidate.program);
        // Only the first program found is started: if that start fails, false comes back without
        // trying the next candidate.
        if (!program.isEmpty())
            return start(program, candidate.arguments);
    }
    return false;
}

} // namespace kelvo
