#pragma once

#include "desktop/app/startup.h"
#include "platform/state/state.h"

#include <QList>

class QWidget;

namespace kelvo {

// The application's entry point, called by the host once its main window stands. Installs the
// two error hooks, then starts the start-up without waiting (its failure reaches the asynchronous
// error hook). Returns immediately; the application then lives in the host's event loop.
void runApp(QWidget *mainWindow);

// The start-up's services on this platform, running the application in `mainWindow`.
// `extraOverrides` go into the routed application's root scope after its own (tests).
StartupServices platformStartupServices(QWidget *mainWindow, QList<Override> extraOverrides = {});

} // namespace kelvo
