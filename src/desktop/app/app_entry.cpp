#include "desktop/app/app_entry.h"
#include <QtGlobal>

namespace kelvo {

void runApp(QWidget *mainWindow)
{
    Q_UNUSED(mainWindow);
}

} // namespace kelvo
