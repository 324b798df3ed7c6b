// Pictures of the navigation column, the whole main window with an open patient's note, the
// session-start view, the empty selection and the compact panel (on a patient with three recent
// tasks, and with its patient list), in light and dark, as the X server shows them, to
// build/screenshots/.

#include "navigation_fixture.h"
#include "screen_pictures.h"
#include "x11_display.h"

#include "core/providers/ai_tasks.h"
#include "desktop/features/compact_panel/mini_app.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/expandable_tile.h"

#include <QPushButton>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// The same fixed "now" as the column tests, so the day headers in the pictures are always the
// same.
const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 0));

// Spread from half an hour ago to 30 December 2025, so the pictures show Today, Yesterday, headers
// for earlier days and one header that carries a year.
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

// The note of the open patient, as the AI and the physician left it mid-shift.
Patient okaforNote()
{
    // Starts from the listed p1, so the note belongs to the patient already in the column, and
    // then fills every section of the note.
    PatientFields fields = patient(QStringLiteral("p1"), QStringLiteral("Okafor"), QStringLiteral("Grace"),
                                   kNow.addSecs(-1800)).fields();
    fields.mrn = QStringLiteral("20381547");
    fields.birthdate = QStringLiteral("1991-08-23");
    fields.history = QStringLiteral(
        "34-year-old woman with 18 hours of periumbilical pain that moved to the right lower quadrant overnight, "
        "with anorexia and one episode of non-bloody emesis. Last menstrual period two weeks ago. No prior surgeries.");
    fields.ros = QStringList{QStringLiteral("Constitutional: subjective fever, no chills."),
                             QStringLiteral("GI: nausea, one emesis, no diarrhea."),
                             QStringLiteral("GU: no dysuria, no vaginal bleeding.")};
    fields.physicalExam = QStringList{QStringLiteral("Vitals: T 38.1, HR 104, BP 122/76, SpO2 99% on room air."),
                                      QStringLiteral("Abdomen: tender at McBurney's point with guarding, positive Rovsing's sign."),
                                      QStringLiteral("Pelvic: deferred.")};
    fields.procedures = QStringLiteral("Peripheral IV placed.");
    fields.reassessments = QStringLiteral("Pain 4/10 after morphine 4 mg IV; tolerating sips.");
    fields.assessmentAndPlan = QStringLiteral(
        "Suspected acute appendicitis. CBC, CMP, lipase, urine hCG; CT abdomen and pelvis with contrast. "
        "NPO, IV fluids, surgery consulted.");
    return Patient(fields);
}

void signIn(NavigationFixture &f)
{
    // A signed-in physician with a name, so the user tile has something to show in the pictures.
    UserModelFields fields = profile(true, true).fields();
    fields.firstName = QStringLiteral("Maya");
    fields.lastName = QStringLiteral("Chen");
    f.scope->notifier(fakeProfileProvider).set(UserModel(fields));
    f.patients.add(patients());
    // The frames let the profile and the list settle before the route changes.
    f.frames();
}

} // namespace

class TestNavigationPictures : public QObject
{
    Q_OBJECT

    void write(const QString &name, QSize size, const QString &route,
               const std::function<void(NavigationFixture &)> &prepare = {}, const QList<Override> &extra = {})
    {
        // Each theme gets a fresh fixture built after the theme is applied, so every widget is
        // created in the brightness of its picture.
        for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            applyTheme(buildAppTheme(brightness));
            NavigationFixture f(size, extra);
            signIn(f);
            f.go(route);
            ScreenPictures pictures(QStringLiteral("navigation"), f.clock);
            // The prepare step runs inside the callback after sign-in and routing, followed by a
            // frame, so its effect is in the picture.
            QVERIFY(pictures.write(name, brightness, f.window.get(), [&] {
                if (prepare)
                    prepare(f);
                f.frames();
            }));
        }
        // Light is restored after each picture, so the next test starts from the light theme.
        applyTheme(buildAppTheme(Brightness::Light));
    }

private slots:
    void mainWindowWithPatient() { write(QStringLiteral("main-window"), QSize(800, 600), QStringLiteral("/p1")); }

    // The whole wide window mid-shift: the column with the day's patients, the open patient's
    // filled note, and the tasks tile open at the column's foot.
    void mainWindowWithNote()
    {
        write(
            QStringLiteral("main-window-note"), QSize(1200, 760), QStringLiteral("/p1"),
            [](NavigationFixture &f) {
                setRecentTasks(*f.scope, namedRecentTasks());
                f.frames();
                // Every visible expandable tile is opened, which brings the tasks tile at the
                // column's foot into view.
                for (ExpandableTile *tile : f.window->findChildren<ExpandableTile *>()) {
                    if (tile->isVisibleTo(f.window.get()))
                        tile->setExpanded(true, false);
                }
            },
            {givenRecord(QStringLiteral("p1"), okaforNote())});
    }
    // 549 high shows the compact form of the column header.
    void mainWindowLow() { write(QStringLiteral("main-window-549"), QSize(800, 549), QStringLiteral("/p2")); }
    // "/0" is the empty selection beside the column.
    void emptySelection() { write(QStringLiteral("empty-selection"), QSize(800, 600), QStringLiteral("/0")); }
    void sessionStart() { write(QStringLiteral("session-start"), QSize(800, 600), QStringLiteral("/startAi")); }

    void compactPanelWithTasks()
    {
        write(
            QStringLiteral("compact-panel-three-tasks"), QSize(260, 155), QStringLiteral("/p1"),
            [](NavigationFixture &f) {
                setRecentTasks(*f.scope, namedRecentTasks());
            },
            {givenRecord(QStringLiteral("p1"), okaforNote())});
    }

    void compactPanelWithList()
    {
        write(QStringLiteral("compact-panel-list"), QSize(260, 300), QStringLiteral("/0"), [](NavigationFixture &f) {
            // A click on the panel's label opens its patient list, which the taller 300-pixel
            // window leaves room for.
            QTest::mouseClick(f.find<MiniApp>()->label(), Qt::LeftButton);
            f.frames();
        });
    }
};

KELVO_X11_PICTURES_MAIN(TestNavigationPictures)
#include "test_navigation_pictures.moc"
