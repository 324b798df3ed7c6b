/*
 * Lays a coloured sheet with a spinner over the top-level window of a host widget. showOverlay()
 * and hideOverlay() flip the wanted flag and start a ClockAnimation toward 1 or 0 from wherever
 * the fade currently is. Each value sets the spinner's opacity effect and repaints the sheet at
 * that opacity, and the finished signal hides the widget once a fade-out has ended. An event
 * filter on the parent window keeps the overlay at the window's size and raises it above children
 * added while it is shown.
 */
#include "desktop/widgets/loading_overlay.h"

#include "desktop/widgets/progress_indicators.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// White on a dark sheet, near-black on a light one.
QColor readableOn(const QColor &sheet)
{
    // Weighs the channel values as stored. Pure blue gives 0.0722 and gets white; yellow gives
    // 0.9278 and gets the dark colour.
    const double luminance = 0.2126 * sheet.redF() + 0.7152 * sheet.greenF() + 0.0722 * sheet.blueF();
    return luminance < 0.5 ? QColor(Qt::white) : QColor(0x1F, 0x1B, 0x16);
}

} // namespace

// Parented to the host's window rather than the host, so it can cover the whole window. It starts
// hidden.
LoadingOverlay::LoadingOverlay(QWidget *host, const QColor &color, const QColor &indicatorColor)
    : QWidget(host->window())
    , m_host(host)
    , m_spinner(new ProgressSpinner(this))
{
    setColor(color, indicatorColor);
    setAttribute(Qt::WA_NoSystemBackground);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
    auto *fade = new QGraphicsOpacityEffect(m_spinner);
    // The spinner starts fully transparent and fades in with the sheet.
    fade->setOpacity(0.0);
    m_spinner->setGraphicsEffect(fade);
    connect(&m_fade, &ClockAnimation::valueChanged, this, &LoadingOverlay::onFade);
    connect(&m_fade, &ClockAnimation::finished, this, [this] {
        // If the overlay is shown again during a fade-out, m_wanted is true again, so finishing
        // does not hide it.
        if (!m_wanted)
            hide();
    });
    parentWidget()->installEventFilter(this);
    hide();
}

void LoadingOverlay::setColor(const QColor &color, const QColor &indicatorColor)
{
    m_color = color;
    m_spinner->setColor(indicatorColor.isValid() ? indicatorColor : readableOn(color));
    update();
}

void LoadingOverlay::showOverlay()
{
    // Repeated calls are ignored, so the fade does not restart and the signal is not sent twice.
    if (m_wanted)
        return;
    m_wanted = true;
    // Re-parenting comes first, so that cover() sizes the overlay to the right window and raise()
    // lifts it among that window's children.
    followWindow();
    cover();
    show();
    raise();
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Starting from the current value makes a show during a fade-out reverse from the present
    // opacity, with no jump.
    m_fade.start(m_fade.value(), 1.0, kFadeIn);
    emit overlayVisibleChanged(true);
}

void LoadingOverlay::hideOverlay()
{
    if (!m_wanted)
        return;
    m_wanted = false;
    // The window can be used again at once, while the sheet fades.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The widget stays visible until this fade finishes; the finished handler then hides it.
    m_fade.start(m_fade.value(), 0.0, kFadeOut);
    emit overlayVisibleChanged(false);
}

// The page may have been made before it was placed in its window: the overlay moves to the
// window the page is in now.
void LoadingOverlay::followWindow()
{
    // If the host is gone, the QPointer is null and the overlay stays in its current window.
    QWidget *window = m_host ? m_host->window() : parentWidget();
    if (window == parentWidget())
        return;
    // The filter moves with it, so resizes of the new window are the ones tracked.
    parentWidget()->removeEventFilter(this);
    setParent(window);
    window->installEventFilter(this);
}

void LoadingOverlay::cover()
{
    setGeometry(parentWidget()->rect());
}

void LoadingOverlay::onFade(double value)
{
    // The cast holds because the constructor gave the spinner this effect.
    static_cast<QGraphicsOpacityEffect *>(m_spinner->graphicsEffect())->setOpacity(value);
    update();
}

bool LoadingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            cover();
        else if (event->type() == QEvent::ChildAdded && isVisible())
            raise(); // stays above what the window gains later
    }
    return QWidget::eventFilter(watched, event);
}

void LoadingOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The fade multiplies the colour's own alpha, so a colour at 0.99 alpha reaches 0.99 when
    // fully shown.
    painter.setOpacity(m_fade.value());
    painter.fillRect(rect(), m_color);
}

} // namespace kelvo
