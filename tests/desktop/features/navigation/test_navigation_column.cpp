// The navigation column on the router's wide pages: the auto-delete line, the day headers
// across a year boundary, the compact header by height, search at every keystroke and the
// Completed switch, the list's loading / error / "All clear!", the context menu's actions and
// the start button; the session-start view and the empty selection beside it.

#include "navigation_fixture.h"

#include "core/providers/ai_session_state.h"
#include "core/theme/theme_color.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/features/compact_panel/mini_app.h"
#include "desktop/features/navigation/begin_action_button.h"
#include "desktop/features/navigation/my_date_header.h"
#include "desktop/features/navigation/nav_rail.h"
#include "desktop/features/navigation/patient_list_view.h"
#include "desktop/features/navigation/patient_tile.h"
#include "desktop/features/navigation/user_tile.h"
#include "desktop/features/recording_indicators/large_recording_avatar.h"
#include "desktop/features/session_start/select_a_patient_view.h"
#include "desktop/features/session_start/start_ai_screen.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/sectioned_list.h"
#include "desktop/widgets/shimmer.h"

#include <QBuffer>
#include <QHostAddress>
#include <QSignalSpy>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;
using namespace std::chrono_literals;

namespace {

// Fixed "now" for the whole file: 5 March 2026, 10:00. From it, five days back is 28 February,
// because 2026 is not a leap year.
const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 0));

// The rows of the list as text: headers as "# label", patients by name.
QStringList rowsOf(PatientListView *list)
{
    // Header rows are prefixed with "# " so a single string list can compare both grouping and
    // order.
    QStringList rows;
    SectionedListModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        rows << (index.data(sectionedlist::IsHeaderRole).toBool() ? QStringLiteral("# ") + text : text);
    }
    return rows;
}

// The fifth argument marks p2 completed, so under "Active" the list shows p1 (today), p3
// (yesterday) and p4 (28 February), with three headers, six rows in all; p2 appears only under
// "Completed".
QList<Patient> samplePatients()
{
    return {
        patient(QStringLiteral("p1"), QStringLiteral("Smith"), QStringLiteral("Anna"), kNow.addSecs(-3600)),
        patient(QStringLiteral("p2"), QStringLiteral("Smythe"), QStringLiteral("Ben"), kNow.addSecs(-7200), true),
        patient(QStringLiteral("p3"), QStringLiteral("Jones"), QStringLiteral("Carl"), kNow.addDays(-1)),
        patient(QStringLiteral("p4"), QStringLiteral("Simmons"), QStringLiteral("Dana"), kNow.addDays(-5)),
    };
}

// Serves one picture (or a broken body) over HTTP on loopback.
class PictureServer : public QTcpServer
{
public:
    // Listens on a loopback port chosen by the system; address() reports it.
    explicit PictureServer(QByteArray body)
        : m_body(std::move(body))
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Every pending connection is drained, since one newConnection signal may stand for
            // more than one socket.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Answers only once the request's header block has ended with a blank line.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // The reply always claims a PNG, even for the HTML body, so the user tile has
                    // to judge the picture by its bytes and not by the header.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    // Closing after the body matches the "Connection: close" header.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    // The port is read when called, so it reflects the one chosen by listen.
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/photo.png").arg(serverPort()); }

private:
    QByteArray m_body;
};

