#include "desktop/widgets/active_theme.h"

#include <QApplication>
#include <QPalette>

#include <optional>

namespace kelvo {

namespace {
std::optional<AppTheme> s_theme;
}

const AppTheme &activeTheme()
{
    if (!s_theme)
        s_theme = buildAppTheme(Brightness::Light);
    return *s_theme;
}

void applyTheme(const AppTheme &theme)
{
    s_theme = theme;
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setPalette(theme.palette);
        application->setStyleSheet(theme.styleSheet);
    }
}

Brightness platformBrightness()
{
    QPalette palette = QGuiApplication::palette();
    if (s_theme) {
        // Our palette sets every role. One that sets none is resolved by Qt against the
        // desktop's palette, which is how Qt 6.4 shows that palette once ours is in force.
        const QPalette ours = palette;
        QPalette none;
        none.setResolveMask(0);
        QGuiApplication::setPalette(none);
        palette = QGuiApplication::palette();
        QGuiApplication::setPalette(ours);
    }
    return palette.color(QPalette::Window).lightness() < 128 ? Brightness::Dark : Brightness::Light;
}

} // namespace kelvo
