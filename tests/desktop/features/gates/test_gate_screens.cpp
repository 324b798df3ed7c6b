// The sign-in, pending-approval and onboarding screens on fakes: their forms by height and the
// compact bars' gestures, the sign-in buttons and the controller's states, the approval texts
// and the portal link, the instructions with the live key names, "Get Started", the permission
// switches and the practice location.

#include "gate_screen_fixture.h"

#include "core/providers/permissions_provider.h"
#include "desktop/features/gates/gate_button.h"
#include "desktop/features/gates/location_selector.h"
#include "desktop/features/gates/login_screen.h"
#include "desktop/features/gates/macos_permissions.h"
#include "desktop/features/gates/onboarding_screen.h"
#include "desktop/features/gates/pending_approval_screen.h"
#include "desktop/features/gates/permission_switch.h"
#include "desktop/features/settings/hot_keys/hot_key_config_widget.h"
#include "desktop/features/settings/hot_keys/hot_key_preset_button.h"
#include "desktop/widgets/delayed_tool_tip.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"
#include "platform/log/console_log.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;
using namespace std::chrono_literals;

namespace {

// Which lets the data-driven tests run the same rows against each of the three gate screens.
enum class Which { Login, PendingApproval, Onboarding };

// The Onboarding case only breaks, so the return after the switch also covers any value outside
// the enum and the function returns on every path.
GateScreen *showScreen(GateScreenFixture &fixture, Which which, QSize size)
{
    switch (which) {
    case Which::Login:
        return fixture.show<LoginScreen>(size);
    case Which::PendingApproval:
        return fixture.show<PendingApprovalScreen>(size);
    case Which::Onboarding:
        break;
    }
    return fixture.show<OnboardingScreen>(size);
}

// Texts come back in the order findChildren returns the labels, which follows the child order. The
// tests compare whole lists, so a reordered layout changes the result.
QStringList visibleTexts(QWidget *widget)
{
    QStringList texts;
    for (PlainLabel *label : widget->findChildren<PlainLabel *>()) {
        // isVisibleTo(widget) leaves out labels inside a hidden form, such as the full form while
        // the compact bar shows. Empty labels are skipped so placeholders don't enter the lists.
        if (label->isVisibleTo(widget) && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

void click(QWidget *widget, QPoint at)
{
    // The click uses the left button with no modifiers, at a point inside `widget`.
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

// These are the calls the fake window records for one restore, in this order. The tests compare
// the whole list, so a second restore or a different order fails.
const QStringList kRestore{"setMinimumSize 700x500", "setSize 800x600", "setTitleBarStyle normal buttons", "center"};

} // namespace

// Registering Which lets it be a data column fetched with QFETCH.
Q_DECLARE_METATYPE(Which)

class TestGateScreens : public QObject
{
    Q_OBJECT

private slots:
    // The rows at 199 and 200 pin the threshold on both sides for each screen. Only the login
    // bar's tool tip speaks of a double tap, which matches the gestures in restoreGestures_data.
    void formByHeight_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("toolTip");
        const QString doubleTap = QStringLiteral("Drag to move, double tap to restore");
        const QString tap = QStringLiteral("Drag to move, tap to restore");
        QTest::newRow("login 199") << Which::Login << 199 << true << doubleTap;
        QTest::newRow("login 200") << Which::Login << 200 << false << doubleTap;
        QTest::newRow("pending 199") << Which::PendingApproval << 199 << true << tap;
        QTest::newRow("pending 200") << Which::PendingApproval << 200 << false << tap;
        QTest::newRow("onboarding 199") << Which::Onboarding << 199 << true << tap;
        QTest::newRow("onboarding 200") << Which::Onboarding << 200 << false << tap;
    }

    // Below 200 high the compact bar, from 200 the full form; a resize switches at once.
    void formByHeight()
    {
        QFETCH(Which, which);
        QFETCH(int, height);
        QFETCH(bool, compact);
        QFETCH(QString, toolTip);

        GateScreenFixture fixture;
        // The width stays at 700 so that only the height decides the form.
        GateScreen *screen = showScreen(fixture, which, QSize(700, height));
        QCOMPARE(screen->isCompact(), compact);
        QCOMPARE(screen->compactBar()->isVisibleTo(screen), compact);
        QCOMPARE(screen->fullForm()->isVisibleTo(screen), !compact);
        // The static_cast relies on compactBar() returning a CompactGateBar for every screen.
        QCOMPARE(static_cast<CompactGateBar *>(screen->compactBar())->toolTipText(), toolTip);

        // Resizing to the other side of the threshold must flip the form without showing the
        // screen again.
        screen->resize(700, compact ? 200 : 199);
        QCOMPARE(screen->isCompact(), !compact);
    }

    // The drag handle names the gestures after 1500 ms of hovering.
    void dragHandleToolTip()
    {
        GateScreenFixture fixture;
        // 260×50 is below the 200-pixel threshold, so the compact bar with its drag handle shows.
        auto *screen = fixture.show<PendingApprovalScreen>(QSize(260, 50));
        QWidget *handle = static_cast<CompactGateBar *>(screen->compactBar())->dragHandle();
        auto *tip = handle->findChild<DelayedToolTip *>();
        QVERIFY(tip);
        // The Enter event is sent straight to the handle, so no real cursor is needed. The tip's
        // delay runs on the manual clock, so it shows on the 1500th ms and not before.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(handle, &enter);
        fixture.clock.advance(1499ms);
        QVERIFY(!tip->isShowing());
        fixture.clock.advance(1ms);
        QVERIFY(tip->isShowing());
        QCOMPARE(tip->text(), QStringLiteral("Drag to move, tap to restore"));
    }

    void restoreGestures_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("restores");
        // On login a single tap must not restore and a double tap must. On the other screens one
        // tap is already enough.
        QTest::newRow("login, tap") << Which::Login << 1 << false;
        QTest::newRow("login, double tap") << Which::Login << 2 << true;
        QTest::newRow("pending, tap") << Which::PendingApproval << 1 << true;
        QTest::newRow("onboarding, tap") << Which::Onboarding << 1 << true;
        QTest::newRow("onboarding, double tap") << Which::Onboarding << 2 << true;
    }

    // The gesture that restores the full window differs by screen; a restore sets the minimum
    // size, the size, the title bar and centres the window, once.
    void restoreGestures()
    {
        QFETCH(Which, which);
        QFETCH(int, clicks);
        QFETCH(bool, restores);

        GateScreenFixture fixture;
        GateScreen *screen = showScreen(fixture, which, QSize(260, 50));
        // The fake window starts at the compact size, so a restore shows up as the change to
        // 800×600.
        fixture.window->windowSize = QSize(260, 50);
        QWidget *bar = screen->compactBar();
        // Beside the drag handle, clear of the login bar's buttons.
        const QPoint at(bar->width() - 3, 3);
        // The clicks are sent one after the other with no clock advance between them.
        for (int i = 0; i < clicks; ++i)
            click(bar, at);
        // Advancing 1 s and settling lets any timed reaction to the clicks happen before the calls
        // are read. A single login tap must still have restored nothing after that.
        fixture.clock.advance(1s);
        GateScreenFixture::settle();
        // Without a restore the fake window must have recorded no call at all.
        QCOMPARE(fixture.window->calls, restores ? kRestore : QStringList());
        QCOMPARE(fixture.window->windowSize, restores ? QSize(800, 600) : QSize(260, 50));
    }

    void signInSignsOutFirst_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("signIn");
        // The first column is the button's object name and the second is the call the fake records
        // after "signOut".
        QTest::newRow("Sign in with Google") << "googleSignInButton" << "google";
        QTest::newRow("Sign in with Apple") << "appleSignInButton" << "apple";
        QTest::newRow("Create Account") << "createAccountButton" << "portal, new user";
        QTest::newRow("Google (compact)") << "compactGoogleButton" << "google";
        QTest::newRow("Apple (compact)") << "compactAppleButton" << "apple";
    }

    // Every sign-in button ends an earlier sign-in before it starts its own.
    void signInSignsOutFirst()
    {
        QFETCH(QString, button);
        QFETCH(QString, signIn);

        GateScreenFixture fixture;
        // The compact buttons exist only in the compact bar, so their rows need a size below the
        // threshold.
        const bool compact = button.startsWith(QLatin1String("compact"));
        auto *screen = fixture.show<LoginScreen>(compact ? QSize(260, 50) : QSize(800, 600));
        auto *pressed = screen->findChild<GateButton *>(button);
        // Checking visibility keeps a hidden button's click from passing the test.
        QVERIFY(pressed && pressed->isVisibleTo(screen));
        pressed->click();
        GateScreenFixture::settle();
        // The expected calls are exactly two, and "signOut" comes first.
        QCOMPARE(fixture.signIn->calls, (QStringList{"signOut", signIn}));
    }

    // While a sign-in runs only a progress indicator shows, in both forms; a failure brings the
    // buttons back with the error line, which the compact bar does not show.
    void loginFollowsTheController()
    {
        GateScreenFixture fixture;
        // The fake sign-in lasts 5 s on the manual clock and then fails with this text.
        fixture.signIn->signInTime = 5s;
        fixture.signIn->failure = QStringLiteral("The browser sign-in was closed");
        auto *screen = fixture.show<LoginScreen>(QSize(800, 600));
        QCOMPARE(screen->googleButton()->label(), QStringLiteral("Sign in with Google"));
        QCOMPARE(screen->appleButton()->label(), QStringLiteral("Sign in with Apple"));
        QCOMPARE(screen->createAccountButton()->label(), QStringLiteral("Create Account"));
        QCOMPARE(visibleTexts(screen), (QStringList{"Welcome to Kelvo", "Sign in to continue", "New User?"}));
        QVERIFY(!screen->progress()->isVisibleTo(screen));

        screen->googleButton()->click();
        // A second sign-in before settling is ignored while the first runs: only the Google call
        // follows "signOut".
        screen->signIn(LoginScreen::SignIn::Apple); // a second press before the frame
        GateScreenFixture::settle();
        QCOMPARE(fixture.signIn->calls, (QStringList{"signOut", "google"}));
        QVERIFY(screen->progress()->isVisibleTo(screen));
        QVERIFY(!screen->googleButton()->isVisibleTo(screen));
        QVERIFY(!screen->createAccountButton()->isVisibleTo(screen));
        // Switching to the compact bar mid sign-in must show its own progress indicator instead of
        // the compact buttons.
        screen->resize(260, 50);
        QVERIFY(screen->compactProgress()->isVisibleTo(screen));
        QVERIFY(!screen->compactGoogleButton()->isVisibleTo(screen));
        QVERIFY(!screen->compactAppleButton()->isVisibleTo(screen));

        // Advancing the full 5 s ends the fake sign-in with its failure.
        fixture.clock.advance(5s);
        GateScreenFixture::settle();
        QVERIFY(screen->compactGoogleButton()->isVisibleTo(screen));
        QVERIFY(!screen->compactProgress()->isVisibleTo(screen));
        QVERIFY(!screen->errorLine()->isVisibleTo(screen)); // the bar shows no error
        // Returning to the full form shows the buttons and the error line together.
        screen->resize(800, 600);
        QVERIFY(screen->googleButton()->isVisibleTo(screen));
        QVERIFY(screen->errorLine()->isVisibleTo(screen));
        // The failure text is shown behind an "Error: " prefix.
        QCOMPARE(screen->errorLine()->text(), QStringLiteral("Error: The browser sign-in was closed"));
    }

    // The compact buttons are equal halves whose labels are cut rather than overflow.
    void compactLoginButtons()
    {
        GateScreenFixture fixture;
        // At 190×40 the halves are too narrow for their labels, so the shown text is elided while
        // label() keeps the full word.
        auto *screen = fixture.show<LoginScreen>(QSize(190, 40));
        GateButton *google = screen->compactGoogleButton();
        GateButton *apple = screen->compactAppleButton();
        QCOMPARE(google->width(), apple->width());
        QCOMPARE(google->label(), QStringLiteral("Google"));
        // The text must end in an ellipsis and keep more than the ellipsis alone.
        QVERIFY2(google->text().endsWith(QChar(0x2026)) && google->text().size() > 1, qPrintable(google->text()));
        // At 260×50 both labels fit, so the full texts come back.
        screen->resize(260, 50);
        QCOMPARE(google->text(), QStringLiteral("Google"));
        QCOMPARE(apple->text(), QStringLiteral("Apple"));
    }

    void approvalTexts_data()
    {
        QTest::addColumn<int>("profile"); // 0 none yet, 1 not approved, 2 approved
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("bar");
        const QString pending = QStringLiteral("Your account is currently awaiting administrative approval and BAA signature.");
        // A profile that is not read yet gives the same texts as an unapproved one.
        QTest::newRow("profile not read yet") << 0 << "Access Pending" << pending << "Pending Approval";
        QTest::newRow("not approved") << 1 << "Access Pending" << pending << "Pending Approval";
        QTest::newRow("approved") << 2 << "Access Granted" << "Your account is approved and you can now use the app."
                                  << "Approved";
    }

    void approvalTexts()
    {
        QFETCH(int, profile);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, bar);

        GateScreenFixture fixture;
        // Row 0 sets no profile at all. Rows 1 and 2 set one whose approval is `profile == 2`.
        fixture.setProfile(profile == 0 ? std::nullopt : std::optional<UserModel>(test::profile(profile == 2, false)));
        auto *screen = fixture.show<PendingApprovalScreen>(QSize(800, 600));
        QCOMPARE(screen->title()->text(), title);
        QCOMPARE(screen->message()->text(), message);
        QCOMPARE(screen->compactLabel()->text(), bar);
        // The portal link is not a PlainLabel, so it does not appear among the visible texts
        // between the two sentence halves.
        QCOMPARE(visibleTexts(screen), (QStringList{title, message, "Please go to", "to complete your registration."}));
        QCOMPARE(screen->portalLink()->text(), PendingApprovalScreen::portalAddress());
        // Whatever portalAddress() returns, it must end in "/portal".
        QVERIFY(screen->portalLink()->text().endsWith(QLatin1String("/portal")));
        QCOMPARE(screen->signOutButton()->label(), QStringLiteral("Sign Out"));

        // The approval arriving changes the screen at once.
        fixture.setProfile(test::profile(true, false));
        GateScreenFixture::settle();
        QCOMPARE(screen->title()->text(), QStringLiteral("Access Granted"));
    }

