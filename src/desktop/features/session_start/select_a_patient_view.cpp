/*
 * Builds a full-height themed pane with a fixed-height shadowed bar on top and a word-wrapped,
 * centred hint filling the rest. Its colours are applied only by restyle, which ThemeFollower runs
 * on theme changes.
 */
#include "desktop/features/session_start/select_a_patient_view.h"

#include "core/theme/theme_color.h"
#include "core/theme/theme_kind.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/plain_label.h"

#include <QGraphicsDropShadowEffect>
#include <QVBoxLayout>

namespace kelvo {

SelectAPatientView::SelectAPatientView(QWidget *parent)
    : QWidget(parent)
    , m_bar(new QWidget(this))
    , m_hint(new PlainLabel(kHint, this))
{
    setObjectName(QStringLiteral("selectAPatientView"));
    // Lets this plain QWidget paint the background its style sheet or theme property gives it,
    // instead of staying transparent.
    setAttribute(Qt::WA_StyledBackground);
    setProperty(themekind::property, themekind::screen);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bar->setObjectName(QStringLiteral("selectAPatientBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setFixedHeight(kBarHeight);
    // A soft shadow one pixel below the bar, with a small blur and a low-alpha black, separates
    // the bar from the pane beneath it.
    auto *shadow = new QGraphicsDropShadowEffect(m_bar);
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 60));
    m_bar->setGraphicsEffect(shadow);
    layout->addWidget(m_bar);

    m_hint->setObjectName(QStringLiteral("selectAPatientHint"));
    m_hint->setTextStyle(18);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    auto *centre = new QVBoxLayout;
    centre->setContentsMargins(24, 0, 24, 0);
    // Equal stretches above and below keep the hint vertically centred, and the 24-pixel side
    // margins leave room for its wrapped lines.
    centre->addStretch(1);
    centre->addWidget(m_hint);
    centre->addStretch(1);
    layout->addLayout(centre, 1);

    // The constructor sets no colours itself; bar and hint colours come only from restyle.
    ThemeFollower::attach(this, [this] { restyle(); });
}

void SelectAPatientView::restyle()
{
    const ColorScheme &c = activeTheme().colors;
    // The object-name selector limits the background to the bar itself, so no child widget
    // inherits it.
    m_bar->setStyleSheet(QStringLiteral("#selectAPatientBar { background-color: %1; }").arg(styleSheetColor(c.primaryContainer)));
    m_hint->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(styleSheetColor(c.secondary)));
}

} // namespace kelvo
