/*
 * Builds the placeholder patient's recording pane as one centred column: the recording avatar, a
 * bold title, a wrapped explanation and a red stop button. A tap on the avatar and a click of the
 * button both call onStop, and a secondary long press on the avatar calls onStopProcessing. Each
 * callback is checked before the call, so an unset one does nothing. The label colours follow the
 * active theme, while the button keeps a fixed red background with white text.
 */
#include "desktop/features/patient/unidentified_recording_view.h"

#include "desktop/features/recording_indicators/recording_avatar.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/tap_gestures.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {
// Material red, shade 700.
const QColor kStopRed(0xD3, 0x2F, 0x2F);
} // namespace

UnidentifiedRecordingView::UnidentifiedRecordingView(QWidget *parent)
    : QWidget(parent)
    , m_avatar(new RecordingAvatar(this))
    , m_stop(new QPushButton(QStringLiteral("Stop Recording && Process"), this)) // "&&": a plain "&", no shortcut
{
    setObjectName(QStringLiteral("unidentifiedRecordingView"));
    auto *title = new PlainLabel(QStringLiteral("Unidentified Patient"), this);
    title->setTextStyle(24, 700);
    title->setAlignment(Qt::AlignCenter);
    auto *body = new PlainLabel(
        QStringLiteral("Ambient recording in progress. Recording will be saved as an unassigned task."), this);
    body->setTextStyle(14, 400);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(16);
    // The two stretches of equal factor, above and below, split the spare height evenly, so the
    // group sits in the vertical middle at any height.
    column->addStretch(1);
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    column->addWidget(title);
    column->addWidget(body);
    column->addWidget(m_stop, 0, Qt::AlignHCenter);
    column->addStretch(1);

    m_avatar->setCursor(Qt::PointingHandCursor);
    TapGestures *gestures = TapGestures::attach(m_avatar);
    // The avatar's gestures are its only input, since RecordingAvatar itself handles no clicks and
    // its visualizer lets mouse events through.
    gestures->onTap = [this] {
        if (onStop)
            onStop();
    };
    gestures->onSecondaryLongPress = [this] {
        if (onStopProcessing)
            onStopProcessing();
    };
    m_stop->setObjectName(QStringLiteral("stopRecordingButton"));
    m_stop->setCursor(Qt::PointingHandCursor);
    m_stop->setIconSize(QSize(18, 18));
    m_stop->setIcon(materialicon::icon(QStringLiteral("stop"), Qt::white));
    // The colour goes in as QColor::name, a "#rrggbb" string, and the 20px radius is half the 40px
    // minimum height, so at that height the button's ends are fully round.
    m_stop->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 20px;"
                                         " min-height: 40px; padding: 0 24px; font-size: 14px; font-weight: 500; }")
                              .arg(kStopRed.name()));
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (onStop)
            onStop();
    });

    // Only the two labels are recoloured when the theme changes; the stop button's style sheet
    // stays as set above.
    ThemeFollower::attach(this, [title, body] {
        const ColorScheme &c = activeTheme().colors;
        setTextColor(title, c.onSurface);
        setTextColor(body, c.secondary);
    });
}

} // namespace kelvo
