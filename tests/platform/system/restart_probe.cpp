// A program that fails at every start: it notes its start in the file named by its argument,
// then asks for an automatic restart, as the application's error hooks do. When the restart is
// refused it notes that and ends.
#include "platform/system/app_restarter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QFile log(QString::fromLocal8Bit(argv[1]));
    if (!log.open(QIODevice::Append | QIODevice::Text))
        return 3;
    log.write("start " + qgetenv("KELVO_AUTOMATIC_RESTARTS") + "\n");
    log.flush();

    const std::shared_ptr<kelvo::AppRestarter> restarter = kelvo::createAppRestarter();
    // From the running event loop, as an error hook does.
    QTimer::singleShot(0, &app, [&] {
        if (!restarter->restartAfterError()) {
            log.write("refused\n");
            log.flush();
            QCoreApplication::exit(0);
        }
    });
    return app.exec();
}