    // The link opens the portal in the browser; an address that cannot be opened is told in a
    // snack bar, never raised to the hook that restarts the application.
    void portalLink_data()
    {
        QTest::addColumn<bool>("canOpen");
        QTest::newRow("opens") << true;
        QTest::newRow("cannot be opened") << false;
    }

    void portalLink()
    {
        QFETCH(bool, canOpen);
        GateScreenFixture fixture;
        // The fake browser either opens addresses or refuses them.
        fixture.browser.canOpenAddresses = canOpen;
        auto *screen = fixture.show<PendingApprovalScreen>(QSize(800, 600));
        // The console capture starts before the click, so any error report caused by the click is
        // seen.
        ConsoleLogCapture console;
        screen->portalLink()->click();
        GateScreenFixture::settle();
        const QString address = PendingApprovalScreen::portalAddress();
        // An opened address is recorded once. A refused one is not recorded, and a single snack
        // bar names it instead.
        QCOMPARE(fixture.browser.opened, canOpen ? QList<QUrl>{QUrl(address)} : QList<QUrl>());
        QCOMPARE(fixture.snackbars.shown, canOpen ? QStringList() : QStringList{"Could not launch " + address});
        QVERIFY(!console.contains(QStringLiteral("--- SENTRY CAPTURED ERROR ---")));
    }

