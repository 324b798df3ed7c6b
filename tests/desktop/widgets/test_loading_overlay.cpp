// The full-window loading overlay: linear fades of 35 ms in and 150 ms out on the clock, over
// the whole window, catching the pointer only while shown.
#include "desktop/widgets/loading_overlay.h"
#include "desktop/widgets/progress_indicators.h"
#include "platform/async/manual_clock.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace kelvo;
using namespace std::chrono_literals;

class TestLoadingOverlay : public QObject
{
    Q_OBJECT

private slots:
    void fadesInAndOutLinearlyOnTheClock()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        QWidget window;
        window.resize(400, 300);
        auto *page = new QWidget(&window);
        (new QVBoxLayout(&window))->addWidget(page);
        auto *overlay = new LoadingOverlay(page, QColor(10, 20, 30, 252));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!overlay->isVisible());

        QSignalSpy changes(overlay, &LoadingOverlay::overlayVisibleChanged);
        overlay->showOverlay();
        QVERIFY(overlay->isOverlayVisible());
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->geometry(), window.rect()); // the whole window, not only the page
        QCOMPARE(overlay->opacity(), 0.0);
        clock.advance(14ms);
        QCOMPARE(overlay->opacity(), 0.0); // the first frame is not due yet
        clock.advance(2ms);
        QCOMPARE(overlay->opacity(), 16.0 / 35.0);
        clock.advance(19ms);
        QCOMPARE(overlay->opacity(), 1.0);
        QVERIFY(overlay->spinner()->isVisible());

        overlay->hideOverlay();
        QVERIFY(!overlay->isOverlayVisible()); // at once, while it fades
        clock.advance(75ms);
        QVERIFY(qAbs(overlay->opacity() - 0.5) < 0.08);
        QVERIFY(overlay->isVisible());
        clock.advance(75ms);
        QCOMPARE(overlay->opacity(), 0.0);
        QVERIFY(!overlay->isVisible());
        QCOMPARE(changes.size(), 2);
    }

    // Showing again during the fade-out turns back from where it is; a second show or hide
    // does nothing.
    void reversesFromWhereItIs()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        QWidget window;
        window.resize(200, 200);
        auto *overlay = new LoadingOverlay(&window, Qt::black);
        window.show();
        overlay->showOverlay();
        clock.advance(35ms);
        overlay->hideOverlay();
        clock.advance(75ms);
        const double midway = overlay->opacity();
        QSignalSpy changes(overlay, &LoadingOverlay::overlayVisibleChanged);
        overlay->showOverlay();
        overlay->showOverlay();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(overlay->opacity(), midway);
        clock.advance(35ms);
        QCOMPARE(overlay->opacity(), 1.0);
        QVERIFY(overlay->isVisible());
    }

    // While shown the overlay is what the pointer hits anywhere in the window; it follows the
    // window's size and stays above widgets added later. Once hiding, the pointer passes.
    void coversTheWindowAndCatchesThePointer()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        QWidget window;
        window.resize(300, 200);
        auto *overlay = new LoadingOverlay(&window, Qt::black);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        overlay->showOverlay();
        auto *button = new QPushButton(QStringLiteral("Later"), &window);
        button->setGeometry(10, 10, 100, 40);
        button->show();
        QCOMPARE(window.childAt(20, 20), overlay);
        window.resize(500, 350);
        QCoreApplication::processEvents();
        QCOMPARE(overlay->geometry(), QRect(0, 0, 500, 350));

        overlay->hideOverlay();
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // A page made before it was placed in its window: the overlay covers the window it is in
    // when shown.
    void followsThePageIntoItsWindow()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        auto *page = new QWidget;
        auto *overlay = new LoadingOverlay(page, Qt::black);
        QWidget window;
        window.resize(320, 240);
        (new QVBoxLayout(&window))->addWidget(page);
        window.show();
        overlay->showOverlay();
        QCOMPARE(overlay->parentWidget(), &window);
        QCOMPARE(overlay->geometry(), window.rect());
    }
};

QTEST_MAIN(TestLoadingOverlay)
#include "test_loading_overlay.moc"
