#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

namespace kelvo {

// An action's colour as two shades of its Material colour: the colour itself (500) and its
// dark shade (800), which the light theme writes with.
struct HotKeySwatch
{
    QColor color;
    QColor shade800;

    friend bool operator==(const HotKeySwatch &, const HotKeySwatch &) = default;
};

// What one key combination does, as the hot-key view lists it.
struct HotKeyActionInfo
{
    QString title{};
    QString description{};
    QString iconName{}; // a Material icon name
    HotKeySwatch color{};
    QStringList keys{}; // "Ctrl" or "Shift", then the stored key name ("F12", "*", ...)

    friend bool operator==(const HotKeyActionInfo &, const HotKeyActionInfo &) = default;
};

} // namespace kelvo
