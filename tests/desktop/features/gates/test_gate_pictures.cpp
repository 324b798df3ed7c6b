// Pictures of the sign-in, pending-approval and onboarding screens in their states, full and
// compact, in the light and the dark theme, on a display of the program's own:
// build/screenshots/gates-<state>-<light|dark>.png. Time stands still on a manual clock.

#include "gate_screen_fixture.h"
#include "screen_pictures.h"
#include "x11_display.h"

#include "core/providers/permissions_provider.h"
#include "core/theme/app_theme.h"
#include "desktop/features/gates/gate_button.h"
#include "desktop/features/gates/login_screen.h"
#include "desktop/features/gates/onboarding_screen.h"
#include "desktop/features/gates/pending_approval_screen.h"
#include "desktop/widgets/active_theme.h"

#include <QTest>

#include <functional>

using namespace kelvo;
using namespace kelvo::test;
using namespace std::chrono_literals;

// Registering Brightness as a metatype lets screens_data use it as a column and screens read it
// back with QFETCH.
Q_DECLARE_METATYPE(kelvo::Brightness)

class TestGatePictures : public QObject
{
    Q_OBJECT

    int m_written = 0;

    // One picture of a screen made by `make` in a fresh fixture, the page `size`; `prepare`
    // runs once the page shows.
    template<typename Screen>
    void picture(const QString &name, Brightness brightness, QSize size,
                 const std::function<void(GateScreenFixture &)> &arrange = {},
                 const std::function<void(GateScreenFixture &, Screen *)> &prepare = {})
    {
        // Each picture gets a fresh fixture, so no click, profile or permission answer carries
        // over from one picture to the next. `arrange` runs before the screen is built, so the
        // screen sees the configured fakes from its first read.
        GateScreenFixture fixture;
        if (arrange)
            arrange(fixture);
        // The pictures are given the fixture's manual clock, which never advances here, so every
        // timed state stays put while the page is captured.
        ScreenPictures pictures(QStringLiteral("gates"), fixture.clock);
        // The screen's parent is the fixture's page, so the page deletes it when the fixture is
        // destroyed at the end of this call.
        auto *screen = new Screen(&fixture.page);
        // The page is fixed and the screen resized to the same size, so the screen fills the page.
        // The height alone picks the form: 600 gives the full form, and the 50 of `panel` gives
        // the compact bar.
        fixture.page.setFixedSize(size);
        screen->resize(size);
        // Settling both before and after `prepare` lays out the first frame and then whatever the
        // clicks or waits in `prepare` changed, before the page is captured.
        const bool written = pictures.write(name, brightness, &fixture.page, [&] {
            GateScreenFixture::settle();
            if (prepare)
                prepare(fixture, screen);
            GateScreenFixture::settle();
        });
        // A failed write makes QVERIFY2 return early, so m_written is not counted and
        // cleanupTestCase's total fails as well.
        QVERIFY2(written, qPrintable(name));
        ++m_written;
    }

private slots:
    // The light theme is applied again so the process ends as it began. Each row writes 11
    // pictures (5 sign-in, 3 approval, 3 onboarding), and there are 2 rows, light and dark.
    void cleanupTestCase()
    {
        applyTheme(buildAppTheme(Brightness::Light));
        QCOMPARE(m_written, 2 * 11);
    }

    void screens_data()
    {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }

    void screens()
    {
        QFETCH(Brightness, brightness);
        // The theme is applied before any screen of this row is built.
        applyTheme(buildAppTheme(brightness));
        const QSize window(800, 600);
        const QSize panel(260, 50);

        picture<LoginScreen>(QStringLiteral("login"), brightness, window);
        // A 60 s sign-in on a clock that never moves keeps the sign-in running, so the picture
        // catches its progress state.
        const auto slowSignIn = [](GateScreenFixture &fixture) { fixture.signIn->signInTime = 60s; };
        picture<LoginScreen>(QStringLiteral("login-signing-in"), brightness, window, slowSignIn,
                             [](GateScreenFixture &, LoginScreen *screen) { screen->googleButton()->click(); });
        // The fake sign-in is set to fail with this text before the screen exists. The Apple press
        // then starts the sign-in that the error picture follows.
        picture<LoginScreen>(
            QStringLiteral("login-error"), brightness, window,
            [](GateScreenFixture &fixture) { fixture.signIn->failure = QStringLiteral("The sign-in window was closed"); },
            [](GateScreenFixture &, LoginScreen *screen) { screen->appleButton()->click(); });
        picture<LoginScreen>(QStringLiteral("login-compact"), brightness, panel);
        picture<LoginScreen>(QStringLiteral("login-compact-signing-in"), brightness, panel, slowSignIn,
                             [](GateScreenFixture &, LoginScreen *screen) { screen->compactGoogleButton()->click(); });

        picture<PendingApprovalScreen>(QStringLiteral("pending-approval"), brightness, window);
        // profile(true, false) is an approved profile, the case approvalTexts shows as "Access
        // Granted".
        picture<PendingApprovalScreen>(QStringLiteral("pending-approval-approved"), brightness, window,
                                       [](GateScreenFixture &fixture) { fixture.setProfile(profile(true, false)); });
        picture<PendingApprovalScreen>(QStringLiteral("pending-approval-compact"), brightness, panel);

        // Reporting the microphone as not granted leaves one permission switch off in the
        // onboarding pictures.
        const auto microphoneMissing = [](GateScreenFixture &fixture) {
            fixture.host.answers[QStringLiteral("checkMicrophone")] = false;
        };
        picture<OnboardingScreen>(QStringLiteral("onboarding"), brightness, window, microphoneMissing);
        // 900×2200 is tall enough for the whole onboarding page and fits the 1400×2400 display
        // opened below.
        picture<OnboardingScreen>(QStringLiteral("onboarding-whole"), brightness, QSize(900, 2200), microphoneMissing,
                                  [](GateScreenFixture &fixture, OnboardingScreen *) {
                                      // Waiting for the permissions reading to finish makes the
                                      // picture show the switches rather than a loading state.
                                      QTRY_VERIFY(!fixture.root.read(permissionsProvider).isLoading());
                                  });
        picture<OnboardingScreen>(QStringLiteral("onboarding-compact"), brightness, panel);
    }
};

// The display is 1400×2400, large enough for the tallest page of 900×2200.
KELVO_X11_PICTURES_MAIN_SIZED(TestGatePictures, 1400, 2400)
#include "test_gate_pictures.moc"
