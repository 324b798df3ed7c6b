#include "desktop/widgets/active_theme.h"

#include <QApplication>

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

} // namespace kelvo
