// The screen capture under a real X server: a window painted in a known colour shows up in
// the PNG of the whole screen; without a screen the capture yields nothing.
#include "platform/screen/linux/qt_screen_capture.h"

#include "coro_wait.h"
#include "x11_display.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace kelvo;

class TestScreenCapture : public QObject
{
    Q_OBJECT

private slots:
    void capturesTheWholeScreenAsPng()
    {
        const QColor colour(0x12, 0xab, 0x34);
        QWidget window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, colour);
        window.setPalette(palette);
        window.setGeometry(200, 150, 240, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(200); // let the X server draw it

        QtScreenCapture capture;
        const std::optional<QByteArray> png = test::waitFor(capture.captureScreen());
        QVERIFY(png.has_value());
        QVERIFY(png->startsWith("\x89PNG\r\n\x1a\n"));
        const QImage image = QImage::fromData(*png, "PNG");
        QCOMPARE(image.size(), QGuiApplication::primaryScreen()->geometry().size());
        const QPoint centre = window.mapToGlobal(window.rect().center());
        QCOMPARE(image.pixelColor(centre), colour);
        QCOMPARE(image.pixelColor(window.mapToGlobal(QPoint(2, 2))), colour);
    }

    void noScreenGivesNothing()
    {
        QtScreenCapture capture([]() -> QScreen * { return nullptr; });
        QCOMPARE(test::waitFor(capture.captureScreen()), std::optional<QByteArray>());
    }
};

KELVO_X11_TEST_MAIN(TestScreenCapture)
#include "test_screen_capture.moc"
