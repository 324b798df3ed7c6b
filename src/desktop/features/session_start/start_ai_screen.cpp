/*
 * Builds a loading screen from two layers in one QStackedLayout that shows them all at once. The
 * lower layer is a Shimmer drawn over a throwaway copy of the wide layout. The upper layer is an
 * overlay holding a shadowed, rounded box with the message and the recording avatar. The shimmer
 * takes its colours from the active theme at construction, and restyle reapplies them, together
 * with the box and message styles, on each theme change.
 */
#include "desktop/features/session_start/start_ai_screen.h"

#include "core/theme/theme_color.h"
#include "core/theme/theme_kind.h"
#include "desktop/features/navigation/nav_rail.h"
#include "desktop/features/navigation/patient_list_view.h"
#include "desktop/features/recording_indicators/large_recording_avatar.h"
#include "desktop/features/session_start/select_a_patient_view.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/shimmer.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// The wide layout the placeholder is drawn from: the column, a divider, the empty selection.
QWidget *wideLayout()
{
    // The row is made without a parent and handed to the Shimmer constructor; the rail takes one
    // part of the width to the selection pane's four.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *divider = new QWidget(row);
    divider->setProperty(themekind::property, themekind::verticalDivider);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setFixedWidth(1);
    // Under the shimmer the column is a shape only: its live patient list is left out.
    auto *rail = new NavRail;
    rail->patientList()->hide();
    layout->addWidget(rail, 1);
    layout->addWidget(divider);
    layout->addWidget(new SelectAPatientView, 4);
    return row;
}

// The colour is taken by value, so the theme's own colour is left as it is; the alpha runs from 0
// to 255, so 20 gives a faint tint.
QColor alpha(QColor color, int value)
{
    color.setAlpha(value);
    return color;
}

} // namespace

StartAIScreen::StartAIScreen(QWidget *parent)
    : QWidget(parent)
    , m_shimmer(nullptr)
    , m_box(new QWidget)
    , m_message(new PlainLabel(kMessage))
    , m_avatar(new LargeRecordingAvatar)
{
    setObjectName(QStringLiteral("startAIScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty(themekind::property, themekind::screen);
    const ColorScheme &c = activeTheme().colors;
    // The shimmer colours are faint: secondary at alpha 20 and primary at alpha 30 out of 255.
    // restyle sets the same pair again when the theme changes.
    m_shimmer = new Shimmer(wideLayout(), alpha(c.secondary, 20), alpha(c.primary, 30));

    auto *stack = new QStackedLayout(this);
    // StackAll keeps every layer visible together instead of showing one page at a time, which
    // drawing the box over the placeholder needs.
    stack->setStackingMode(QStackedLayout::StackAll);

    // The box over the placeholder, centred; it takes the pointer, so the placeholder is only seen.
    auto *overlay = new QWidget;
    overlay->setObjectName(QStringLiteral("startAIOverlay"));
    auto *overlayLayout = new QVBoxLayout(overlay);
    overlayLayout->addStretch(1);
    overlayLayout->addWidget(m_box, 0, Qt::AlignHCenter);
    overlayLayout->addStretch(1);

    m_box->setObjectName(QStringLiteral("startAIBox"));
    auto *lift = new QGraphicsDropShadowEffect(m_box);
    lift->setBlurRadius(24);
    lift->setOffset(0, 4);
    lift->setColor(QColor(0, 0, 0, 80));
    m_box->setGraphicsEffect(lift);
    m_box->setAttribute(Qt::WA_StyledBackground);
    auto *boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(48, 24, 48, 24);
    boxLayout->setSpacing(16);
    m_message->setObjectName(QStringLiteral("startAIMessage"));
    m_message->setTextStyle(18, 700);
    m_message->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(m_message, 0, Qt::AlignHCenter);
    m_avatar->setFixedSize(kAvatarSize, kAvatarSize);
    boxLayout->addWidget(m_avatar, 0, Qt::AlignHCenter);

    stack->addWidget(overlay);
    stack->addWidget(m_shimmer);
    // The overlay was added before the shimmer, so it is raised to stay on top of it.
    overlay->raise();

    ThemeFollower::attach(this, [this] { restyle(); });
}

void StartAIScreen::restyle()
{
    // The radius below is half the box's size hint, capped at 100: a hint 120 high gives 60.
    const ColorScheme &c = activeTheme().colors;
    m_shimmer->setColors(alpha(c.secondary, 20), alpha(c.primary, 30));
    // Fully rounded ends: the radius is larger than half the box's height.
    m_box->setStyleSheet(QStringLiteral("#startAIBox { background-color: %1; border-radius: %2px; }")
                             .arg(styleSheetColor(c.surfaceContainer))
                             .arg(std::min(100, m_box->sizeHint().height() / 2)));
    // The message sits on the box, so its own background is cleared and only its text colour
    // changes.
    m_message->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(styleSheetColor(c.onSurface)));
}

} // namespace kelvo
