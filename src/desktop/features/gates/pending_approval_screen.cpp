/*
 * Shows a signed-in user whether their profile is approved, links to the web portal's /portal
 * page, and offers sign-out. The constructor builds a compact bar and a full card through
 * setForms, and only then hands build() to m_ref. build() watches the user stream and rewrites the
 * title, the message and the compact label. launchUrl() opens the portal in the browser and falls
 * back to a console line and a snack bar when that fails.
 */
#include "desktop/features/gates/pending_approval_screen.h"

#include "core/providers/auth_controller.h"
#include "core/providers/snackbar_provider.h"
#include "core/providers/user_stream_provider.h"
#include "core/theme/theme_color.h"
#include "desktop/features/gates/gate_button.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/tap_gestures.h"
#include "desktop/window/full_window_restore.h"
#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/config/build_settings.h"
#include "platform/log/console_log.h"
#include "platform/system/url_opener.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {

constexpr int kCardMaxWidth = 500;

} // namespace

PendingApprovalScreen::PendingApprovalScreen(QWidget *parent)
    : GateScreen(parent)
    , m_ref(this)
{
    setObjectName(QStringLiteral("pendingApprovalScreen"));
    // Both forms must exist before build() is registered on the next line, because build() writes
    // m_title, m_message and m_compactLabel without null checks.
    setForms(buildCompact(), buildFull());
    m_ref.setBuild([this] { build(); });
}

QString PendingApprovalScreen::portalAddress()
{
    // The portal host comes from the build settings, with the fixed /portal path added. The link's
    // text and launchUrl() both use this, so the address shown is the one opened.
    return BuildSettings::current().portal.url(QStringLiteral("/portal")).toString();
}

QWidget *PendingApprovalScreen::buildCompact()
{
    // Created without a parent; the CompactGateBar below gets the label and lays it out.
    m_compactLabel = gateText(QStringLiteral("Pending Approval"), 15, 600, nullptr);
    // One line, elided on the right: the compact bar is too short for wrapped text.
    m_compactLabel->setWordWrap(false);
    m_compactLabel->setElideMode(Qt::ElideRight);
    auto *bar = new CompactGateBar(m_compactLabel, QStringLiteral("Drag to move, tap to restore"), this);
    // A tap lambda cannot await, so the restore task runs detached.
    bar->gestures()->onTap = [] { runDetached(restoreFullWindow()); };
    return bar;
}

