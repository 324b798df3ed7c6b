// Pictures of every ready-made component, in the light and the dark theme, on a display of
// the program's own: build/screenshots/widgets-<component>-<light|dark>.png. Time stands still
// on a manual clock, so spinners, shimmers and fades are caught at a chosen moment.
#include "core/theme/theme_color.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/context_menu.h"
#include "desktop/widgets/delayed_tool_tip.h"
#include "desktop/widgets/expandable_tile.h"
#include "desktop/widgets/image_viewer.h"
#include "desktop/widgets/loading_overlay.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"
#include "desktop/widgets/reorderable_list.h"
#include "desktop/widgets/sectioned_list.h"
#include "desktop/widgets/segmented_choice.h"
#include "desktop/widgets/shimmer.h"
#include "desktop/widgets/waveform_bars.h"
#include "platform/async/manual_clock.h"

#include "screen_pictures.h"
#include "x11_display.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <memory>

using namespace kelvo;
using namespace std::chrono_literals;

// Registers Brightness with Qt's meta-type system, which QTest::addColumn<Brightness> and QFETCH
// need in order to store and read a Brightness in the data table.
Q_DECLARE_METATYPE(kelvo::Brightness)

namespace {

// The bold tags are part of the name, so each picture that uses it shows whether a component
// treats a patient name as markup or as plain text.
const QString kPatientName = QStringLiteral("<b>Smith</b>, Anna");

// A page in the theme's surface colour with the component in it.
std::unique_ptr<QWidget> stage(QWidget *content, QSize size, int margin = 24)
{
    // The page is returned as a unique_ptr, and the content and any overlay parented to it are
    // deleted with it when the block that made it ends.
    auto page = std::make_unique<QWidget>();
    // With auto-fill, the page paints its palette background behind the margins; the waveform
    // check compares a corner pixel against c.surface and relies on this.
    page->setAutoFillBackground(true);
    page->resize(size);
    // A layout built with the page as its parent installs itself on the page, and addWidget then
    // reparents the content to the page.
    auto *layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
    return page;
}

// Returns a label with no parent; the layout it is added to takes ownership. Defaults are 14 px at
// weight 400.
PlainLabel *text(const QString &value, int pixelSize = 14, int weight = 400)
{
    auto *label = new PlainLabel(value);
    label->setTextStyle(pixelSize, weight);
    return label;
}

// A row as the note-sequence editor builds one: handle, position, icon, title, tag, remove.
QWidget *sequenceRow(int position, const QString &icon, const QString &title, const QString &tag, QWidget **handle)
{
    // Reads the theme that is active when the row is built, and the colours are fixed into style
    // sheets as strings, so the row keeps them after a later applyTheme.
    const ColorScheme &c = activeTheme().colors;
    auto *row = new QFrame;
    row->setObjectName(QStringLiteral("sequenceRow"));
    // The id selector limits the background and border to the frame itself; a bare declaration
    // would cascade to every child label and icon.
    row->setStyleSheet(QStringLiteral("#sequenceRow { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(styleSheetColor(c.surfaceContainerLow), styleSheetColor(c.outlineVariant)));
    row->setFixedHeight(48);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 12, 0);
    layout->setSpacing(10);
    auto *grip = new IconView(QStringLiteral("drag_indicator"), 20);
    grip->setColorRole(&ColorScheme::onSurfaceVariant);
    *handle = grip;
    layout->addWidget(grip);
    auto *badge = text(QString::number(position), 12, 700);
    badge->setAlignment(Qt::AlignCenter);
    // A 22 × 22 box with an 11 px border radius, half its side, draws the position badge as a
    // circle.
    badge->setFixedSize(22, 22);
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 11px;")
                             .arg(styleSheetColor(c.primaryContainer), styleSheetColor(c.onPrimaryContainer)));
    layout->addWidget(badge);
    auto *kind = new IconView(icon, 20);
    kind->setColorRole(&ColorScheme::primary);
    layout->addWidget(kind);
    // Stretch factor 1 gives the title all spare width, which pushes the tag and the close icon to
    // the right edge.
    layout->addWidget(text(title, 14, 600), 1);
    auto *tagLabel = text(tag, 11, 600);
    tagLabel->setStyleSheet(QStringLiteral("color: %1;").arg(styleSheetColor(c.primary)));
    layout->addWidget(tagLabel);
    auto *remove = new IconView(QStringLiteral("close"), 18);
    remove->setColorRole(&ColorScheme::onSurfaceVariant);
    layout->addWidget(remove);
    return row;
}

// A stand-in for an EMR screenshot: a header with the patient and a few lines of notes.
QImage emrScreenshot()
{
    // RGB32 has no alpha, so the fill covers every pixel and the image is fully opaque.
    QImage image(1440, 900, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xF6, 0xF8));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 1440, 90), QColor(0x1F, 0x4E, 0x79));
    QFont font;
    font.setPixelSize(36);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(30, 0, 1000, 90), Qt::AlignVCenter, QStringLiteral("SMITH, ANNA   MRN 004512"));
    font.setPixelSize(22);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(QColor(0x22, 0x22, 0x22));
    const QStringList lines{QStringLiteral("Triage: chest pain, onset 2 h ago, radiating to left arm"),
                            QStringLiteral("Vitals: BP 148/92  HR 96  RR 18  SpO2 97 %  T 37.1 °C"),
                            QStringLiteral("Allergies: penicillin"),
                            QStringLiteral("Troponin I: pending"), QStringLiteral("ECG: sinus rhythm, no ST elevation")};
    // Baselines fall 44 px apart starting at 160: 160, 204, 248, 292 and 336 for the five lines.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(40, 160 + i * 44, lines[i]);
    return image;
}

} // namespace

