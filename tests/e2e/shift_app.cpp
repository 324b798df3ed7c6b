// The real program with the shift's driver inside it: the host's start-up, then the road of
// shift_road.h once the application runs in the main window. The parent test starts the
// services, reads the "e2e:" lines and closes the window; the exit status is the program's.
#include "shift_road.h"

#include "host/host_main.h"
#include "host/main_window.h"

#include <QTimer>

int main(int argc, char *argv[])
{
    return kelvo::hostMain(argc, argv, [](kelvo::MainWindow &window) {
        auto *road = new kelvo::test::ShiftRoad(window);
        QTimer::singleShot(0, road, &kelvo::test::ShiftRoad::run);
    });
}
