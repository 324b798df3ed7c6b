// Pictures of the navigation column, the session-start view, the empty selection and the
// compact panel (with three recent tasks, and with its patient list), in light and dark, as the
// X server shows them, to build/screenshots/.

#include "navigation_fixture.h"
#include "screen_pictures.h"
#include "x11_display.h"

#include "core/providers/ai_tasks.h"
#include "desktop/features/compact_panel/mini_app.h"
#include "desktop/widgets/active_theme.h"

#include <QPushButton>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;

namespace {

const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 0));

QList<Patient> patients()
{
    return {
        patient(QStringLiteral("p1"), QStringLiteral("Okafor"), QStringLiteral("Grace"), kNow.addSecs(-1800)),
        patient(QStringLiteral("p2"), QStringLiteral("Lindqvist"), QStringLiteral("Erik"), kNow.addSecs(-5400)),
        patient(QStringLiteral("p3"), QStringLiteral("Moreau"), QStringLiteral("Camille"), kNow.addSecs(-86400 - 3600)),
        patient(QStringLiteral("p4"), QStringLiteral("Tanaka"), QStringLiteral("Hiro"), kNow.addDays(-4)),
        patient(QStringLiteral("p5"), QStringLiteral("Alvarez"), QStringLiteral("Sofia"), kNow.addDays(-6)),
        patient(QStringLiteral("p6"), QStringLiteral("Novak"), QStringLiteral("Petra"), kNow.addDays(-8)),
        patient(QStringLiteral("p7"), QStringLiteral("Brennan"), QStringLiteral("Liam"), QDateTime(QDate(2025, 12, 30), QTime(15, 0))),
    };
}

QList<AITask> tasks()
{
    const QList<std::pair<QString, TaskStatus>> rows{{QStringLiteral("Okafor, Grace"), TaskStatus::processing},
                                                     {QStringLiteral("Lindqvist, Erik"), TaskStatus::completed},
                                                     {QStringLiteral("Unidentified patient"), TaskStatus::awaitingPatient}};
    QList<AITask> result;
    for (int i = 0; i < rows.size(); ++i) {
        AITaskFields fields;
        fields.id = QStringLiteral("t%1").arg(i);
        fields.patientName = rows[i].first;
        fields.status = rows[i].second;
        result << AITask(fields);
    }
    return result;
}

void signIn(NavigationFixture &f)
{
    UserModelFields fields = profile(true, true).fields();
    fields.firstName = QStringLiteral("Maya");
    fields.lastName = QStringLiteral("Chen");
    f.scope->notifier(fakeProfileProvider).set(UserModel(fields));
    f.patients.add(patients());
    f.frames();
}

} // namespace

class TestNavigationPictures : public QObject
{
    Q_OBJECT

    void write(const QString &name, QSize size, const QString &route,
               const std::function<void(NavigationFixture &)> &prepare = {})
    {
        for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            applyTheme(buildAppTheme(brightness));
            NavigationFixture f(size);
            signIn(f);
            f.go(route);
            ScreenPictures pictures(QStringLiteral("navigation"), f.clock);
            QVERIFY(pictures.write(name, brightness, f.window.get(), [&] {
                if (prepare)
                    prepare(f);
                f.frames();
            }));
        }
        applyTheme(buildAppTheme(Brightness::Light));
    }

private slots:
    void mainWindowWithPatient() { write(QStringLiteral("main-window"), QSize(800, 600), QStringLiteral("/p1")); }
    void mainWindowLow() { write(QStringLiteral("main-window-549"), QSize(800, 549), QStringLiteral("/p2")); }
    void emptySelection() { write(QStringLiteral("empty-selection"), QSize(800, 600), QStringLiteral("/0")); }
    void sessionStart() { write(QStringLiteral("session-start"), QSize(800, 600), QStringLiteral("/startAi")); }

    void compactPanelWithTasks()
    {
        write(QStringLiteral("compact-panel-three-tasks"), QSize(260, 155), QStringLiteral("/0"),
              [](NavigationFixture &f) {
                  f.scope->notifier(aiTasksProvider).setState(tasks());
                  f.scope->notifier(recentTasksProvider).setState(tasks());
              });
    }

    void compactPanelWithList()
    {
        write(QStringLiteral("compact-panel-list"), QSize(260, 300), QStringLiteral("/0"), [](NavigationFixture &f) {
            QTest::mouseClick(f.find<MiniApp>()->label(), Qt::LeftButton);
            f.frames();
        });
    }
};

KELVO_X11_TEST_MAIN(TestNavigationPictures)
#include "test_navigation_pictures.moc"
