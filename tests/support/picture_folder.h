#pragma once

// Where screen tests write their pictures: build/screenshots/ (KELVO_BINARY_DIR/screenshots).

#include "core/theme/brightness.h"

#include <QDir>
#include <QString>

namespace kelvo::test {

inline QString pictureFolder()
{
    const QString folder = qEnvironmentVariable("KELVO_BINARY_DIR") + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// "light" or "dark", for picture names.
inline QString brightnessName(Brightness brightness)
{
    return brightness == Brightness::Light ? QStringLiteral("light") : QStringLiteral("dark");
}

} // namespace kelvo::test
