// A small application for the close test: a main window on the display of $DISPLAY whose close
// is taken over by the sign-out observer, over an authentication repository whose sign-out
// takes 300 ms and prints "signOut called". Prints "ready WINDOW-ID FOLDER" once its window is
// shown; the process's exit status is the application's.

#include "observer_fixture.h"

#include "core/services/recording_folder.h"
#include "desktop/window/signout_on_close_observer.h"
#include "platform/async/detached_task.h"
#include "platform/window/window_manager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdio>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> start(QWidget *window, Scope *scope)
{
    const std::shared_ptr<WindowManager> manager = WindowManager::instance();
    manager->addListener(scope->read(signoutOnCloseObserverProvider));
    manager->setPreventClose(true);
    QCoro::Task<bool> shown = manager->show();
    co_await std::move(shown);
    const QString folder = ensureRecordingFolder();
    QFile recording(QDir(folder).filePath(QStringLiteral("recording_1.m4a")));
    if (recording.open(QIODevice::WriteOnly))
        recording.write("audio");
    recording.close();
    std::printf("ready %llu %s\n", static_cast<unsigned long long>(window->winId()), qPrintable(folder));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("close test"));
    window.resize(400, 300);
    std::shared_ptr<WindowManager> manager = createWindowManager(&window);
    WindowManager::setInstance(manager);
    auto auth = std::make_shared<test::RecordingSignOut>();
    auth->duration = 300ms;
    auth->announce = true;
    Scope scope({authRepositoryProvider.overrideWithValue(std::shared_ptr<AuthRepository>(auth))});
    runDetached(start(&window, &scope));
    const int status = app.exec();
    WindowManager::setInstance(nullptr);
    return status;
}
