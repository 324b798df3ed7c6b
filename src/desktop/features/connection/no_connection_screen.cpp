/*
 * Paints a dark gradient screen for a lost connection, in two forms stacked in one layout. The
 * compact bar shows only the title, and the full page adds an icon, an explanation, a Try Again
 * button and a wordmark. chooseForm() runs on every resize: it picks the form by height and fits
 * the compact title to the width. Try Again either restarts the application (OfflineApplication
 * mode) or re-checks connectivity and invalidates isOfflineProvider through the widget's Scope.
 */
#include "desktop/features/connection/no_connection_screen.h"

#include "core/providers/connectivity_provider.h"
#include "core/theme/theme_color.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/window/full_window_restore.h"
#include "desktop/window/window_drag_area.h"
#include "desktop/widgets/tap_gestures.h"
#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"
#include "platform/state/scope.h"
#include "platform/system/app_restarter.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvo {

namespace {

const QString kTitle = QStringLiteral("No Internet Connection");
const QString kExplanation = QStringLiteral(
    "Kelvo requires an active internet connection to synchronize with the cloud and provide AI assistance.");

// White text on a dark gradient, whatever the theme.
const QColor kTitleColor(0xFF, 0xFF, 0xFF);
// The compact title starts at 28 pixels and shrinks no lower than 16 before it is cut.
constexpr int kCompactTitleSize = 28;
constexpr int kSmallestCompactTitleSize = 16;
const QColor kBodyColor(0xFF, 0xFF, 0xFF, 0xC8);
const QColor kWordmarkColor(0xFF, 0xFF, 0xFF, 0x80);
const QColor kIconCircleColor(0xFF, 0xFF, 0xFF, 0x26);
const QColor kButtonColor(0xFF, 0xFF, 0xFF);
const QColor kButtonHoverColor(0xE3, 0xEA, 0xF5);
const QColor kButtonLabelColor(0x10, 0x1C, 0x33);

// Each text gets a fixed colour and a transparent background, so the theme's style never shows
// through on the gradient.
PlainLabel *textOnGradient(const QString &text, int pixelSize, int weight, const QColor &color, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setTextStyle(pixelSize, weight);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(styleSheetColor(color)));
    return label;
}

} // namespace

NoConnectionScreen::NoConnectionScreen(Mode mode, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_forms(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("noConnectionScreen"));
    // buildCompact must run before chooseForm(), which uses the m_compactTitle it sets.
    m_compact = buildCompact();
    m_full = buildFull();
    // The window decides the form, not the form the window: neither asks for a size.
    m_compact->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_full->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_forms->addWidget(m_compact);
    m_forms->addWidget(m_full);
    chooseForm();
}

QWidget *NoConnectionScreen::buildCompact()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("noConnectionCompactBar"));
    auto *layout = new QVBoxLayout(bar);
    layout->setContentsMargins(12, 0, 12, 0);
    m_compactTitle = textOnGradient(kTitle, kCompactTitleSize, 700, kTitleColor, bar);
    layout->addWidget(m_compactTitle);
    // The whole bar moves the window; a double click gives the full window back.
    WindowDragArea::attach(bar)->gestures()->onDoubleTap = [] { runDetached(restoreFullWindow()); };
    return bar;
}

QWidget *NoConnectionScreen::buildFull()
{
    auto *full = new QWidget(this);
    full->setObjectName(QStringLiteral("noConnectionFull"));
    auto *layout = new QVBoxLayout(full);
    layout->setContentsMargins(32, 32, 32, 24);
    layout->setSpacing(0);
    layout->addStretch(1);

    auto *circle = new QWidget(full);
    circle->setObjectName(QStringLiteral("noConnectionIconCircle"));
    circle->setAttribute(Qt::WA_StyledBackground);
    // A 144-pixel square with a 72-pixel radius (half the side) draws as a circle.
    circle->setFixedSize(144, 144);
    circle->setStyleSheet(QStringLiteral("#noConnectionIconCircle { background-color: %1; border-radius: 72px; }")
                              .arg(styleSheetColor(kIconCircleColor)));
    auto *circleLayout = new QVBoxLayout(circle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    auto *icon = new IconView(QStringLiteral("wifi_off"), 80, circle);
    icon->setColor(kTitleColor);
    circleLayout->addWidget(icon, 0, Qt::AlignCenter);
    layout->addWidget(circle, 0, Qt::AlignHCenter);
    layout->addSpacing(32);

    layout->addWidget(textOnGradient(kTitle, 28, 700, kTitleColor, full), 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    // The explanation wraps within a comfortable line length, centred.
    PlainLabel *explanation = textOnGradient(kExplanation, 16, 400, kBodyColor, full);
    explanation->setWordWrap(true);
    // At most 480 pixels wide; the zero stretches on both sides centre it when the page is wider.
    explanation->setMaximumWidth(480);
    explanation->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *explanationRow = new QHBoxLayout;
    explanationRow->addStretch(0);
    explanationRow->addWidget(explanation, 1);
    explanationRow->addStretch(0);
    layout->addLayout(explanationRow);
    layout->addSpacing(40);

    m_tryAgain = new QPushButton(materialicon::icon(QStringLiteral("refresh"), kButtonLabelColor),
                                 QStringLiteral("Try Again"), full);
    m_tryAgain->setObjectName(QStringLiteral("tryAgainButton"));
    m_tryAgain->setCursor(Qt::PointingHandCursor);
    m_tryAgain->setIconSize(QSize(20, 20));
    m_tryAgain->setMinimumHeight(48);
    m_tryAgain->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                             " border-radius: 24px; padding: 0px 28px; font-size: 16px;"
                                             " font-weight: 600; }"
                                             "QPushButton:hover { background-color: %3; }")
                                  .arg(styleSheetColor(kButtonColor), styleSheetColor(kButtonLabelColor),
                                       styleSheetColor(kButtonHoverColor)));
    connect(m_tryAgain, &QPushButton::clicked, this, &NoConnectionScreen::tryAgain);
    layout->addWidget(m_tryAgain, 0, Qt::AlignHCenter);

    layout->addStretch(1);
    PlainLabel *wordmark = textOnGradient(QStringLiteral("KELVO"), 12, 600, kWordmarkColor, full);
    QFont spaced = wordmark->font();
    // Absolute spacing adds 6 pixels between the wordmark's letters, whatever the font size.
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    wordmark->setFont(spaced);
    layout->addWidget(wordmark, 0, Qt::AlignHCenter);
    return full;
}

