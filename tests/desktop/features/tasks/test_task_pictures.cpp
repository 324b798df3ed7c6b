// Pictures of the task list in both forms with every status, the task details and the
// resolver's two tabs, in the light and the dark theme, on a display of the program's own:
// build/screenshots/tasks-<piece>-<light|dark>.png. Time stands still on a manual clock.
#include "task_fixture.h"

#include "desktop/features/tasks/task_detail_dialog.h"
#include "desktop/features/tasks/task_item_widget.h"
#include "desktop/features/tasks/task_list_widget.h"
#include "desktop/features/tasks/unassigned_task_screen.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/expandable_tile.h"
#include "desktop/widgets/plain_label.h"

#include "screen_pictures.h"
#include "x11_display.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

using namespace kelvo;
using namespace kelvo::test;
using namespace std::chrono_literals;

// Registers Brightness with Qt's meta-type system so that QTest::addColumn<Brightness> and QFETCH
// can carry it as a data column.
Q_DECLARE_METATYPE(kelvo::Brightness)

namespace {

// One entry per task status, each with the name its row shows; the order here sets both the ids
// everyStatus() hands out and the order of the rows in the compact column.
const QList<std::pair<TaskStatus, QString>> kEveryStatus{
    {TaskStatus::awaitingPatient, QStringLiteral("Unidentified patient")},
    {TaskStatus::pending, QStringLiteral("Rivera, Jordan")},
    {TaskStatus::processing, QStringLiteral("Chen, Samantha")},
    {TaskStatus::completed, QStringLiteral("Okafor, Daniel")},
    {TaskStatus::error, QStringLiteral("Moreau, Lea")},
    {TaskStatus::canceled, QStringLiteral("Smith, Anna")},
};

// Builds one task per kEveryStatus entry; the pre-increment numbers the ids from 1, so the first
// is task-1 and the sixth task-6.
QList<AITask> everyStatus()
{
    QList<AITask> tasks;
    int i = 0;
    for (const auto &[status, name] : kEveryStatus) {
        AITaskFields fields = task(QStringLiteral("task-%1").arg(++i), status, name).fields();
        // Only the completed task gets a completion time, set to now, so only its row has a finish
        // time to show.
        if (status == TaskStatus::completed)
            fields.completedAt = LocalDateTime::now();
        tasks << AITask(fields);
    }
    return tasks;
}

// Paints a flat-coloured image with centred white text and returns it encoded as PNG bytes, used
// below as the screenshots a task carries.
QByteArray pngOf(const QSize &size, const QColor &color, const QString &text)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // The text is one eighth of the image height, e.g. 50 pixels for a 400-pixel-high image.
    font.setPixelSize(size.height() / 8);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    // The painter is ended before the image is saved, so the saved bytes hold the finished
    // drawing.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes and has to be open for writing before QImage::save can
    // use it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Section heading for the pictures, every one drawn with the same text style (12, 600).
PlainLabel *caption(const QString &text)
{
    auto *label = new PlainLabel(text);
    label->setTextStyle(12, 600);
    return label;
}

} // namespace

class TestTaskPictures : public QObject
{
    Q_OBJECT

private slots:
    // Two rows, so each picture is taken once in the light theme and once in the dark.
    void pictures_data()
    {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }

