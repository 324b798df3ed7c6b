/*
 * A round button that swaps between a camera icon and a progress spinner on a stacked layout, and
 * hands each press to the AI repository. build, run through m_ref, picks the page from
 * aiIsPendingProvider, while press reads its holders only at the moment of the click. paintEvent
 * draws hover and press as a translucent circle of the icon colour, and the icon or spinner child
 * is painted on top of it.
 */
#include "desktop/features/recording_indicators/camera_button.h"

#include "core/providers/ai_session_state.h"
#include "core/providers/snackbar_provider.h"
#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/theme/theme_color.h"
#include "desktop/features/reported_action.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/progress_indicators.h"

#include <QPainter>
#include <QStackedLayout>

namespace kelvo {

namespace {
constexpr int kIconSize = 24;
constexpr int kSpinnerSize = 20;
} // namespace

CameraButton::CameraButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(new IconView(QStringLiteral("photo_camera"), kIconSize))
    , m_spinner(new ProgressSpinner(kSpinnerSize, 2))
    , m_ref(this)
{
    setCursor(Qt::PointingHandCursor);
    // Without WA_Hover the widget would not repaint on entering and leaving, so the hover circle
    // of paintEvent would not appear or go.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kSize, kSize);
    m_icon->setColorRole(&ColorScheme::onSurfaceVariant);
    // The children let the mouse through, so a click on the icon or the spinner still reaches the
    // button and emits clicked.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The icon is page 0 and the spinner page 1, and only the current page is visible; until build
    // runs, the stack shows the first page it was given, the icon.
    auto *stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_icon);
    stack->addWidget(m_spinner);
    // Centred in the button whatever their own size.
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_spinner->setFixedSize(kSpinnerSize, kSpinnerSize);
    stack->setAlignment(m_icon, Qt::AlignCenter);
    stack->setAlignment(m_spinner, Qt::AlignCenter);

    connect(this, &QAbstractButton::clicked, this, &CameraButton::press);
    m_ref.setBuild([this] { build(); });
}

bool CameraButton::showsSpinner() const
{
    // The cast holds because the constructor installs this stacked layout on the button and
    // nothing replaces it.
    return static_cast<QStackedLayout *>(layout())->currentWidget() == m_spinner;
}

QSize CameraButton::sizeHint() const
{
    return QSize(kSize, kSize);
}

void CameraButton::build()
{
    const bool pending = m_ref.watch(aiIsPendingProvider);
    // The static_cast gives both branches of the conditional one pointer type, since IconView and
    // ProgressSpinner pointers do not convert to each other.
    static_cast<QStackedLayout *>(layout())->setCurrentWidget(pending ? static_cast<QWidget *>(m_spinner) : m_icon);
}

void CameraButton::press()
{
    // Whether a session is recording is read before the press is handed on, so the failure message
    // names what the press meant to do: a screenshot while recording, a new recording otherwise.
    const bool recording = m_ref.read(aiIsRecordingProvider);
    std::shared_ptr<AIRepository> repository = m_ref.read(aiRepositoryProvider);
    // The pipeline's own words for the two things a press does.
    runReportingFailure(repository->handlePositiveButtonPress(), m_ref.read(snackbarMessageProvider),
                        {.consoleLine = QStringLiteral("Camera button press failed: "),
                         .message = recording ? QStringLiteral("Failed to capture screenshot.")
                                              : QStringLiteral("Error: Failed to start recording.")});
}

void CameraButton::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor layer = theme.colors.onSurfaceVariant;
    // Pressed takes precedence over hover, and with neither nothing is painted, leaving only the
    // icon or spinner on a transparent button.
    if (isDown())
        painter.setBrush(withOpacity(layer, theme.metrics.pressedStateOpacity));
    else if (underMouse())
        painter.setBrush(withOpacity(layer, theme.metrics.hoverStateOpacity));
    else
        return;
    // rect() is square because of the fixed kSize by kSize, so the ellipse is a circle filling the
    // button.
    painter.drawEllipse(rect());
}

} // namespace kelvo
