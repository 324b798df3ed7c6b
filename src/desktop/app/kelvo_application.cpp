/*
 * Wraps Qt's event dispatch so an exception from any handler goes to the UI-framework error hook.
 */
#include "desktop/app/kelvo_application.h"

#include "desktop/app/error_hooks.h"

namespace kelvo {

KelvoApplication::KelvoApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool KelvoApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleUiFrameworkError(AsyncError::current());
        // The event then counts as unhandled.
        return false;
    }
}

} // namespace kelvo
