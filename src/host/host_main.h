#pragma once

#include <functional>

namespace kelvo {

class MainWindow;

// The whole program: the application object, the one-instance check, the main window, the
// permissions channel, the platform plug-ins and the application's entry point, then the event
// loop; its exit status. `started`, when given, runs once the application has been started in
// the main window (an end-to-end test drives the real program from there).
int hostMain(int argc, char *argv[], const std::function<void(MainWindow &)> &started = {});

} // namespace kelvo