    void signOutFromPendingApproval()
    {
        GateScreenFixture fixture;
        auto *screen = fixture.show<PendingApprovalScreen>(QSize(800, 600));
        screen->signOutButton()->click();
        GateScreenFixture::settle();
        // Signing out here records "signOut" and no sign-in after it.
        QCOMPARE(fixture.signIn->calls, QStringList{"signOut"});
    }

    // The reminder and the eleven instructions carry the live key names, and follow a change
    // made in the hot-key view on the same screen.
    void instructionsFollowTheKeys()
    {
        GateScreenFixture fixture;
        auto *screen = fixture.show<OnboardingScreen>(QSize(800, 600));
        QCOMPARE(screen->reminder()->text(),
                 QStringLiteral("Remember: all primary workflows run on just three keys\u2014F12 (Start), F11 (Stop), and "
                                "F10 (Insert Note). Holding Ctrl or Shift allows quick secondary shortcuts."));
        // instructions() builds the texts from three key names, so comparing against it with F12,
        // F11 and F10 checks that the screen uses the current keys.
        QStringList texts = screen->instructionTexts();
        QCOMPARE(texts.size(), 11);
        QCOMPARE(texts, OnboardingScreen::instructions("F12", "F11", "F10"));
        QVERIFY(texts[0].endsWith(QLatin1String("then press the Start hotkey (F12).")));
        QVERIFY(texts[6].contains(QLatin1String(" press Ctrl + F12 to start directly")));
        QVERIFY(texts[7].contains(QLatin1String("hotkey (Shift + F12).")));
        QVERIFY(texts[8].contains(QLatin1String("hotkey (Shift + F11).")));
        QVERIFY(texts[8].contains(QStringLiteral("with them\u2014such as")));
        QVERIFY(texts[9].contains(QLatin1String("moved to the \"Completed\" section")));
        QVERIFY(texts[9].contains(QLatin1String("right click to \"Un-complete\" them")));
        QVERIFY(texts[10].contains(QLatin1String("hotkey (Ctrl + F10) to insert")));

        // The numpad preset in the hot-key view on the same screen changes the keys to *, - and /,
        // and the instructions must follow after settling.
        screen->hotKeys()->numpadLayoutPreset()->click();
        GateScreenFixture::settle();
        QCOMPARE(screen->instructionTexts(), OnboardingScreen::instructions("*", "-", "/"));
        QVERIFY(screen->reminder()->text().contains(QStringLiteral("three keys\u2014* (Start), - (Stop), and / (Insert Note).")));
    }

