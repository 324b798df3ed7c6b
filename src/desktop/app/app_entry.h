#pragma once

class QWidget;

namespace kelvo {

// The application's entry point, called by the host once its main window stands.
// Returns immediately; the application then lives in the host's event loop.
void runApp(QWidget *mainWindow);

} // namespace kelvo