    void pictures()
    {
        QFETCH(Brightness, brightness);
        // The theme is applied before the fixture and any widget are created.
        applyTheme(buildAppTheme(brightness));
        TaskFixture f;
        ScreenPictures pictures(QStringLiteral("tasks"), f.clock);
        f.setTasks(everyStatus());

        { // The wide form, open, beside compact rows of every status as the panel shows them.
            QWidget page;
            // Without a filled background the page would leave unpainted areas in the capture
            // instead of the theme's colour.
            page.setAutoFillBackground(true);
            f.scope->attachTo(&page);
            auto *row = new QHBoxLayout(&page);
            row->setContentsMargins(16, 16, 16, 16);
            row->setSpacing(24);
            auto *wideColumn = new QVBoxLayout;
            wideColumn->addWidget(caption(QStringLiteral("Navigation column (open)")));
            // The false argument gives the wide navigation form captioned above; the compact panel
            // list further down passes true.
            auto *wide = new TaskListWidget(false);
            wide->setFixedWidth(300);
            wideColumn->addWidget(wide);
            wideColumn->addStretch();
            row->addLayout(wideColumn);
            auto *compactColumn = new QVBoxLayout;
            compactColumn->setSpacing(0);
            compactColumn->addWidget(caption(QStringLiteral("Compact rows")));
            compactColumn->addSpacing(8);
            // A fresh list from everyStatus(), drawn as single compact rows (true) at the width of
            // the compact list so the two line up.
            for (const AITask &task : everyStatus()) {
                auto *item = new TaskItemWidget(task, true);
                item->setFixedWidth(260);
                compactColumn->addWidget(item);
            }
            compactColumn->addSpacing(16);
            compactColumn->addWidget(caption(QStringLiteral("Compact panel list (recent tasks)")));
            auto *compact = new TaskListWidget(true);
            compact->setFixedWidth(260);
            compactColumn->addWidget(compact);
            compactColumn->addStretch();
            row->addLayout(compactColumn);
            // Margins of 16 on each side, columns of 300 and 260 and spacing of 24 add up to 616
            // pixels, which fits inside the 660-pixel width.
            page.resize(660, 720);
            // The callback opens the wide list's tile and lets pending events run so the layout
            // follows before the capture; write also receives a 700 ms duration.
            QVERIFY(pictures.write(QStringLiteral("task-lists"), brightness, &page, [&] {
                wide->tile()->setExpanded(true, false);
                QCoreApplication::processEvents();
            }, 700ms));
        }

        { // The details of a failed task with everything a task can carry.
            // A failed task carrying an error message, a transcript, note updates, two screenshots
            // and an audio path, so the dialog has every section to draw.
            AITaskFields fields = task(QStringLiteral("8f0c2a1e-5b7d-4c3e-9a61-2d4f7e8b9c10"), TaskStatus::error,
                                       QStringLiteral("Moreau, Lea"))
                                      .fields();
            // Fixed stamps two minutes and eighteen seconds apart keep the dialog's times the same
            // in every run.
            fields.createdAt = LocalDateTime::fromQDateTime(QDateTime(QDate(2026, 12, 15), QTime(13, 5, 22)));
            fields.completedAt = LocalDateTime::fromQDateTime(QDateTime(QDate(2026, 12, 15), QTime(13, 7, 40)));
            fields.errorMessage = QStringLiteral("processAiTaskV2 failed: deadline-exceeded (the model took too long)");
            fields.transcript = QStringLiteral(
                "Patient is a 54-year-old with two hours of substernal chest pressure radiating to the left arm, "
                "with diaphoresis. No prior cardiac history. Denies shortness of breath.");
            // Note updates mix plain string values with an array value, so both forms appear in
            // the dialog.
            fields.noteUpdates = firestore::Map{
                {QStringLiteral("history"), QStringLiteral("54M with 2 h of substernal pressure, diaphoretic.")},
                {QStringLiteral("ros"), firestore::Array{QStringLiteral("CV: chest pressure"), QStringLiteral("Resp: denies SOB")}},
                {QStringLiteral("assessmentAndPlan"), QStringLiteral("ACS rule-out; serial troponins, ECG, aspirin.")}};
            // Two screenshots of different shapes, one 640 by 400 and one square at 400 by 400.
            fields.screenshots = QList<QByteArray>{pngOf(QSize(640, 400), QColor(0x37, 0x47, 0x4f), QStringLiteral("EMR 1")),
                                                   pngOf(QSize(400, 400), QColor(0x55, 0x6b, 0x2f), QStringLiteral("EMR 2"))};
            fields.audioPath = QStringLiteral("/nonexistent/recording.m4a");
            TaskDetailDialog dialog{AITask(fields)};
            QVERIFY(pictures.write(QStringLiteral("task-details"), brightness, &dialog));
            // The same dialog again, with its first scroll area scrolled to the maximum so the
            // lower part is captured.
            QVERIFY(pictures.write(QStringLiteral("task-details-screenshots"), brightness, &dialog, [&] {
                QScrollArea *body = dialog.findChildren<QScrollArea *>().first();
                body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
            }));

            // A completed task with only its creation time copied and the transcript emptied, to
            // picture the dialog with few fields.
            AITaskFields bare = task(QStringLiteral("t-other-machine"), TaskStatus::completed, QStringLiteral("Chen, Samantha")).fields();
            bare.createdAt = fields.createdAt;
            bare.transcript = QString();
            TaskDetailDialog other{AITask(bare)};
            QVERIFY(pictures.write(QStringLiteral("task-details-bare"), brightness, &other));
        }

        { // The resolver's two tabs.
            // The resolver needs a task that awaits a patient and carries a placeholder id.
            f.setTasks({task(QStringLiteral("w1"), TaskStatus::awaitingPatient, QStringLiteral("Unidentified patient"),
                             QStringLiteral("placeholder-1"))});
            // Four patients: the trailing true marks one as completed, which the resolver never
            // offers, and one has no MRN.
            f.scope->notifier(fakePatientsProvider)
                .set({patient(QStringLiteral("a"), QStringLiteral("Anna"), QStringLiteral("Smith"), QStringLiteral("40021873")),
                      patient(QStringLiteral("b"), QStringLiteral("Bob"), QStringLiteral("Smith"), QStringLiteral("456"), true),
                      patient(QStringLiteral("c"), QStringLiteral("Carl"), QStringLiteral("Jones"), std::nullopt),
                      patient(QStringLiteral("d"), QStringLiteral("Jordan"), QStringLiteral("Rivera"), QStringLiteral("40035519"))});
            QWidget page;
            f.scope->attachTo(&page);
            auto *layout = new QVBoxLayout(&page);
            layout->setContentsMargins(0, 0, 0, 0);
            // Opened as from the full window (false), with the page as its parent.
            auto *screen = new UnassignedTaskScreen(QStringLiteral("w1"), false, &page);
            layout->addWidget(screen);
            page.resize(800, 600);
            // First tab with a last and a first name typed in.
            QVERIFY(pictures.write(QStringLiteral("resolver-demographics"), brightness, &page, [&] {
                screen->lastNameField()->setText(QStringLiteral("Moreau"));
                screen->firstNameField()->setText(QStringLiteral("Lea"));
            }));
            QVERIFY(pictures.write(QStringLiteral("resolver-existing"), brightness, &page, [&] {
                // Index 1 is the "Existing patient" tab.
                screen->tabs()->setCurrentIndex(1);
            }));
            QVERIFY(pictures.write(QStringLiteral("resolver-search-smi"), brightness, &page, [&] {
                // An uppercase query; the search ignores case and hides the completed patient, so
                // only one Smith is listed.
                screen->searchField()->setText(QStringLiteral("SMI"));
            }));
            // With no tasks left the same page turns into the "no longer awaiting" page, captured
            // without any further step.
            f.setTasks({});
            QVERIFY(pictures.write(QStringLiteral("resolver-no-longer-awaiting"), brightness, &page));
        }
        // Leaves the application in the light theme whichever data row ran last.
        applyTheme(buildAppTheme(Brightness::Light));
    }
};

// The display of 1400 by 1200 holds the largest page here, 800 by 600 or 660 by 720.
KELVO_X11_PICTURES_MAIN_SIZED(TestTaskPictures, 1400, 1200)
#include "test_task_pictures.moc"
