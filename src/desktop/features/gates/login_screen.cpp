/*
 * Builds the sign-in gate from two forms handed to GateScreen. The compact bar holds Google and
 * Apple buttons beside a small spinner; the full card holds a title, three sign-in buttons, a
 * spinner and an error line. build watches the auth controller's state: while it loads, both forms
 * show their spinners instead of their buttons, and after a failure the card shows the error
 * message. Every button goes through signIn, which refuses while a sign-in is loading and
 * otherwise starts, without waiting, a task that signs out and then starts the chosen sign-in.
 */
#include "desktop/features/gates/login_screen.h"

#include "core/providers/auth_controller.h"
#include "desktop/features/gates/gate_button.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"
#include "desktop/widgets/tap_gestures.h"
#include "desktop/window/full_window_restore.h"
#include "platform/async/detached_task.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace kelvo {

namespace {

constexpr int kCardMaxWidth = 400;

// The sign-out that ends an earlier Firebase or Google sign-in, awaited; then the chosen
// sign-in, started without waiting. The controller lives as long as the process.
QCoro::Task<> signOutThenSignIn(QPointer<Scope> scope, LoginScreen::SignIn which)
{
    // The QPointer is null here if the scope was destroyed before the task ran.
    if (!scope)
        co_return;
    AuthController &controller = scope->notifier(authControllerProvider);
    // The sign-out is awaited, so the new sign-in starts only after it has returned.
    co_await controller.signOut();
    switch (which) {
    case LoginScreen::SignIn::Google:
        // The sign-in is not awaited here; its progress and outcome reach the screen through the
        // controller's state, which build watches.
        runDetached(controller.signInWithGoogle());
        break;
    case LoginScreen::SignIn::Apple:
        runDetached(controller.signInWithApple());
        break;
    case LoginScreen::SignIn::CreateAccount:
        runDetached(controller.createAccount());
        break;
    }
}

} // namespace

LoginScreen::LoginScreen(QWidget *parent)
    : GateScreen(parent)
    , m_ref(this)
{
    setObjectName(QStringLiteral("loginScreen"));
    // The build function is set only after both forms exist, because build touches the buttons and
    // spinners of both.
    setForms(buildCompact(), buildFull());
    m_ref.setBuild([this] { build(); });
}

