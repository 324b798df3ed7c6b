#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

namespace kelvo {

// Shows an image zoomable and pannable: it starts fitted into the widget and centred; the
// mouse wheel (or a pinch) zooms about the pointer, from the fitted size up to 4 times the
// image's own size (at least 4 times the fitted size), and dragging moves it. The image never
// leaves the view: an image larger than the view keeps the view covered, a smaller one stays
// centred.
class ImageViewer : public QWidget
{
    Q_OBJECT

public:
    explicit ImageViewer(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    QImage image() const { return m_image; }

    // Scale of image pixels to widget pixels, and where the image's top left corner is.
    double scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    double fitScale() const;
    double maximumScale() const;

    // Zooms by `factor` keeping the image point under `anchor` (widget coordinates) in place.
    void zoomBy(double factor, const QPointF &anchor);
    void panBy(const QPointF &delta);
    // Back to fitted and centred.
    void resetView();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void clampOffset();

    QImage m_image;
    double m_scale = 1.0;
    QPointF m_offset;
    bool m_fitted = true; // follows the widget's size until the user zooms or pans
    bool m_dragging = false;
    QPointF m_lastPointer;
};

} // namespace kelvo