// A small PNG encoded in memory; the tile test only needs bytes that decode as an image.
QByteArray pngPicture()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestNavigationColumn : public QObject
{
    Q_OBJECT

private slots:
    // The rows trace the rule: an open patient's line appears from four days after the last change
    // and reads "today" from seven days on; a completed one is due a day after its change;
    // createdAt counts only when updatedAt is absent.
    void autoDelete_data()
    {
        QTest::addColumn<bool>("completed");
        QTest::addColumn<int>("updatedHoursAgo"); // -1: no updatedAt
        QTest::addColumn<int>("createdHoursAgo"); // -1: no createdAt
        QTest::addColumn<QString>("line");        // empty: none
        // 3 × 24 + 23 = 95 hours is one hour short of the 96 at which the countdown starts, so no
        // line is shown.
        QTest::newRow("open, 3 d 23 h") << false << 3 * 24 + 23 << -1 << QString();
        QTest::newRow("open, 4 d") << false << 4 * 24 << -1 << "Auto-delete in 3 days";
        QTest::newRow("open, 5 d") << false << 5 * 24 << -1 << "Auto-delete in 2 days";
        QTest::newRow("open, 6 d") << false << 6 * 24 << -1 << "Auto-delete tomorrow";
        QTest::newRow("open, 7 d") << false << 7 * 24 << -1 << "Auto-delete today";
        QTest::newRow("open, 30 d") << false << 30 * 24 << -1 << "Auto-delete today";
        // 23 hours after completion leaves part of the one day, hence "tomorrow"; at 24 hours the
        // row below reads "today".
        QTest::newRow("completed, 23 h") << true << 23 << -1 << "Auto-delete tomorrow";
        QTest::newRow("completed, 1 d") << true << 24 << -1 << "Auto-delete today";
        QTest::newRow("open, created 6 d ago only") << false << -1 << 6 * 24 << "Auto-delete tomorrow";
        // Updated one hour ago but created six days ago: updatedAt is used, so no line appears.
        QTest::newRow("updatedAt wins over createdAt") << false << 1 << 6 * 24 << QString();
        QTest::newRow("open, no dates") << false << -1 << -1 << QString();
        // Without any date, a completed patient still gets "tomorrow", while an open one gets no
        // line.
        QTest::newRow("completed, no dates") << true << -1 << -1 << "Auto-delete tomorrow";
        // A negative number of hours ago puts the update 30 hours in the future, and that gives no
        // line.
        QTest::newRow("open, updated in the future") << false << -30 << -1 << QString();
    }

    void autoDelete()
    {
        QFETCH(bool, completed);
        QFETCH(int, updatedHoursAgo);
        QFETCH(int, createdHoursAgo);
        QFETCH(QString, line);
        PatientFields fields;
        fields.id = QStringLiteral("p");
        fields.completed = completed;
        if (updatedHoursAgo != -1)
            fields.updatedAt = LocalDateTime::fromQDateTime(kNow.addSecs(-3600LL * updatedHoursAgo));
        if (createdHoursAgo != -1)
            fields.createdAt = LocalDateTime::fromQDateTime(kNow.addSecs(-3600LL * createdHoursAgo));
        const std::optional<QString> text = PatientTile::autoDeleteText(Patient(fields), LocalDateTime::fromQDateTime(kNow));
        // An empty expected line stands for "no line": the returned optional is empty.
        QCOMPARE(text.value_or(QString()), line);
    }

    // Labels around a year boundary: today and yesterday by name even when yesterday falls in the
    // previous year, other years with the year, and earlier days of the current year without it.
    void dateHeaders_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("label");
        // Half past midnight on New Year's Day, so "yesterday" is 31 December of the year before.
        const QDateTime newYear(QDate(2026, 1, 1), QTime(0, 30));
        QTest::newRow("today, just after midnight") << newYear << QDate(2026, 1, 1) << "Today";
        QTest::newRow("yesterday is last year") << newYear << QDate(2025, 12, 31) << "Yesterday";
        QTest::newRow("last year shows the year") << newYear << QDate(2025, 12, 30) << "December 30, 2025";
        QTest::newRow("earlier this year") << kNow << QDate(2026, 1, 2) << "January 2";
        // Exactly one year back still shows the year, because it is a different year from "now".
        QTest::newRow("a year ago, same day") << kNow << QDate(2025, 3, 5) << "March 5, 2025";
    }

    void dateHeaders()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDate, day);
        QFETCH(QString, label);
        // The day is passed as its start, so the time of day plays no part in the label.
        QCOMPARE(MyDateHeader::label(LocalDateTime::fromQDateTime(day.startOfDay()), LocalDateTime::fromQDateTime(now)),
                 label);
    }

    // The list groups by day under headers, in the list's order; the year boundary shows.
    void groupedListAcrossNewYear()
    {
        NavigationFixture f;
        // 9:00 on New Year's Day; a, at 8:00, falls under "Today".
        f.clock.setNow(QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
        // c and d share 20 December and must sit under one header; the expected rows put the later
        // time, Clark at 12:00, before Dunn at 9:00.
        f.patients.add({
            patient(QStringLiteral("a"), QStringLiteral("Adams"), QStringLiteral("Ann"), QDateTime(QDate(2026, 1, 1), QTime(8, 0))),
            patient(QStringLiteral("b"), QStringLiteral("Baker"), QStringLiteral("Bo"), QDateTime(QDate(2025, 12, 31), QTime(23, 0))),
            patient(QStringLiteral("c"), QStringLiteral("Clark"), QStringLiteral("Cy"), QDateTime(QDate(2025, 12, 20), QTime(12, 0))),
            patient(QStringLiteral("d"), QStringLiteral("Dunn"), QStringLiteral("Di"), QDateTime(QDate(2025, 12, 20), QTime(9, 0))),
        });
        f.frames();
        auto *list = f.find<PatientListView>();
        QVERIFY(list);
        QCOMPARE(rowsOf(list), (QStringList{"# Today", "Adams, Ann", "# Yesterday", "Baker, Bo", "# December 20, 2025",
                                            "Clark, Cy", "Dunn, Di"}));
    }

    // The header switches to compact below 550 pixels of height, and the button text shortens to
    // "Start".
    void compactHeader_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("button");
        QTest::newRow("549 high") << 549 << true << "Start";
        QTest::newRow("550 high") << 550 << false << "Start AI Session";
    }

    void compactHeader()
    {
        QFETCH(int, height);
        QFETCH(bool, compact);
        QFETCH(QString, button);
        // Only the height varies; 800 wide keeps the column layout.
        NavigationFixture f(QSize(800, height));
        auto *rail = f.find<NavRail>();
        QVERIFY(rail);
        QCOMPARE(rail->isCompact(), compact);
        QCOMPARE(rail->beginButton()->text(), button);
        QVERIFY(rail->beginButton()->isVisibleTo(f.window.get()));
        QCOMPARE(rail->userTile()->isCompact(), compact);
        QVERIFY(rail->userTile()->isVisibleTo(f.window.get()));
        if (compact) {
            // The avatar and "Start" side by side.
            QCOMPARE(rail->userTile()->mapTo(rail, QPoint(0, 0)).y() / 10,
                     rail->beginButton()->mapTo(rail, QPoint(0, 0)).y() / 10);
        } else {
            // In the full form the button's top lies below the tile's last pixel row.
            QVERIFY(rail->beginButton()->mapTo(rail, QPoint(0, 0)).y()
                    > rail->userTile()->mapTo(rail, QPoint(0, rail->userTile()->height() - 1)).y());
        }
        // The form follows the window.
        f.resize(QSize(800, compact ? 550 : 549));
        QCOMPARE(rail->isCompact(), !compact);
    }

    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        // Width 599 gives the compact panel alone; 600 gives the column and the empty selection.
        QTest::newRow("599 wide") << 599 << true;
        QTest::newRow("600 wide") << 600 << false;
    }

    // Below 600 wide the compact panel, from 600 the column beside the empty selection.
    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        NavigationFixture f(QSize(width, 600));
        QCOMPARE(f.find<MiniApp>() != nullptr, narrow);
        QCOMPARE(f.find<NavRail>() != nullptr, !narrow);
        QCOMPARE(f.find<SelectAPatientView>() != nullptr, !narrow);
    }

    // Each keystroke filters the grouped list at once; "Completed" shows only the completed
    // patients that match, and "Active" the open ones again.
    void searchAtEveryKeystroke()
    {
        NavigationFixture f;
        f.patients.add(samplePatients());
        f.frames();
        auto *rail = f.find<NavRail>();
        PatientListView *list = rail->patientList();
        // Smythe, Ben is absent because p2 is completed and the Active view is in force.
        QCOMPARE(rowsOf(list), (QStringList{"# Today", "Smith, Anna", "# Yesterday", "Jones, Carl", "# February 28",
                                            "Simmons, Dana"}));

        // Matching ignores case: "s" keeps all three open patients, since Jones and Simmons both
        // contain an s; "sm" and "smi" keep only Smith, because Smythe is completed; "smiz"
        // matches none.
        const QList<QStringList> expected{
            {"# Today", "Smith, Anna", "# Yesterday", "Jones, Carl", "# February 28", "Simmons, Dana"}, // "s"
            {"# Today", "Smith, Anna"},                                    // "sm"
            {"# Today", "Smith, Anna"},                                    // "smi"
            {},                                                            // "smiz"
        };
        const QString typed = QStringLiteral("smiz");
        for (int i = 0; i < typed.size(); ++i) {
            // Each key is checked on its own, after one frame, so the filter must apply at every
            // keystroke.
            QTest::keyClick(rail->searchField(), typed[i].toLatin1());
            f.frames();
            QCOMPARE(rowsOf(list), expected[i]);
        }
        // An empty result of the filter also shows "All clear!".
        QCOMPARE(list->message(), QStringLiteral("All clear!"));

        // Two backspaces take "smiz" back to "sm".
        QTest::keyClick(rail->searchField(), Qt::Key_Backspace);
        QTest::keyClick(rail->searchField(), Qt::Key_Backspace);
        f.frames();
        QCOMPARE(rail->searchField()->text(), QStringLiteral("sm"));
        QTest::mouseClick(rail->completedButton(), Qt::LeftButton);
        f.frames();
        // Under Completed, "sm" now matches only Smythe, the one completed patient.
        QCOMPARE(rowsOf(list), (QStringList{"# Today", "Smythe, Ben"}));
        // The selected switch is styled with the theme's primary color.
        QVERIFY(rail->completedButton()->styleSheet().contains(styleSheetColor(activeTheme().colors.primary)));
        QTest::mouseClick(rail->activeButton(), Qt::LeftButton);
        f.frames();
        QCOMPARE(rowsOf(list), (QStringList{"# Today", "Smith, Anna"}));

        // The patient's page has a column of its own, showing the search in force.
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, list->list()->visualRect(list->model()->index(1, 0)).center());
        f.frames();
        QCOMPARE(f.route(), QStringLiteral("/p1"));
        NavRail *next = nullptr;
        // The list page's rail may still exist next to the one built for the patient page, so the
        // last visible rail is taken.
        for (NavRail *candidate : f.window->findChildren<NavRail *>()) {
            if (candidate->isVisible())
                next = candidate;
        }
        QVERIFY(next && next != rail);
        // The new column starts with the search text and the Active filter already in force, not
        // blank.
        QCOMPARE(next->searchField()->text(), QStringLiteral("sm"));
        QCOMPARE(rowsOf(next->patientList()), (QStringList{"# Today", "Smith, Anna"}));
    }

    // The asynchronous list: a spinner while it loads, the error when it failed, "All clear!"
    // only for a real empty list.
    void loadingErrorAndAllClear()
    {
        NavigationFixture f;
        auto *list = f.find<PatientListView>();
        // Before the stream has delivered anything the list is loading and shows no message.
        QVERIFY(list->isLoading());
        QCOMPARE(list->message(), QString());

        f.patients.addError(AsyncError::fromMessage(QStringLiteral("permission-denied")));
        f.frames();
        QVERIFY(!list->isLoading());
        // A failed stream shows its message prefixed with "Error: ", and loading stops.
        QCOMPARE(list->message(), QStringLiteral("Error: permission-denied"));

        f.patients.add({});
        f.frames();
        // "All clear!" appears only once a real, empty list has arrived.
        QCOMPARE(list->message(), QStringLiteral("All clear!"));

        f.patients.add(samplePatients());
        f.frames();
        QCOMPARE(list->message(), QString());
        // Three headers plus the three open patients make 6 rows; completed p2 is not listed.
        QCOMPARE(list->model()->rowCount(), 6);
    }

    // A click opens the patient, whose row is then highlighted on the patient's page.
    void clickOpensPatient()
    {
        NavigationFixture f;
        f.patients.add(samplePatients());
        f.frames();
        PatientListView *list = f.find<PatientListView>();
        // Row 3 follows "# Today", "Smith, Anna" and "# Yesterday", which makes it Jones, Carl, so
        // the route must become "/p3".
        const QRect row = list->list()->visualRect(list->model()->index(3, 0)); // Jones
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, row.center());
        f.frames();
        QCOMPARE(f.route(), QStringLiteral("/p3"));
    }

    void menuTexts_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("mark");
        QTest::newRow("open patient") << 1 << "Click to mark complete\nSmith, Anna";
        // Row 1 again, because after switching to Completed, row 1 is Smythe, Ben under "# Today".
        QTest::newRow("completed patient") << 1 << "Click to mark incomplete\nSmythe, Ben";
    }

    // The right-click menu's entries, and a click on the first: the message, the route "/0".
    void menuTexts()
    {
        QFETCH(int, row);
        QFETCH(QString, mark);
        NavigationFixture f;
        f.patients.add(samplePatients());
        f.go(QStringLiteral("/p1"));
        auto *rail = f.find<NavRail>();
        // The completed case first switches the column to Completed, so row 1 is the completed
        // patient.
        if (mark.contains(QLatin1String("incomplete"))) {
            QTest::mouseClick(rail->completedButton(), Qt::LeftButton);
            f.frames();
        }
        PatientListView *list = rail->patientList();
        ContextMenu *menu = list->openMenu(row, list->mapToGlobal(QPoint(20, 60)));
        QVERIFY(menu);
        // The menu is 320 wide plus 8 pixels on each side for its shadow.
        QCOMPARE(menu->width() - 2 * 8, 320); // with its shadow's room on both sides
        const QList<Patient> patients = samplePatients();
        // The target patient is found by the name at the end of the expected text, which keeps
        // p2's completed flag from the samples.
        const auto target = std::find_if(patients.begin(), patients.end(), [&](const Patient &p) { return mark.endsWith(p.name()); });
        QVERIFY(target != patients.end());
        const QList<ContextMenuEntry> entries = list->menuEntries(*target);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].text, mark);
        QVERIFY(entries[1].text.startsWith(QStringLiteral("Double click to delete\n")));
        // Delete has no single-tap action, so one accidental click cannot delete.
        QVERIFY(!entries[1].onTap);
        QVERIFY(entries[1].onDoubleTap);
        menu->close();
    }

    // "Start AI Session" starts a session, and while one records it adds a screenshot instead
    // of dropping the recording.
    void startButton()
    {
        NavigationFixture f;
        auto *rail = f.find<NavRail>();
        QTest::mouseClick(rail->beginButton(), Qt::LeftButton);
        f.frames();
        // With nothing recording, the button asks the pipeline to start a session.
        QCOMPARE(f.pipeline->calls, QStringList{"initialPress"});
        // While recording, the same button sends handlePositiveButtonPress rather than starting
        // over, which leaves the recording in place.
        f.scope->notifier(aiIsRecordingProvider).set(true);
        QTest::mouseClick(rail->beginButton(), Qt::LeftButton);
        f.frames();
        QCOMPARE(f.pipeline->calls, (QStringList{"initialPress", "handlePositiveButtonPress"}));
    }

    // The user tile: the physician's name with the photo from the web, the person icon when the
    // address gives no picture.
    void userTilePhoto_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::newRow("a picture") << true;
        QTest::newRow("not a picture") << false;
    }

    void userTilePhoto()
    {
        QFETCH(bool, picture);
        // Both cases answer with HTTP 200 and a PNG content type; only the body differs.
        PictureServer server(picture ? pngPicture() : QByteArray("<html>no</html>"));
        NavigationFixture f;
        UserModelFields fields = profile(true, true).fields();
        fields.firstName = QStringLiteral("Dana");
        fields.lastName = QStringLiteral("Park");
        fields.photoURL = server.address();
        // The profile is given a name and the server's address as its photo, which makes the tile
        // fetch it.
        f.scope->notifier(fakeProfileProvider).set(UserModel(fields));
        f.frames();
        UserTile *tile = f.find<NavRail>()->userTile();
        // The spy is created after the frame; waiting up to 5000 ms for photoSettled covers the
        // fetch and the decoding.
        QSignalSpy settled(tile, &UserTile::photoSettled);
        QVERIFY(settled.wait(5000));
        // The photo shows only when the body decodes; the HTML body falls back to the icon while
        // the name stays.
        QCOMPARE(tile->showsPhoto(), picture);
        QVERIFY(tile->text().contains(QStringLiteral("Dana")));
    }

    void userTileStates_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("text");
        QTest::newRow("loading, full") << false << false << "Loading user...";
        QTest::newRow("loading, compact") << false << true << "";
        QTest::newRow("failed, full") << true << false << "Error: unavailable";
        QTest::newRow("failed, compact") << true << true << "";
    }

    // While the profile loads a spinner, when it failed a red error icon; the full form says so.
    void userTileStates()
    {
        QFETCH(bool, failed);
        QFETCH(bool, compact);
        QFETCH(QString, text);
        // Either a stream that fails at once, or one that never emits and whose cancel is empty,
        // which keeps the profile loading for the whole test.
        Scope scope({userStreamProvider.overrideWith([failed](Ref &) {
            if (failed)
                return Stream<UserModel>::error(AsyncError::fromMessage(QStringLiteral("unavailable")));
            return Stream<UserModel>([](StreamSink<UserModel>) -> std::function<void()> { return {}; });
        })});
        // A bare page with its own scope, and no fixture, so the tile is tested apart from the
        // rail.
        QWidget page;
        scope.attachTo(&page);
        auto *tile = new UserTile(compact, &page);
        page.show();
        NavigationFixture::frames();
        QCOMPARE(tile->showsSpinner(), !failed);
        QCOMPARE(tile->showsError(), failed);
        QVERIFY(!tile->showsPhoto());
        // The compact form shows no text in either state; only the full form writes "Loading
        // user..." or the error.
        QCOMPARE(tile->text(), text);
    }

    // The session-start screen: the wide layout under the shimmer, the box with the two lines
    // and the large recording avatar; the empty selection's hint.
    void sessionStartAndEmptySelection()
    {
        NavigationFixture f;
        auto *empty = f.find<SelectAPatientView>();
        QVERIFY(empty);
        // The empty selection is the default page of the wide layout.
        QCOMPARE(empty->hint()->text(), SelectAPatientView::kHint);
        f.go(QStringLiteral("/startAi"));
        auto *start = f.find<StartAIScreen>();
        QVERIFY(start);
        // The session-start screen draws the wide layout, the column and the empty selection,
        // under an active shimmer.
        QVERIFY(start->shimmer()->isActive());
        QVERIFY(start->shimmer()->findChild<NavRail *>());
        QVERIFY(start->shimmer()->findChild<SelectAPatientView *>());
        QCOMPARE(start->message()->text(), QStringLiteral("Starting AI session...\nSearching for patient..."));
        QCOMPARE(start->avatar()->size(), QSize(50, 50));
        const QRect box = start->box()->geometry();
        // The box is centered horizontally to within one pixel.
        QVERIFY(qAbs(box.center().x() - start->width() / 2) <= 1);
    }
};

QTEST_MAIN(TestNavigationColumn)
#include "test_navigation_column.moc"