// Runs components once per brightness row. The manual clock and the picture writer are set up once
// in initTestCase and shared by both rows.
class TestWidgetPictures : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ManualClock> m_clock;
    // Declared after m_clock, so it is destroyed before the clock it installs. m_pictures, which
    // holds a reference to the clock, is destroyed first.
    std::unique_ptr<ScopedClock> m_installed;

    std::unique_ptr<test::ScreenPictures> m_pictures;

    // With no arguments beyond the page, nothing is prepared, the time is 400 ms and no compose
    // step runs. If QVERIFY fails here, it returns only from this helper, and components goes on
    // to the next block.
    void picture(const QString &component, Brightness brightness, QWidget *page,
                 const std::function<void()> &prepare = {}, std::chrono::milliseconds time = 400ms,
                 const test::ScreenPictures::Compose &compose = {})
    {
        QVERIFY(m_pictures->write(component, brightness, page, prepare, time, compose));
    }

    static QImage withPopup(const QImage &pageShot, QWidget *page, QWidget *popup)
    {
        return test::ScreenPictures::withPopup(pageShot, page, popup);
    }

private slots:
    void initTestCase()
    {
        // The order matters: the clock must exist before ScopedClock installs it and before
        // ScreenPictures is handed a reference to it.
        m_clock = std::make_unique<ManualClock>();
        m_installed = std::make_unique<ScopedClock>(*m_clock);
        m_pictures = std::make_unique<test::ScreenPictures>(QStringLiteral("widgets"), *m_clock);
    }

    void cleanupTestCase()
    {
        // components leaves the last row's theme active, here dark, so light is restored for
        // whatever runs after this test.
        applyTheme(buildAppTheme(Brightness::Light));
        // There are 13 picture blocks in components and 2 brightness rows, which gives at least 26
        // files. The check uses >= so that more pictures do not fail it.
        QVERIFY(m_pictures->written() >= 2 * 13);
    }

    void components_data()
    {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }

    void components()
    {
        QFETCH(Brightness, brightness);
        // The theme is applied before any widget in this row is built, so the colours read through
        // c and baked into style sheets match the row's brightness.
        applyTheme(buildAppTheme(brightness));
        const ColorScheme &c = activeTheme().colors;

        { // The loading overlay over a page, in the router's colour, fully faded in.
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->addWidget(text(QStringLiteral("Name: Smith, Anna"), 18, 700));
            column->addWidget(text(QStringLiteral("MRN: 004512")));
            column->addStretch();
            auto page = stage(content, QSize(480, 320));
            // The overlay is parented to the page but is not in its layout. showOverlay runs
            // inside prepare, so the fade starts on the manual clock, which then reaches 500 ms.
            auto *overlay = new LoadingOverlay(page.get(), withOpacity(c.secondary, 0.99));
            picture(QStringLiteral("loading-overlay"), brightness, page.get(), [&] { overlay->showOverlay(); }, 500ms);
        }

        { // Progress indicators: default, the small 16 × 16 and 12 × 12 ones, and the thin bar.
            auto *content = new QWidget;
            auto *grid = new QGridLayout(content);
            grid->addWidget(new ProgressSpinner, 0, 0, Qt::AlignCenter);
            grid->addWidget(new ProgressSpinner(16, 2), 0, 1, Qt::AlignCenter);
            grid->addWidget(new ProgressSpinner(12, 2), 0, 2, Qt::AlignCenter);
            // The bar sits on row 1 and spans all three spinner columns.
            grid->addWidget(new LinearProgressBar, 1, 0, 1, 3);
            auto page = stage(content, QSize(320, 140));
            picture(QStringLiteral("progress"), brightness, page.get(), {}, 700ms);
        }

        { // The shimmer: a column of placeholder rows in the session-start colours, and a task
          // row shimmering grey to white.
            auto *rows = new QWidget;
            auto *column = new QVBoxLayout(rows);
            column->addWidget(text(QStringLiteral("Start AI Session"), 16, 700));
            for (const QString &name : {QStringLiteral("Smith, Anna"), QStringLiteral("Jones, Robert"), QStringLiteral("Lee, Min")}) {
                auto *row = new QFrame;
                row->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(styleSheetColor(c.surfaceContainerHigh)));
                row->setFixedHeight(44);
                auto *inner = new QHBoxLayout(row);
                inner->addWidget(text(name, 14, 500));
                column->addWidget(row);
            }
            // The placeholder colours are nearly transparent: 20/255 ≈ 0.078 and 30/255 ≈ 0.118
            // opacity over the rows.
            auto *sessionShimmer = new Shimmer(rows, withOpacity(c.secondary, 20 / 255.0), withOpacity(c.primary, 30 / 255.0));

            auto *task = new QFrame;
            // Grey at 5 % opacity gives the task row a faint tint over whichever surface the theme
            // has.
            task->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(styleSheetColor(withOpacity(QColor(Qt::gray), 0.05))));
            auto *taskRow = new QHBoxLayout(task);
            taskRow->addWidget(new ProgressSpinner(16, 2));
            taskRow->addWidget(text(QStringLiteral("Jones, Robert"), 13, 500), 1);
            auto *taskShimmer = new Shimmer(task, Qt::gray, Qt::white);

            auto *content = new QWidget;
            auto *both = new QVBoxLayout(content);
            both->addWidget(sessionShimmer);
            both->addSpacing(16);
            both->addWidget(taskShimmer);
            auto page = stage(content, QSize(360, 320));
            picture(QStringLiteral("shimmer"), brightness, page.get(), {}, 600ms);
        }

        { // The sectioned list, scrolled so that "Yesterday" pushes "Today" away.
            auto *view = new SectionedListView;
            // Parented to the view, so the model is deleted along with it.
            auto *model = new SectionedListModel(view);
            QList<ListSection> sections;
            const QStringList days{QStringLiteral("Today"), QStringLiteral("Yesterday"), QStringLiteral("March 3")};
            int n = 0;
            for (const QString &day : days) {
                ListSection section{day, {}};
                for (int i = 0; i < 8; ++i)
                    section.items.append(ListItem{i == 0 && n == 0 ? kPatientName : QStringLiteral("Patient %1").arg(++n), {}});
                sections.append(section);
            }
            model->setSections(sections);
            view->setModel(model);
            // The model's rows include the section headers, as the header search below relies on.
            // Row 0 is the "Today" header, so row 3 is the third item under it.
            view->setCurrentIndex(model->index(3, 0));
            // A margin of 0 lets the list fill the whole 320 × 300 page.
            auto page = stage(view, QSize(320, 300), 0);
            picture(QStringLiteral("sectioned-list"), brightness, page.get(), [view, model] {
                int row = 0;
                // The loop stops at the last row before the next header. Today's header is row 0
                // and its 8 items are rows 1–8, so it ends with row = 8, and row 9 is Yesterday's
                // header. The row == 0 clause keeps the loop going if row 1 is itself a header.
                while (!model->index(row + 1, 0).data(sectionedlist::IsHeaderRole).toBool() || row == 0)
                    ++row;
                // "Yesterday"'s header 18 pixels below the top.
                view->verticalScrollBar()->setValue(view->visualRect(model->index(row + 1, 0)).top() - 18);
            });
        }

        { // The context menu of a patient row, open.
            auto *row = text(kPatientName, 16, 500);
            row->setMargin(12);
            // Each entry puts the action and the marked-up name on two lines. The tap handlers are
            // empty because nothing is tapped in a picture.
            auto *area = new ContextMenuArea(row, [] {
                return QList<ContextMenuEntry>{
                    {.text = QStringLiteral("Click to mark complete\n") + kPatientName, .onTap = [] {}},
                    {.text = QStringLiteral("Double click to delete\n") + kPatientName, .onDoubleTap = [] {}},
                };
            });
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->addWidget(area);
            column->addStretch();
            auto page = stage(content, QSize(420, 260), 8);
            picture(
                QStringLiteral("context-menu"), brightness, page.get(),
                [area] {
                    // The event is given both the local point and the global point it maps to.
                    // sendEvent delivers it synchronously, so the menu already exists when
                    // openMenu() is called on the next line.
                    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(60, 20), area->mapToGlobal(QPoint(60, 20)));
                    QCoreApplication::sendEvent(area, &click);
                    // A failing QVERIFY here returns only from this lambda.
                    QVERIFY(QTest::qWaitForWindowExposed(area->openMenu()));
                },
                100ms, [&page, area](const QImage &shot) { return withPopup(shot, page.get(), area->openMenu()); });
        }

        { // Waveform bars on the recording indicator's green and grey, clipped round.
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            QList<WaveformBars *> bars;
            QList<RoundedClip *> clips;
            for (const QColor &background : {QColor(0x43, 0xA0, 0x47), QColor(0x9E, 0x9E, 0x9E)}) {
                auto *fill = new QWidget;
                auto *inner = new QHBoxLayout(fill);
                inner->setContentsMargins(12, 4, 12, 4);
                bars.append(new WaveformBars);
                inner->addWidget(bars.last());
                // The 40 px fixed height below matches the 20 passed here, so both ends of each
                // 300 px strip come out fully round.
                auto *clip = new RoundedClip(fill, 20);
                clip->setBackground(background);
                clip->setFixedSize(300, 40);
                clips.append(clip);
                column->addWidget(clip);
            }
            auto page = stage(content, QSize(348, 140));
            // bars is captured by value as a list of pointers. this is captured for m_clock, which
            // moves 100 ms after each level, 8 s over 80 levels. The voice level swings widely; at
            // i = 5 it is −45 + 30·0.984 + 6·0.798 ≈ −10.7. The grey level stays between −58 and
            // −54.
            picture(QStringLiteral("waveform"), brightness, page.get(), [this, bars] {
                for (int i = 0; i < 80; ++i) {
                    const double voice = -45.0 + 30.0 * std::abs(std::sin(i * 0.35)) + 6.0 * std::sin(i * 1.7);
                    bars[0]->addLevel(voice);
                    bars[1]->addLevel(-58.0 + 4.0 * std::abs(std::sin(i * 0.9)));
                    m_clock->advance(100ms);
                }
            });
            // The corners show the page, not an unpainted hole.
            const QImage shot(m_pictures->pathOf(QStringLiteral("waveform"), brightness));
            // Point (1, 1) of the green strip lies inside its rounded corner; it is mapped into
            // the page's coordinates to match the page-sized picture.
            const QPoint corner = clips[0]->mapTo(page.get(), QPoint(1, 1));
            // The comparison is exact, so any blending with black or with the strip's colour at
            // that pixel fails it.
            QCOMPARE(shot.pixelColor(corner), c.surface);
        }

        { // The image viewer, zoomed twice into a screenshot.
            auto *viewer = new ImageViewer;
            viewer->setImage(emrScreenshot());
            // With a 10 px margin, the viewer gets 460 × 300 of the 480 × 320 page, and it shows
            // the 1440 × 900 image inside that.
            auto page = stage(viewer, QSize(480, 320), 10);
            picture(QStringLiteral("image-viewer"), brightness, page.get(),
                    [viewer] { viewer->zoomBy(2.0, QPointF(60, 40)); });
        }

        { // The reorderable list with the first row dragged halfway over the second.
            auto *list = new ReorderableList;
            list->setSpacing(6);
            // Each sequenceRow call fills one entry; the array, the rows table and the loop bound
            // all use 4.
            QWidget *handles[4];
            const struct
            {
                const char *icon;
                const char *title;
                const char *tag;
            } rows[] = {{"history_edu", "History", "SECTION"},
                        {"checklist", "ROS (Review of Systems)", "SECTION"},
                        {"keyboard_tab", "Send Tab", "KEY PRESS"},
                        {"medical_services_outlined", "Procedures", "SECTION"}};
            for (int i = 0; i < 4; ++i) {
                // Position i + 1, so the badges read 1 to 4 from the top.
                QWidget *row = sequenceRow(i + 1, QString::fromLatin1(rows[i].icon), QString::fromLatin1(rows[i].title),
                                           QString::fromLatin1(rows[i].tag), &handles[i]);
                list->addRow(row, handles[i]);
            }
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->addWidget(list);
            column->addStretch();
            auto page = stage(content, QSize(440, 280));
            // handles is captured by reference; the array lives until this block ends, which is
            // after picture returns.
            picture(QStringLiteral("reorderable-list"), brightness, page.get(), [list, &handles] {
                QWindow *window = list->window()->windowHandle();
                // QTest mouse functions on a QWindow take window-local points, so the grip's
                // centre is mapped to the top-level window and not to the list.
                const QPoint grab = handles[0]->mapTo(list->window(), handles[0]->rect().center());
                QTest::mousePress(window, Qt::LeftButton, {}, grab);
                // Six moves of 6 px each leave the pointer 6 px right of and 36 px below where it
                // was pressed, against rows 48 px tall.
                for (int step = 1; step <= 6; ++step)
                    QTest::mouseMove(window, grab + QPoint(6, 6 * step));
            });
            // The button is released only after the picture is taken. Without this, the window
            // would still hold a pressed drag when the later blocks and the next row run.
            QTest::mouseRelease(list->window()->windowHandle(), Qt::LeftButton);
        }

        { // A tool tip above an avatar, 2 s after the pointer came to rest.
            auto *avatar = new IconView(QStringLiteral("star_outline"), 32);
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->addStretch();
            column->addWidget(avatar, 0, Qt::AlignCenter);
            auto page = stage(content, QSize(520, 160));
            auto *tip = DelayedToolTip::attach(
                avatar, QStringLiteral("click to start new, right click to start this patient, middle click to record without a patient"),
                {.delay = 2s, .placement = DelayedToolTip::Placement::Above, .pixelSize = 13});
            picture(
                QStringLiteral("tool-tip"), brightness, page.get(),
                [avatar] {
                    // The enter event is sent directly, which starts the tip's delay without any
                    // real pointer movement on the display.
                    QEnterEvent enter(QPointF(4, 4), avatar->mapToGlobal(QPointF(4, 4)), avatar->mapToGlobal(QPointF(4, 4)));
                    QCoreApplication::sendEvent(avatar, &enter);
                },
                2s, [&page, tip](const QImage &shot) { return withPopup(shot, page.get(), tip->tipWindow()); });
        }

        { // Expandable tiles: one closed, one open with its rows.
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->setSpacing(8);
            for (bool open : {false, true}) {
                auto *tile = new ExpandableTile(QStringLiteral("Tasks"));
                tile->setDense(true);
                QFont title = tile->titleLabel()->font();
                title.setPixelSize(12);
                title.setBold(true);
                // The same 12 px bold title is set on both tiles, so only the open state and the
                // leading icon differ between them.
                tile->titleLabel()->setFont(title);
                auto *leading = new IconView(open ? QStringLiteral("history") : QStringLiteral("error_outline"), 16);
                // The closed tile gets a fixed amber that does not change with the theme; the open
                // tile takes onSurfaceVariant from the theme.
                leading->setColor(open ? c.onSurfaceVariant : QColor(0xFF, 0xB3, 0x00));
                tile->setLeading(leading);
                auto *rows = new QWidget;
                auto *list = new QVBoxLayout(rows);
                list->addWidget(text(kPatientName, 13, 500));
                list->addWidget(text(QStringLiteral("Jones, Robert"), 13, 500));
                tile->setContent(rows);
                // The type selector matches the tile by its class name, so only the tile draws the
                // border, not the labels inside it.
                tile->setStyleSheet(QStringLiteral("ExpandableTile { border: 1px solid %1; border-radius: 8px; }")
                                        .arg(styleSheetColor(c.outlineVariant)));
                column->addWidget(tile);
                // The tile is expanded after it is added to the layout; the first tile stays
                // closed.
                if (open)
                    tile->setExpanded(true, false);
            }
            column->addStretch();
            auto page = stage(content, QSize(320, 260));
            picture(QStringLiteral("expandable-tile"), brightness, page.get());
        }

        { // The theme choice, with the brightness of the picture chosen.
            auto *choice = new SegmentedChoice;
            choice->addSegment(QStringLiteral("System"), QStringLiteral("brightness_auto"));
            choice->addSegment(QStringLiteral("Light"), QStringLiteral("light_mode"));
            choice->addSegment(QStringLiteral("Dark"), QStringLiteral("dark_mode"));
            // Index 1 is Light and index 2 is Dark; index 0, System, is never the selected one in
            // these pictures.
            choice->setSelectedIndex(brightness == Brightness::Light ? 1 : 2);
            auto page = stage(choice, QSize(400, 88));
            picture(QStringLiteral("segmented-choice"), brightness, page.get());
        }

        { // Icons the screens name, with their names.
            // There are 26 names, which makes 7 grid rows of four icon-and-name pairs, with only
            // two pairs on the last row.
            const QStringList names{
                QStringLiteral("history_edu"), QStringLiteral("checklist"), QStringLiteral("accessibility_new"),
                QStringLiteral("medical_services_outlined"), QStringLiteral("rate_review_outlined"),
                QStringLiteral("assignment_outlined"), QStringLiteral("keyboard_tab"), QStringLiteral("keyboard_return"),
                QStringLiteral("short_text"), QStringLiteral("article_outlined"), QStringLiteral("person_search"),
                QStringLiteral("schedule"), QStringLiteral("check_circle"), QStringLiteral("error"),
                QStringLiteral("cancel"), QStringLiteral("star_outline"), QStringLiteral("drag_handle"),
                QStringLiteral("mic"), QStringLiteral("mic_off"), QStringLiteral("camera_alt"),
                QStringLiteral("wifi_off"), QStringLiteral("person_outlined"), QStringLiteral("settings_outlined"),
                QStringLiteral("info_outline"), QStringLiteral("logout"), QStringLiteral("auto_delete")};
            auto *content = new QWidget;
            auto *grid = new QGridLayout(content);
            grid->setHorizontalSpacing(14);
            for (int i = 0; i < names.size(); ++i) {
                auto *icon = new IconView(names[i], 24);
                // The icon goes in the even column and its name in the odd column after it:
                // columns 0–7 for the four pairs of a row.
                grid->addWidget(icon, (i / 4) * 1, (i % 4) * 2);
                grid->addWidget(text(names[i], 11), (i / 4) * 1, (i % 4) * 2 + 1);
            }
            auto page = stage(content, QSize(720, 300));
            picture(QStringLiteral("icons"), brightness, page.get());
        }

        { // Plain labels: markup in a name is shown as typed; a long name is cut.
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->addWidget(text(QStringLiteral("Name: ") + kPatientName, 16, 600));
            // After the page's 24 px margins, the label has 212 of the page's 260 px, so this name
            // is cut and ends in an ellipsis.
            auto *cut = text(QStringLiteral("Smith-Montgomery-Worthington, Alexandra Josephine"), 16, 700);
            cut->setElideMode(Qt::ElideRight);
            column->addWidget(cut);
            auto *link = text(QStringLiteral("Error: <a href=\"https://example.invalid\">retry</a>"), 13);
            // The anchor markup in this label is shown as typed, the same as the bold tags in the
            // name above, and the text can be selected.
            link->setSelectable(true);
            column->addWidget(link);
            auto page = stage(content, QSize(260, 150));
            picture(QStringLiteral("plain-label"), brightness, page.get());
        }
    }
};

KELVO_X11_PICTURES_MAIN(TestWidgetPictures)
#include "test_widget_pictures.moc"