QWidget *PendingApprovalScreen::buildFull()
{
    auto *full = new QWidget(this);
    full->setObjectName(QStringLiteral("pendingApprovalFull"));
    QVBoxLayout *card = addGateCard(full, kCardMaxWidth);

    auto *icon = new IconView(QStringLiteral("lock_clock"), 64, full);
    icon->setColorRole(&ColorScheme::primary);
    card->addWidget(icon, 0, Qt::AlignHCenter);
    card->addSpacing(16);
    m_title = gateText(QStringLiteral("Access Pending"), 24, 700, full);
    m_title->setObjectName(QStringLiteral("approvalTitle"));
    card->addWidget(m_title);
    card->addSpacing(10);
    m_message = gateText(QString(), 15, 400, full);
    m_message->setObjectName(QStringLiteral("approvalMessage"));
    card->addWidget(m_message);
    card->addSpacing(22);

    // "Please go to", the portal's address as a link, "to complete your registration.", one
    // line each.
    PlainLabel *before = gateText(QStringLiteral("Please go to"), 14, 400, full);
    card->addWidget(before);
    card->addSpacing(2);
    // The button's text is the address itself, styled as an underlined link by the theme callback
    // below.
    m_link = new QPushButton(portalAddress(), full);
    m_link->setObjectName(QStringLiteral("portalLink"));
    m_link->setFlat(true);
    m_link->setCursor(Qt::PointingHandCursor);
    // launchUrl() is a coroutine, so a click starts it detached and returns at once.
    connect(m_link, &QPushButton::clicked, this, [this] { runDetached(launchUrl()); });
    card->addWidget(m_link, 0, Qt::AlignHCenter);
    card->addSpacing(2);
    PlainLabel *after = gateText(QStringLiteral("to complete your registration."), 14, 400, full);
    card->addWidget(after);
    card->addSpacing(22);

    auto *divider = new QFrame(full);
    divider->setObjectName(QStringLiteral("approvalDivider"));
    divider->setFixedHeight(1);
    card->addWidget(divider);
    card->addSpacing(12);
    m_signOut = new GateButton(QStringLiteral("Sign Out"), QStringLiteral("logout"), GateButton::Look::ErrorText, full);
    m_signOut->setObjectName(QStringLiteral("signOutButton"));
    connect(m_signOut, &QPushButton::clicked, this, [this] {
        // Without a scope the auth notifier cannot be read, so the click does nothing.
        if (m_ref.hasScope())
            runDetached(m_ref.notifier(authControllerProvider).signOut());
    });
    card->addWidget(m_signOut, 0, Qt::AlignHCenter);

    // The local widgets before, after and divider are captured as pointers, so the callback can
    // recolour them after buildFull() returns.
    ThemeFollower::attach(full, [=, this] {
        const ColorScheme &c = activeTheme().colors;
        setTextColor(m_message, c.onSurfaceVariant);
        setTextColor(before, c.onSurfaceVariant);
        setTextColor(after, c.onSurfaceVariant);
        // The 1-pixel QFrame has no content, so its stylesheet background is the visible line.
        divider->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(styleSheetColor(c.outlineVariant)));
        m_link->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                             " font-size: 15px; font-weight: 600; text-decoration: underline;"
                                             " padding: 4px 8px; }"
                                             "QPushButton:hover { color: %2; }")
                                  .arg(styleSheetColor(c.primary), styleSheetColor(overlaid(c.primary, c.onSurface, 0.3))));
    });
    return full;
}

void PendingApprovalScreen::build()
{
    const AsyncValue<UserModel> profile = m_ref.watch(userStreamProvider);
    // If the profile is still loading or has failed, valueOrNull() gives null and the user counts
    // as not approved.
    const UserModel *user = profile.valueOrNull();
    const bool approved = user && user->isApproved();
    // All three texts switch on the same flag, so the compact bar and the full card never
    // disagree.
    m_title->setText(approved ? QStringLiteral("Access Granted") : QStringLiteral("Access Pending"));
    m_message->setText(approved ? QStringLiteral("Your account is approved and you can now use the app.")
                                : QStringLiteral("Your account is currently awaiting administrative approval and BAA signature."));
    m_compactLabel->setText(approved ? QStringLiteral("Approved") : QStringLiteral("Pending Approval"));
}

QCoro::Task<> PendingApprovalScreen::launchUrl()
{
    const QString address = portalAddress();
    // The address is parsed once. An unparsable address gives an invalid QUrl and skips the open
    // attempt below.
    const QUrl url(address);
    // The messenger is taken now: the screen may be gone when the browser answers.
    std::shared_ptr<SnackbarMessenger> messenger;
    if (m_ref.hasScope())
        messenger = m_ref.read(snackbarMessageProvider);
    // Stays false when the URL is invalid, when the opener refuses it, when the open reports
    // failure, or when it throws. Each of these cases reaches the message below.
    bool opened = false;
    try {
        UrlOpener &opener = UrlOpener::instance();
        if (url.isValid() && opener.canOpen(url)) {
            QCoro::Task<bool> open = opener.open(url);
            opened = co_await std::move(open);
        }
    } catch (...) {
        // The exception is only logged here; control falls through to the generic failure message.
        consoleLog(QStringLiteral("Could not open the portal: ") + describeException(std::current_exception()));
    }
    if (opened)
        co_return;
    const QString message = QStringLiteral("Could not launch ") + address;
    consoleLog(message);
    // The messenger is null when there was no scope at the start, and then only the console line
    // is written.
    if (messenger)
        messenger->setMessage(message);
}

} // namespace kelvo
