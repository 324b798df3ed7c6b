// Another Kelvo for test_single_instance: takes the lock in the folder given, prints its outcome
// ("first", "raised", "other", "unavailable"), then, when first, prints "raise" for every
// request it receives; it leaves after the milliseconds given (0: never).
#include "platform/system/single_instance.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2)
        return 2;
    kelvo::SingleInstance instance(arguments.at(1));
    const auto say = [](const char *line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    };
    QObject::connect(&instance, &kelvo::SingleInstance::raiseRequested, [&] { say("raise"); });
    switch (instance.acquire()) {
    case kelvo::SingleInstance::Outcome::First:
        say("first");
        break;
    case kelvo::SingleInstance::Outcome::RaisedOther:
        say("raised");
        return 0;
    case kelvo::SingleInstance::Outcome::OtherRunning:
        say("other");
        return 0;
    case kelvo::SingleInstance::Outcome::Unavailable:
        say("unavailable");
        return 0;
    }
    const int exitAfter = arguments.size() > 2 ? arguments.at(2).toInt() : 0;
    if (exitAfter > 0)
        QTimer::singleShot(exitAfter, &app, &QCoreApplication::quit);
    return app.exec();
}