QWidget *LoginScreen::buildCompact()
{
    // The content has no parent yet; the CompactGateBar below takes it over.
    auto *content = new QWidget;
    auto *stack = new QHBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    m_compactButtons = new QWidget(content);
    auto *row = new QHBoxLayout(m_compactButtons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_compactGoogle = new GateButton(QStringLiteral("Google"), QStringLiteral("login"), GateButton::Look::Outlined,
                                     m_compactButtons);
    m_compactApple = new GateButton(QStringLiteral("Apple"), QStringLiteral("apple"), GateButton::Look::Black,
                                    m_compactButtons);
    for (GateButton *button : {m_compactGoogle, m_compactApple}) {
        // Compact mode lets the buttons shrink with the bar and cut their labels instead of
        // setting a minimum width.
        button->setCompact(true);
        row->addWidget(button, 1); // equal widths
    }
    m_compactGoogle->setObjectName(QStringLiteral("compactGoogleButton"));
    m_compactApple->setObjectName(QStringLiteral("compactAppleButton"));
    connect(m_compactGoogle, &QPushButton::clicked, this, [this] { signIn(SignIn::Google); });
    connect(m_compactApple, &QPushButton::clicked, this, [this] { signIn(SignIn::Apple); });
    stack->addWidget(m_compactButtons, 1);

    m_compactProgress = new ProgressSpinner(22, 3, content);
    // The spinner shares the row with the buttons, and build shows only one of the two at a time.
    stack->addWidget(m_compactProgress, 1, Qt::AlignCenter);

    auto *bar = new CompactGateBar(content, QStringLiteral("Drag to move, double tap to restore"), this);
    // Unlike the update-required screen, no size is passed to the restore.
    bar->gestures()->onDoubleTap = [] { runDetached(restoreFullWindow()); };
    // A single tap beside the buttons does nothing; it only waits to be the first of two.
    return bar;
}

QWidget *LoginScreen::buildFull()
{
    auto *full = new QWidget(this);
    full->setObjectName(QStringLiteral("loginFull"));
    QVBoxLayout *card = addGateCard(full, kCardMaxWidth);

    auto *icon = new IconView(QStringLiteral("lock_person"), 64, full);
    icon->setColorRole(&ColorScheme::primary);
    card->addWidget(icon, 0, Qt::AlignHCenter);
    card->addSpacing(16);
    card->addWidget(gateText(QStringLiteral("Welcome to Kelvo"), 26, 700, full));
    card->addSpacing(6);
    PlainLabel *subtitle = gateText(QStringLiteral("Sign in to continue"), 15, 400, full);
    card->addWidget(subtitle);
    card->addSpacing(28);

    m_buttons = new QWidget(full);
    auto *buttons = new QVBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    m_google = new GateButton(QStringLiteral("Sign in with Google"), QStringLiteral("login"),
                              GateButton::Look::Outlined, m_buttons);
    m_google->setObjectName(QStringLiteral("googleSignInButton"));
    m_apple = new GateButton(QStringLiteral("Sign in with Apple"), QStringLiteral("apple"), GateButton::Look::Black,
                             m_buttons);
    m_apple->setObjectName(QStringLiteral("appleSignInButton"));
    buttons->addWidget(m_google);
    buttons->addWidget(m_apple);
    buttons->addSpacing(10);
    PlainLabel *newUser = gateText(QStringLiteral("New User?"), 13, 500, m_buttons);
    buttons->addWidget(newUser);
    m_createAccount = new GateButton(QStringLiteral("Create Account"), QStringLiteral("person"),
                                     GateButton::Look::Tonal, m_buttons);
    m_createAccount->setObjectName(QStringLiteral("createAccountButton"));
    buttons->addWidget(m_createAccount);
    card->addWidget(m_buttons);
    connect(m_google, &QPushButton::clicked, this, [this] { signIn(SignIn::Google); });
    connect(m_apple, &QPushButton::clicked, this, [this] { signIn(SignIn::Apple); });
    connect(m_createAccount, &QPushButton::clicked, this, [this] { signIn(SignIn::CreateAccount); });

    m_progress = new ProgressSpinner(full);
    card->addWidget(m_progress, 0, Qt::AlignHCenter);

    // The error line starts empty; build sets its text and visibility from the state.
    m_error = gateText(QString(), 13, 500, full);
    m_error->setObjectName(QStringLiteral("signInError"));
    // Selectable, so the message can be copied.
    m_error->setSelectable(true);
    card->addSpacing(12);
    card->addWidget(m_error);

    // These colours are applied again after each theme change; the captured labels belong to the
    // full form.
    ThemeFollower::attach(full, [subtitle, newUser, this] {
        const ColorScheme &c = activeTheme().colors;
        setTextColor(subtitle, c.onSurfaceVariant);
        setTextColor(newUser, c.onSurfaceVariant);
        setTextColor(m_error, c.error);
    });
    return full;
}

void LoginScreen::build()
{
    const ActionState state = m_ref.watch(authControllerProvider);
    const bool loading = state.isLoading();
    m_buttons->setVisible(!loading);
    m_progress->setVisible(loading);
    m_compactButtons->setVisible(!loading);
    m_compactProgress->setVisible(loading);
    // An error shows only while nothing is loading, so a new attempt hides the previous message.
    const bool failed = !loading && state.hasError();
    m_error->setText(failed ? QStringLiteral("Error: ") + state.error().message : QString());
    m_error->setVisible(failed);
}

void LoginScreen::signIn(SignIn which)
{
    // One sign-in at a time: a second press while one runs is refused.
    if (!m_ref.hasScope() || m_ref.read(authControllerProvider).isLoading())
        return;
    // The scope is passed as a QPointer so that the task can tell when it has been destroyed.
    runDetached(signOutThenSignIn(QPointer<Scope>(&m_ref.scope()), which));
}

} // namespace kelvo