    void getStarted_data()
    {
        QTest::addColumn<QVariant>("accessibility"); // invalid: the check fails
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("screenRecording");
        QTest::addColumn<bool>("completes");
        QTest::newRow("all granted") << QVariant(true) << true << true << true;
        QTest::newRow("accessibility missing") << QVariant(false) << true << true << false;
        QTest::newRow("microphone missing") << QVariant(true) << false << true << false;
        QTest::newRow("screen recording missing") << QVariant(true) << true << false << false;
        QTest::newRow("reading failed") << QVariant() << true << true << false;
    }

    // "Get Started" completes onboarding only with all three permissions; otherwise it says so
    // for 4 s and leaves the flag.
    void getStarted()
    {
        QFETCH(QVariant, accessibility);
        QFETCH(bool, microphone);
        QFETCH(bool, screenRecording);
        QFETCH(bool, completes);

        GateScreenFixture fixture;
        // A valid QVariant becomes the accessibility answer. An invalid one makes the fake host
        // refuse the check, so the reading fails.
        if (accessibility.isValid())
            fixture.host.answers[QStringLiteral("checkAccessibility")] = accessibility.toBool();
        else
            fixture.host.refusing << QStringLiteral("checkAccessibility");
        fixture.host.answers[QStringLiteral("checkMicrophone")] = microphone;
        fixture.host.answers[QStringLiteral("checkScreenRecording")] = screenRecording;
        // The router follows the flag; so does this test.
        Subscription followed = fixture.root.listen(onBoardingCompletedProvider, [](bool) {});
        auto *screen = fixture.show<OnboardingScreen>(QSize(800, 600));
        // The click must come after the permissions reading has finished, or it would run against
        // a loading state.
        QTRY_VERIFY(!fixture.root.read(permissionsProvider).isLoading());

        screen->getStartedButton()->click();
        GateScreenFixture::settle();
        QCOMPARE(fixture.root.read(onBoardingCompletedProvider), completes);
        if (completes) {
            // Completing writes exactly once, for the signed-in uid, with onBoardingCompleted set
            // to true, and shows no snack bar.
            QCOMPARE(fixture.writes.size(), 1);
            QCOMPARE(fixture.writes[0].uid, QStringLiteral("uid-physician"));
            QCOMPARE(fixture.writes[0].data.value(QStringLiteral("onBoardingCompleted")), firestore::Value(true));
            QVERIFY(fixture.snackbars.shown.isEmpty());
            return;
        }
        // Without all three permissions nothing is written and one snack bar asks for them.
        QVERIFY(fixture.writes.isEmpty());
        QCOMPARE(fixture.snackbars.shown, QStringList{"Please grant all permissions"});
        // The message is still showing at 3999 ms and gone at 4000 ms.
        fixture.clock.advance(3999ms);
        QVERIFY(fixture.messages->isShowing());
        fixture.clock.advance(1ms);
        QVERIFY(!fixture.messages->isShowing());
    }

