#pragma once

#include <QSize>
#include <QString>

#include <memory>

class QProcess;
class QTemporaryDir;

namespace kelvo::test {

// A display of the test program's own: Xvfb on a free display number, openbox as its window
// manager (unless the test only renders pictures) and a private runtime folder. Started before
// the QApplication (see KELVO_X11_TEST_MAIN), so that programs run side by side (ctest -j,
// stress-test) never share a display, a key grab, the focus or a lock. Everything it starts dies
// with the program. A server or window manager that is slow to come up on a loaded machine is
// started again once, with what it printed shown, before the display counts as failed.
class X11TestDisplay
{
public:
    enum class WindowManager { Openbox, None };

    explicit X11TestDisplay(QSize screen = QSize(1280, 800), WindowManager windowManager = WindowManager::Openbox);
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
    bool startServer(QString *error);
    bool startWindowManager(QString *error);

    QSize m_screen;
    WindowManager m_windowManagerKind;
    QString m_display;
    QString m_error;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
};

} // namespace kelvo::test

// main() of an x11 QtTest program: its own display of the given size, then the QApplication.
#define KELVO_X11_TEST_MAIN_WITH(TestObject, width, height, windowManager)                          \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        kelvo::test::X11TestDisplay display(QSize(width, height), windowManager);                 \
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

#define KELVO_X11_TEST_MAIN_SIZED(TestObject, width, height)                                        \
    KELVO_X11_TEST_MAIN_WITH(TestObject, width, height, kelvo::test::X11TestDisplay::WindowManager::Openbox)
#define KELVO_X11_TEST_MAIN(TestObject) KELVO_X11_TEST_MAIN_SIZED(TestObject, 1280, 800)
// For a test that only writes pictures of screens: the X server alone, no window manager, whose
// start-up under load is the slow part of a display.
#define KELVO_X11_PICTURES_MAIN_SIZED(TestObject, width, height)                                    \
    KELVO_X11_TEST_MAIN_WITH(TestObject, width, height, kelvo::test::X11TestDisplay::WindowManager::None)
#define KELVO_X11_PICTURES_MAIN(TestObject) KELVO_X11_PICTURES_MAIN_SIZED(TestObject, 1280, 800)
