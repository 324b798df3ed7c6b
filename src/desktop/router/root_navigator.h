#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace kelvo {

// The routes above the application's first route: every dialog, menu and pop-up of Kelvo that
// is open (on X11 each of them is a window of its own, beside the main window).
class RootNavigator
{
public:
    // The open dialogs, menus, pop-ups and tool tips, the innermost first (pop-ups before
    // dialogs, a dialog before the dialog it was opened from).
    static QList<QWidget *> routesAboveFirst();

    // Closes each the usual way, innermost first: a dialog is rejected, anything else closed.
    // Returns what it closed.
    static QList<QPointer<QWidget>> popAboveFirst();

    // Takes the routes away at once: whatever of them still shows is hidden without waiting for
    // anything it runs as it closes.
    static void remove(const QList<QPointer<QWidget>> &routes);
};

} // namespace kelvo