bool NoConnectionScreen::isCompact() const
{
    return m_forms->currentWidget() == m_compact;
}

void NoConnectionScreen::chooseForm()
{
    // Any height below kCompactBelowHeight shows the bar; the title fitting below runs for both
    // forms.
    m_forms->setCurrentWidget(height() < kCompactBelowHeight ? m_compact : m_full);
    // The compact panel is 260 wide: the bar's title wraps where the bar is high enough for two
    // lines; in a lower bar it gets smaller until it fits on one line, and only below a legible
    // size is it cut with an ellipsis.
    const QMargins margins = m_compact->layout()->contentsMargins();
    // Room is at least 1 so the measuring rectangle keeps a positive width. E.g. a 260-wide window
    // less 12 + 12 margins leaves 236.
    const int room = std::max(1, width() - margins.left() - margins.right());
    // The title is reset to full size first, so a shrink from an earlier, narrower resize does not
    // carry over.
    m_compactTitle->setTextStyle(kCompactTitleSize, 700);
    // The rectangle is 10000 high so that only the width limits the layout, and the result tells
    // how high the wrapped title is.
    const QRect wrapped = m_compactTitle->fontMetrics().boundingRect(QRect(0, 0, room, 10000),
                                                                    Qt::TextWordWrap | Qt::AlignCenter, kTitle);
    // The title wraps only when all its wrapped lines fit the screen's current height.
    const bool wraps = wrapped.height() <= height();
    if (!wraps) {
        int size = kCompactTitleSize;
        // The size drops one pixel at a time until the one-line title fits the room or reaches 16.
        // If it still does not fit at 16, the ellipsis below cuts it.
        while (size > kSmallestCompactTitleSize && m_compactTitle->fontMetrics().horizontalAdvance(kTitle) > room)
            m_compactTitle->setTextStyle(--size, 700);
    }
    // The ellipsis is used only for the one-line title; a wrapped title is never cut.
    m_compactTitle->setElideMode(wraps ? Qt::ElideNone : Qt::ElideRight);
    m_compactTitle->setWordWrap(wraps);
}

void NoConnectionScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    chooseForm();
}

void NoConnectionScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    // The gradient runs diagonally from the top left to the bottom right, from darkest to
    // lightest.
    gradient.setColorAt(0.0, QColor(0x0B, 0x12, 0x20));
    gradient.setColorAt(0.55, QColor(0x13, 0x22, 0x3D));
    gradient.setColorAt(1.0, QColor(0x1D, 0x35, 0x5C));
    painter.fillRect(rect(), gradient);
}

void NoConnectionScreen::tryAgain()
{
    if (m_mode == Mode::OfflineApplication) {
        // No state scope here: the start-up runs again, with a new connectivity check.
        try {
            // A false return from restart and any exception are both logged; the screen stays as
            // it is.
            if (!AppRestarter::instance()->restart())
                consoleLog(QStringLiteral("Could not restart the application"));
        } catch (...) {
            consoleLog(QStringLiteral("Could not restart the application: ")
                       + describeException(std::current_exception()));
        }
        // In this mode the providers are not touched.
        return;
    }
    Scope *scope = Scope::of(this);
    // Without a scope above this widget there are no providers to reach, so Try Again does
    // nothing.
    if (!scope)
        return;
    // A reading that differs from the last one reaches isOfflineProvider, and through it the
    // router's gates.
    scope->read(connectivityMonitorProvider)->checkConnectivity();
    // Invalidating after the check makes isOfflineProvider compute again instead of keeping its
    // cached value.
    scope->invalidate(isOfflineProvider);
}

} // namespace kelvo
