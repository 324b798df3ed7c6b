#pragma once

#include <QString>

namespace kelvo {

// Which theme the screens use: the one the system asks for, or always light or dark.
enum class ThemeMode {
    System,
    Light,
    Dark,
};

// The stored form: "system", "light" or "dark".
QString themeModeName(ThemeMode mode);

// "light" gives Light, "dark" gives Dark; any other text (other letter case and empty
// included) gives System.
ThemeMode themeModeFromName(const QString &name);

} // namespace kelvo
