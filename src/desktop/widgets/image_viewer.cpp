/*
 * Keeps an image's view as a scale and an offset (the image's top-left corner in widget pixels)
 * and draws the image into that rectangle. Wheel notches and native pinch gestures call zoomBy(),
 * which keeps the point under the pointer fixed, and left-button drags call panBy(). Both clear
 * the fitted flag, then run clampOffset(). While fitted, a resize refits and recentres; after the
 * user zooms or pans, a resize only re-clamps scale and offset to the new size.
 */
#include "desktop/widgets/image_viewer.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {
constexpr double kMaximumZoom = 4.0;
// One notch of a mouse wheel (120 eighths of a degree) zooms by this factor.
constexpr double kZoomPerNotch = 1.2;
} // namespace

ImageViewer::ImageViewer(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::OpenHandCursor);
    // Touch events are not accepted; pinches are handled as native zoom gestures in event().
    setAttribute(Qt::WA_AcceptTouchEvents, false);
}

void ImageViewer::setImage(const QImage &image)
{
    m_image = image;
    resetView();
}

QSize ImageViewer::sizeHint() const
{
    // The image's own size, bounded to 800×600, or 400×300 when there is no image.
    return m_image.isNull() ? QSize(400, 300) : m_image.size().boundedTo(QSize(800, 600));
}

double ImageViewer::fitScale() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return 1.0;
    // For example, a 2000×1000 image in a 500×500 widget gives min(0.25, 0.5) = 0.25. An image
    // smaller than the widget gets a scale above 1.
    return std::min(double(width()) / m_image.width(), double(height()) / m_image.height());
}

double ImageViewer::maximumScale() const
{
    // For example, fitScale 0.25 gives max(4, 1) = 4. A 100×100 image in an 800×800 view has
    // fitScale 8, giving 32.
    return std::max(kMaximumZoom, kMaximumZoom * fitScale());
}

void ImageViewer::resetView()
{
    m_fitted = true;
    m_scale = fitScale();
    // Centres the image. Using the 2000×1000 example at 0.25, the shown size is 500×250, so the
    // offset is (0, 125).
    m_offset = QPointF((width() - m_image.width() * m_scale) / 2.0, (height() - m_image.height() * m_scale) / 2.0);
    update();
}

void ImageViewer::zoomBy(double factor, const QPointF &anchor)
{
    if (m_image.isNull())
        return;
    // Never below the fitted size, so zooming out stops once the whole image shows.
    const double scale = std::clamp(m_scale * factor, fitScale(), maximumScale());
    // This is the anchor's position in image pixels at the old scale. The new offset puts that
    // same image point back under the anchor, before clampOffset may shift it.
    const QPointF imagePoint = (anchor - m_offset) / m_scale;
    m_scale = scale;
    m_offset = anchor - imagePoint * m_scale;
    m_fitted = false;
    clampOffset();
    update();
}

void ImageViewer::panBy(const QPointF &delta)
{
    m_offset += delta;
    m_fitted = false;
    clampOffset();
    update();
}

void ImageViewer::clampOffset()
{
    const QSizeF shown(m_image.width() * m_scale, m_image.height() * m_scale);
    auto clampAxis = [](double offset, double shownLength, double viewLength) {
        if (shownLength <= viewLength)
            return (viewLength - shownLength) / 2.0;
        // For example, 1000 px shown in a 500 px view keeps the offset in [-500, 0], so no gap
        // ever opens at either edge.
        return std::clamp(offset, viewLength - shownLength, 0.0);
    };
    m_offset.setX(clampAxis(m_offset.x(), shown.width(), width()));
    m_offset.setY(clampAxis(m_offset.y(), shown.height(), height()));
}

void ImageViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_fitted) {
        resetView();
    } else {
        // fitScale depends on the widget's size, so the scale is re-clamped before the offset.
        m_scale = std::clamp(m_scale, fitScale(), maximumScale());
        clampOffset();
    }
}

void ImageViewer::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    // Smooth filtering applies only below 2×; at higher zoom the image's pixels are drawn as sharp
    // blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_scale < 2.0);
    painter.drawImage(QRectF(m_offset, QSizeF(m_image.width() * m_scale, m_image.height() * m_scale)), m_image);
}

void ImageViewer::wheelEvent(QWheelEvent *event)
{
    // angleDelta is in eighths of a degree, 120 per notch. Two notches up give 1.2² = 1.44, and
    // one notch down gives 1/1.2.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0.0)
        zoomBy(std::pow(kZoomPerNotch, notches), event->position());
    // Accepted even with no vertical delta, so the wheel never reaches the parent.
    event->accept();
}

void ImageViewer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_lastPointer = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void ImageViewer::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    // Moves by the pointer's travel since the last event, so the grabbed image point stays under
    // the pointer until clamping stops it.
    panBy(event->position() - m_lastPointer);
    m_lastPointer = event->position();
}

void ImageViewer::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
}

bool ImageViewer::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is a relative zoom delta, so 1 + value is the factor.
            zoomBy(1.0 + gesture->value(), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace kelvo
