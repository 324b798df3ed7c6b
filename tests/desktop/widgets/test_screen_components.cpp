// The smaller ready-made components: icons by Material name, gestures and the context menu,
// tool tips with a delay, the expandable tile, the segmented choice, the image viewer, the
// shimmer and the rounded clip. Time runs on the manual clock.
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/context_menu.h"
#include "desktop/widgets/delayed_tool_tip.h"
#include "desktop/widgets/expandable_tile.h"
#include "desktop/widgets/image_viewer.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/segmented_choice.h"
#include "desktop/widgets/shimmer.h"
#include "desktop/widgets/tap_gestures.h"
#include "platform/async/manual_clock.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

void enter(QWidget *widget)
{
    QEnterEvent event(QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)), widget->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

// Pixels of `image` that are mostly opaque.
int inkedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestScreenComponents : public QObject
{
    Q_OBJECT

private slots:
    // Names as the screens give them; an outlined name takes the font's "_outline" glyph where
    // it has one, else the filled one.
    void iconNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("glyph");
        QTest::newRow("filled") << "history_edu" << "history_edu";
        QTest::newRow("outline glyph of the font") << "star_outline" << "star_outline";
        QTest::newRow("outlined with an outline glyph") << "person_outlined" << "person_outline";
        QTest::newRow("outlined without one") << "medical_services_outlined" << "medical_services";
        QTest::newRow("outline without one") << "settings_outline" << "settings";
        QTest::newRow("unknown") << "no_such_icon" << "";
    }

    void iconNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, glyph);
        QCOMPARE(materialicon::glyphName(name), glyph);
    }

    // An icon is drawn as its glyph in the colour asked for; an unknown one draws nothing
    // (never the letters of its name).
    void iconsDrawTheirGlyph()
    {
        const QImage icon = materialicon::pixmap(QStringLiteral("check_circle"), 24, Qt::red).toImage();
        QCOMPARE(icon.size(), QSize(24, 24));
        QVERIFY(inkedPixels(icon) > 100);
        QCOMPARE(icon.pixelColor(12, 12).red(), 255);
        QCOMPARE(inkedPixels(materialicon::pixmap(QStringLiteral("no_such_icon"), 24, Qt::red).toImage()), 0);
        const QImage big = materialicon::pixmap(QStringLiteral("check_circle"), 48, Qt::red, 2.0).toImage();
        QCOMPARE(big.size(), QSize(96, 96));
    }

    void gestures_data()
    {
        QTest::addColumn<QString>("script"); // p: press, r: release, w: wait 100 ms, R/P: right, M: middle release
        QTest::addColumn<QString>("fired");
        QTest::newRow("tap waits for a possible double tap") << "pr" << "";
        QTest::newRow("tap after the double-tap time") << "prwww" << "tap";
        QTest::newRow("double tap") << "prpr" << "double";
        QTest::newRow("two slow taps") << "prwwwpr" << "tap";
        QTest::newRow("long press") << "pwwwww" << "long";
        QTest::newRow("long press then release") << "pwwwwwr" << "long";
        QTest::newRow("secondary tap") << "PR" << "secondary";
        QTest::newRow("secondary long press") << "PwwwwwR" << "secondaryLong";
        QTest::newRow("middle click on release") << "M" << "middle";
    }

    void gestures()
    {
        QFETCH(QString, script);
        QFETCH(QString, fired);
        ManualClock clock;
        ScopedClock installed(clock);
        QWidget target;
        target.resize(50, 50);
        target.show();
        auto *gestures = TapGestures::attach(&target);
        QStringList log;
        gestures->onTap = [&] { log << QStringLiteral("tap"); };
        gestures->onDoubleTap = [&] { log << QStringLiteral("double"); };
        gestures->onLongPress = [&] { log << QStringLiteral("long"); };
        gestures->onSecondaryTap = [&] { log << QStringLiteral("secondary"); };
        gestures->onSecondaryLongPress = [&] { log << QStringLiteral("secondaryLong"); };
        gestures->onTertiaryTap = [&] { log << QStringLiteral("middle"); };
        const QPoint at(25, 25);
        for (const QChar step : script) {
            switch (step.unicode()) {
            case 'p': QTest::mousePress(&target, Qt::LeftButton, {}, at); break;
            case 'r': QTest::mouseRelease(&target, Qt::LeftButton, {}, at); break;
            case 'P': QTest::mousePress(&target, Qt::RightButton, {}, at); break;
            case 'R': QTest::mouseRelease(&target, Qt::RightButton, {}, at); break;
            case 'M':
                QTest::mousePress(&target, Qt::MiddleButton, {}, at);
                QVERIFY(log.isEmpty());
                QTest::mouseRelease(&target, Qt::MiddleButton, {}, at);
                break;
            case 'w': clock.advance(100ms); break;
            }
        }
        QCOMPARE(log.join(QLatin1Char(',')), fired);
    }

    // A release outside the widget, or a drag, is no tap.
    void aTapStaysInside()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        QWidget target;
        target.resize(50, 50);
        target.show();
        auto *gestures = TapGestures::attach(&target);
        int taps = 0;
        gestures->onTap = [&] { ++taps; };
        QTest::mousePress(&target, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(&target, Qt::LeftButton, {}, QPoint(80, 5));
        QTest::mousePress(&target, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(&target, QPoint(40, 40));
        QTest::mouseRelease(&target, Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(taps, 0);
    }

    // A right click opens the menu with the entries of that moment; a tap on an entry closes
    // the menu and runs it, a double tap runs the other, a long press leaves the menu open.
    void contextMenu()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        QString state = QStringLiteral("open");
        QStringList log;
        ContextMenuArea area(new QLabel(QStringLiteral("Smith, Anna")), [&] {
            return QList<ContextMenuEntry>{
                {.text = QStringLiteral("Click to mark complete\n") + state, .onTap = [&] { log << QStringLiteral("complete"); }},
                {.text = QStringLiteral("Double click to delete\nSmith, Anna"),
                 .onDoubleTap = [&] { log << QStringLiteral("delete"); },
                 .onLongPress = [&] { log << QStringLiteral("long"); }},
            };
        });
        area.resize(200, 40);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));

        state = QStringLiteral("now");
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(10, 10), area.mapToGlobal(QPoint(10, 10)));
        QCoreApplication::sendEvent(&area, &rightClick);
        QPointer<ContextMenu> menu = area.openMenu();
        QVERIFY(menu);
        QCOMPARE(menu->width(), ContextMenu::kDefaultWidth + 16); // and its shadow
        QWidget *complete = menu->entryWidgets().at(0);
        QVERIFY(complete->findChild<QLabel *>()->text().endsWith(QStringLiteral("now")));

        QWidget *remove = menu->entryWidgets().at(1);
        QTest::mouseClick(remove, Qt::LeftButton);
        clock.advance(1s);
        QVERIFY(log.isEmpty()); // one click does not delete
        QTest::mousePress(remove, Qt::LeftButton);
        clock.advance(600ms);
        QTest::mouseRelease(remove, Qt::LeftButton);
        QCOMPARE(log, QStringList{QStringLiteral("long")});
        QVERIFY(menu->isVisible());

        QTest::mouseClick(complete, Qt::LeftButton);
        QCOMPARE(log.last(), QStringLiteral("complete"));
        QVERIFY(!menu->isVisible());
        QTRY_VERIFY(!menu);

        QCoreApplication::sendEvent(&area, &rightClick);
        menu = area.openMenu();
        // A double click as the window system delivers it: press, release, double click, release.
        QWidget *again = menu->entryWidgets().at(1);
        QTest::mouseClick(again, Qt::LeftButton);
        QTest::mouseDClick(again, Qt::LeftButton);
        QTest::mouseRelease(again, Qt::LeftButton);
        QCOMPARE(log.last(), QStringLiteral("delete"));
        QVERIFY(!menu->isVisible());
    }

    // The tip shows once the pointer has rested for the delay, above the widget when asked,
    // as plain text; leaving hides it and cancels a pending one.
    void toolTipsWaitForTheirDelay()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        QWidget window;
        window.resize(300, 300);
        auto *avatar = new QWidget(&window);
        avatar->setGeometry(100, 150, 40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *tip = DelayedToolTip::attach(avatar, QStringLiteral("<b>click</b> to start"),
                                           {.delay = 2s, .placement = DelayedToolTip::Placement::Above, .pixelSize = 13});
        enter(avatar);
        clock.advance(1999ms);
        QVERIFY(!tip->isShowing());
        clock.advance(1ms);
        QVERIFY(tip->isShowing());
        QVERIFY(tip->tipWindow()->geometry().bottom() < avatar->mapToGlobal(QPoint(0, 0)).y());
        QCOMPARE(tip->tipWindow()->findChild<QLabel *>()->textFormat(), Qt::PlainText);
        leave(avatar);
        QVERIFY(!tip->isShowing());

        enter(avatar);
        clock.advance(1s);
        leave(avatar);
        clock.advance(2s);
        QVERIFY(!tip->isShowing());
    }

    // Collapsed at first; a click opens it over 200 ms, and the arrow turns with it.
    void expandableTile()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        ExpandableTile tile(QStringLiteral("Tasks"));
        auto *content = new QWidget;
        content->setFixedHeight(120);
        tile.setContent(content);
        tile.setDense(true);
        tile.resize(300, 400);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QVERIFY(!tile.isExpanded());
        QVERIFY(!content->isVisible());

        QSignalSpy changed(&tile, &ExpandableTile::expandedChanged);
        QTest::mouseClick(tile.titleLabel()->parentWidget(), Qt::LeftButton);
        QVERIFY(tile.isExpanded());
        QCOMPARE(changed.size(), 1);
        clock.advance(100ms);
        QVERIFY(tile.openness() > 0.0 && tile.openness() < 1.0);
        clock.advance(100ms);
        QCOMPARE(tile.openness(), 1.0);
        QCoreApplication::processEvents();
        QVERIFY(content->isVisible());
        QCOMPARE(tile.sizeHint().height(), ExpandableTile::kDenseHeaderHeight + 120);

        tile.setExpanded(false, false);
        QCOMPARE(tile.openness(), 0.0);
        QVERIFY(!content->isVisible());
    }

    // Choosing a segment tells so; setting the watched value does not.
    void segmentedChoice()
    {
        SegmentedChoice choice;
        choice.addSegment(QStringLiteral("System"), QStringLiteral("brightness_auto"));
        choice.addSegment(QStringLiteral("Light"), QStringLiteral("light_mode"));
        choice.addSegment(QStringLiteral("Dark"), QStringLiteral("dark_mode"));
        choice.resize(360, SegmentedChoice::kHeight);
        choice.show();
        QVERIFY(QTest::qWaitForWindowExposed(&choice));
        QSignalSpy chosen(&choice, &SegmentedChoice::chosen);
        choice.setSelectedIndex(1);
        QCOMPARE(chosen.size(), 0);
        QVERIFY(choice.segment(1)->isChecked());

        QTest::mouseClick(choice.segment(2), Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toInt(), 2);
        QCOMPARE(choice.selectedIndex(), 2);
        QTest::mouseClick(choice.segment(2), Qt::LeftButton); // already chosen
        QCOMPARE(chosen.size(), 1);
        QVERIFY(choice.segment(2)->isChecked());
        QVERIFY(!choice.segment(1)->isChecked());
    }

    // The image starts fitted and centred; the wheel zooms about the pointer, within limits;
    // dragging pans, but never past the image's edges.
    void imageViewer()
    {
        QImage image(800, 400, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ImageViewer viewer;
        viewer.setImage(image);
        viewer.resize(400, 400);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QCOMPARE(viewer.scale(), 0.5);
        QCOMPARE(viewer.offset(), QPointF(0, 100));

        const QPointF anchor(100, 200);
        const QPointF imagePoint = (anchor - viewer.offset()) / viewer.scale();
        viewer.zoomBy(2.0, anchor);
        QCOMPARE(viewer.scale(), 1.0);
        QCOMPARE((anchor - viewer.offset()) / viewer.scale(), imagePoint);

        viewer.zoomBy(100.0, anchor);
        QCOMPARE(viewer.scale(), viewer.maximumScale());
        viewer.zoomBy(0.0001, anchor);
        QCOMPARE(viewer.scale(), viewer.fitScale());

        viewer.zoomBy(2.0, QPointF(200, 200));
        QTest::mousePress(&viewer, Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseMove(&viewer, QPoint(230, 190));
        QTest::mouseRelease(&viewer, Qt::LeftButton, {}, QPoint(230, 190));
        QCOMPARE(viewer.offset(), QPointF(-170, 0)); // 400 high fills the view: no vertical room
        viewer.panBy(QPointF(1000, 0));
        QCOMPARE(viewer.offset().x(), 0.0);
        viewer.panBy(QPointF(-5000, 0));
        QCOMPARE(viewer.offset().x(), 400.0 - 800.0);
    }

    // The shimmer paints its content in the band's colours, keeping the content's shape, and
    // the band moves with the clock only while shown.
    void shimmer()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        auto *content = new QWidget;
        content->setAutoFillBackground(true);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, Qt::black);
        content->setPalette(palette);
        Shimmer shimmer(content, QColor(0, 0, 255), QColor(255, 0, 0));
        shimmer.resize(100, 20);
        const double before = shimmer.bandPosition();
        clock.advance(500ms);
        QCOMPARE(shimmer.bandPosition(), before); // not shown: still
        shimmer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shimmer));
        clock.advance(Shimmer::kPeriod / 2);
        QVERIFY(qAbs(shimmer.bandPosition() - 0.5) < 0.05);
        QImage shot = shimmer.grab().toImage();
        QVERIFY(shot.pixelColor(50, 10).red() > 200);  // the band's middle
        QVERIFY(shot.pixelColor(2, 10).blue() > 200);  // the base colour beside it
        shimmer.setActive(false);
        shot = shimmer.grab().toImage();
        QCOMPARE(shot.pixelColor(50, 10), QColor(Qt::black));
    }

    // Corners outside the rounded rectangle are transparent; the inside is the clip's
    // background under the content.
    void roundedClip()
    {
        RoundedClip clip(new QWidget, 12);
        clip.setBackground(Qt::darkBlue);
        clip.resize(100, 50);
        clip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clip));
        const QImage shot = clip.grab().toImage();
        QCOMPARE(qAlpha(shot.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(shot.pixel(99, 49)), 0);
        QCOMPARE(shot.pixelColor(50, 25), QColor(Qt::darkBlue));
        QCOMPARE(shot.pixelColor(50, 0), QColor(Qt::darkBlue));
    }
};

QTEST_MAIN(TestScreenComponents)
#include "test_screen_components.moc"
