#pragma once

#include <QSize>
#include <QString>

#include <memory>

class QProcess;
class QTemporaryDir;

namespace kelvo::test {

// A display of the test program's own: Xvfb on a free display number, openbox as its window
// manager and a private runtime folder. Started before the QApplication (see
// KELVO_X11_TEST_MAIN), so that programs run side by side (ctest -j, stress-test) never share a
// display, a key grab, the focus or a lock. Everything it starts dies with the program.
class X11TestDisplay
{
public:
    explicit X11TestDisplay(QSize screen = QSize(1280, 800));
    ~X11TestDisplay();
    X11TestDisplay(const X11TestDisplay &) = delete;
    X11TestDisplay &operator=(const X11TestDisplay &) = delete;

    // Starts the server and the window manager and exports DISPLAY and XDG_RUNTIME_DIR. False,
    // with errorString(), when the server did not come up.
    bool start();
    QString display() const { return m_display; }
    QSize screenSize() const { return m_screen; }
    QString runtimeDir() const;
    QString errorString() const { return m_error; }

private:
    QSize m_screen;
    QString m_display;
    QString m_error;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
};

} // namespace kelvo::test

// main() of an x11 QtTest program: its own display of the given size, then the QApplication.
#define KELVO_X11_TEST_MAIN_SIZED(TestObject, width, height)                                        \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        kelvo::test::X11TestDisplay display(QSize(width, height));                                \
        if (!display.start()) {                                                                    \
            qCritical("%s", qPrintable(display.errorString()));                                    \
            return 1;                                                                              \
        }                                                                                          \
        qputenv("QT_QPA_PLATFORM", "xcb");                                                         \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

#define KELVO_X11_TEST_MAIN(TestObject) KELVO_X11_TEST_MAIN_SIZED(TestObject, 1280, 800)
