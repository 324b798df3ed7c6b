/*
 * Builds the sign-out confirmation page. Cancel only emits closeRequested. Sign Out reads the AI
 * session state at click time and either refuses with a snack bar message or starts the auth
 * controller's sign-out without waiting for it. The dialog is closed in both cases.
 */
#include "desktop/features/settings/dialog/sign_out_view.h"

#include "core/providers/ai_session_state.h"
#include "core/providers/auth_controller.h"
#include "core/providers/snackbar_provider.h"
#include "core/theme/theme_color.h"
#include "core/theme/theme_kind.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "platform/async/detached_task.h"

#include <QBoxLayout>
#include <QPushButton>

namespace kelvo {

const QString SignOutView::kRefusedMessage =
    QStringLiteral("Stop or cancel the recording before signing out.");

SignOutView::SignOutView(QWidget *parent)
    : QWidget(parent)
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_signOut(new QPushButton(QStringLiteral("Sign Out"), this))
    , m_ref(this)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 40, 0, 40);
    column->setSpacing(0);
    // A stretch above and one at the end centre the icon, question and buttons in the height the
    // dialog gives this tab.
    column->addStretch(1);
    auto *icon = new IconView(QStringLiteral("logout"), 64, this);
    icon->setColorRole(&ColorScheme::error);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    auto *question = new PlainLabel(QStringLiteral("Are you sure you want to sign out?"), this);
    question->setTextStyle(18, 600);
    question->setAlignment(Qt::AlignCenter);
    question->setWordWrap(true);
    column->addWidget(question);
    column->addSpacing(28);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addStretch(1);
    m_cancel->setProperty(themekind::property, themekind::outlinedButton);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setMinimumWidth(120);
    m_signOut->setProperty(themekind::property, themekind::filledButton);
    m_signOut->setCursor(Qt::PointingHandCursor);
    m_signOut->setMinimumWidth(120);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_signOut);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);

    connect(m_cancel, &QPushButton::clicked, this, &SignOutView::closeRequested);
    connect(m_signOut, &QPushButton::clicked, this, [this] { signOut(); });
    ThemeFollower::attach(this, [this] {
        const ColorScheme &colors = activeTheme().colors;
        // The Sign Out button takes the error colour, and 10% darker while hovered. This is set
        // again with every theme change.
        m_signOut->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; }"
                                                "QPushButton:hover { background: %2; }")
                                     .arg(styleSheetColor(colors.error), styleSheetColor(colors.error.darker(110))));
    });
}

void SignOutView::signOut()
{
    // The values are read, not watched, so a change after the click does not run this again.
    const bool recording = m_ref.read(aiIsRecordingProvider);
    const bool starting = m_ref.read(aiIsPendingProvider);
    const bool withPatient = m_ref.read(aISelectedPatientIdProvider).has_value();
    // The messenger and controller are fetched before closeRequested. That signal closes the
    // dialog, which then schedules its own deletion and this view's.
    const std::shared_ptr<SnackbarMessenger> messenger = m_ref.read(snackbarMessageProvider);
    // Any one condition refuses. For example, a selected patient with no recording still blocks
    // sign-out.
    if (recording || starting || withPatient) {
        emit closeRequested();
        messenger->setMessage(kRefusedMessage);
        return;
    }
    AuthController &auth = m_ref.notifier(authControllerProvider);
    emit closeRequested();
    // The controller reports its own failure; the router shows the login screen.
    runDetached(auth.signOut());
}

} // namespace kelvo
