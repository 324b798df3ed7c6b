#pragma once

#include "core/theme/color_scheme.h"

#include <QObject>

#include <functional>

class QWidget;

namespace kelvo {

// Runs `restyle` now and again whenever another theme has been applied, for the colours a
// widget sets on its children itself. applyTheme replaces the application's palette and style
// sheet, and the style sheet's polish puts back the palettes the children had before; so the
// restyle runs once that turn is over. Lives as long as `widget`.
class ThemeFollower : public QObject
{
    Q_OBJECT

public:
    static void attach(QWidget *widget, std::function<void()> restyle);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ThemeFollower(QWidget *widget, std::function<void()> restyle);
    void restyleIfChanged();

    std::function<void()> m_restyle;
    ColorScheme m_styledWith;
    bool m_scheduled = false;
};

} // namespace kelvo