    // The switches show the host's answers and never move by themselves: turning one on asks
    // for the permission, turning it off opens its settings. The buttons open their settings.
    void permissionSwitches()
    {
        GateScreenFixture fixture;
        // Only the microphone starts off. The other two answers are left to the fixture's
        // defaults, which the checks below show as on.
        fixture.host.answers[QStringLiteral("checkMicrophone")] = false;
        auto *screen = fixture.show<OnboardingScreen>(QSize(800, 600));
        MacOSPermissions *permissions = screen->permissions();
        // The form appears only once the reading finishes, so the test waits for it.
        QTRY_VERIFY(permissions->permissionsForm()->isVisibleTo(screen));
        PermissionSwitch *microphone = permissions->permissionSwitch(MacOSPermissions::Permission::Microphone);
        PermissionSwitch *screenRecording = permissions->permissionSwitch(MacOSPermissions::Permission::ScreenRecording);
        PermissionSwitch *accessibility = permissions->permissionSwitch(MacOSPermissions::Permission::Accessibility);
        QVERIFY(!microphone->isOn());
        QVERIFY(screenRecording->isOn());
        QVERIFY(accessibility->isOn());
        // Only the first five texts are compared, so later labels of the form don't affect this
        // check.
        QCOMPARE(visibleTexts(permissions).mid(0, 5),
            (QStringList{"MacOS Permissions Required", "Microphone permission:", "Screen Recording permission:",
                        "Accessibility permission:", "MacOS Recommended Settings"}));

        // Off → on: the request, then a fresh reading; the host now grants it.
        fixture.host.calls.clear();
        // The host will grant the request and report the microphone as granted on the next
        // reading.
        fixture.host.answers[QStringLiteral("requestMicrophone")] = true;
        fixture.host.answers[QStringLiteral("checkMicrophone")] = true;
        microphone->click();
        // Right after the click the switch is still off: it changes only when the fresh reading
        // arrives.
        QVERIFY(!microphone->isOn());
        QTRY_VERIFY(microphone->isOn());
        // Only the first call is checked; the fresh reading's check follows it.
        QCOMPARE(fixture.host.calls.first(), QStringLiteral("requestMicrophone"));

        // On → off: only the settings open; the switch stays on.
        fixture.host.calls.clear();
        // Turning a granted permission off only opens its settings, because the host answer is
        // unchanged.
        accessibility->click();
        GateScreenFixture::settle();
        QCOMPARE(fixture.host.calls, QStringList{"openSettings(accessibility)"});
        QVERIFY(accessibility->isOn());

        fixture.host.calls.clear();
        permissions->missionControlButton()->click();
        permissions->functionKeysButton()->click();
        permissions->touchBarButton()->click();
        GateScreenFixture::settle();
        // The three buttons open their settings in the order they were clicked.
        QCOMPARE(fixture.host.calls, (QStringList{"openSettings(missionControl)", "openSettings(functionKeys)",
                                                  "openSettings(touchBar)"}));
        QCOMPARE(permissions->missionControlButton()->text(), QStringLiteral("Mission Control Settings"));
        QCOMPARE(permissions->functionKeysButton()->text(), QStringLiteral("Function Keys Settings"));
        QCOMPARE(permissions->touchBarButton()->text(), QStringLiteral("Touch Bar Settings"));
    }

