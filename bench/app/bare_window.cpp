// bench_app_bare_window: the yardstick of the application's start-up, a minimal Qt Widgets
// program that shows one window with a line of text and waits to be ended.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("A bare Qt window"));
    window.setAlignment(Qt::AlignCenter);
    window.resize(400, 300);
    window.show();
    return app.exec();
}