    // A reading that fails shows the error in place of the switches.
    void permissionReadingFails()
    {
        GateScreenFixture fixture;
        // Refusing the microphone check makes the whole permissions reading fail.
        fixture.host.refusing << QStringLiteral("checkMicrophone");
        auto *screen = fixture.show<OnboardingScreen>(QSize(800, 600));
        MacOSPermissions *permissions = screen->permissions();
        QTRY_VERIFY(permissions->errorLine()->isVisibleTo(screen));
        QVERIFY(permissions->errorLine()->text().startsWith(QLatin1String("Error: ")));
        QVERIFY(!permissions->permissionsForm()->isVisibleTo(screen));
        // Neither the form nor the progress indicator may show beside the error.
        QVERIFY(!permissions->progress()->isVisibleTo(screen));
    }

    // The drop-down shows the stored location and writes a choice with its model; choosing the
    // location already set writes nothing; a failed write is told and the stored one shown.
    void practiceLocation()
    {
        GateScreenFixture fixture;
        auto *screen = fixture.show<OnboardingScreen>(QSize(800, 600));
        LocationSelector *selector = screen->locationSelector();
        QComboBox *dropdown = selector->dropdown();
        QCOMPARE(dropdown->count(), 4);
        QCOMPARE((QStringList{dropdown->itemText(0), dropdown->itemText(1), dropdown->itemText(2), dropdown->itemText(3)}),
                 (QStringList{"USA", "Canada", "Europe", "Other"}));
        // Before any choice the selector shows the stored location, USA.
        QCOMPARE(selector->shownLocation(), std::optional<Locations>(Locations::us));
        QVERIFY(visibleTexts(selector).contains(QStringLiteral("Practice Location")));
        QVERIFY(visibleTexts(selector).contains(
            QStringLiteral("Select your practice jurisdiction (USA, Canada, Europe, or Other)")));

        // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's
        // choice would. Index 0 is the USA already stored, so nothing is written.
        dropdown->setCurrentIndex(0);
        emit dropdown->activated(0);
        GateScreenFixture::settle();
        QVERIFY(fixture.writes.isEmpty());

        dropdown->setCurrentIndex(1);
        emit dropdown->activated(1);
        GateScreenFixture::settle();
        QCOMPARE(fixture.writes.size(), 1);
        // Choosing Canada writes its region string together with a model name, and both the
        // provider and the selector follow.
        QCOMPARE(fixture.writes[0].data.value(QStringLiteral("location")), firestore::Value(QStringLiteral("northamerica-northeast1")));
        QVERIFY(fixture.writes[0].data.contains(QStringLiteral("modelName")));
        QCOMPARE(fixture.root.read(locationProvider), Locations::canada);
        QCOMPARE(selector->shownLocation(), std::optional<Locations>(Locations::canada));

        // With the write failing, the Europe choice is reported in a snack bar, and the provider
        // and the selector stay on Canada.
        fixture.writeFailure = QStringLiteral("PERMISSION_DENIED");
        dropdown->setCurrentIndex(2);
        emit dropdown->activated(2);
        GateScreenFixture::settle();
        QCOMPARE(fixture.snackbars.shown, QStringList{"Could not save the practice location"});
        QCOMPARE(fixture.root.read(locationProvider), Locations::canada);
        QCOMPARE(selector->shownLocation(), std::optional<Locations>(Locations::canada));
    }

    // The title block and the drop-down share a row while there is room, else stack.
    void practiceLocationWraps()
    {
        GateScreenFixture fixture;
        // The selector is built on its own on the fixture's page, outside any screen.
        auto *selector = new LocationSelector(&fixture.page);
        fixture.page.show();
        // 700 wide leaves room for the drop-down beside the title block. At 300 wide they stack.
        selector->resize(700, 80);
        GateScreenFixture::settle();
        QVERIFY(selector->dropdownBeside());
        selector->resize(300, 140);
        GateScreenFixture::settle();
        QVERIFY(!selector->dropdownBeside());
    }
};

QTEST_MAIN(TestGateScreens)
#include "test_gate_screens.moc"
