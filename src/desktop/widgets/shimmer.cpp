#include "desktop/widgets/shimmer.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace kelvo {

namespace {

// Lays `content` into `container` edge to edge.
void wrap(QWidget *container, QWidget *content)
{
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
}

} // namespace

// An effect that changes the pixels its widget painted: `shade` gets them as an image (in the
// widget's logical pixels, scaled by the device ratio) and the result is drawn in their place.
class PixelEffect : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;

protected:
    // `area` is the image in logical pixels; `offset` is where the widget's origin lies in it.
    virtual void shade(QPainter &painter, const QRectF &area, const QPoint &offset) = 0;

    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (source.isNull())
            return;
        const qreal ratio = source.devicePixelRatio();
        QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter pixels(&image);
            pixels.setRenderHint(QPainter::Antialiasing);
            pixels.scale(ratio, ratio);
            shade(pixels, QRectF(0, 0, image.width() / ratio, image.height() / ratio), offset);
        }
        image.setDevicePixelRatio(ratio);
        painter->drawImage(offset, image);
    }
};

class Shimmer::Effect final : public PixelEffect
{
public:
    explicit Effect(Shimmer *owner)
        : PixelEffect(owner)
        , m_owner(owner)
    {
    }

    QColor base;
    QColor highlight;

protected:
    void shade(QPainter &painter, const QRectF &area, const QPoint &) override
    {
        // The band is as wide as the widget; it sweeps from one width before the left edge to
        // one width past the right. Painted "source in", it keeps the alpha of what is there.
        const double middle = m_owner->bandPosition();
        QLinearGradient band(QPointF((middle - 1.0) * area.width(), 0), QPointF((middle + 1.0) * area.width(), 0));
        band.setColorAt(0.0, base);
        band.setColorAt(0.35, base);
        band.setColorAt(0.5, highlight);
        band.setColorAt(0.65, base);
        band.setColorAt(1.0, base);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(area, band);
    }

private:
    Shimmer *m_owner;
};

Shimmer::Shimmer(QWidget *content, const QColor &base, const QColor &highlight, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_effect(new Effect(this))
    , m_ticker(
          [this](std::chrono::milliseconds elapsed) {
              m_elapsed = elapsed;
              m_effect->update();
          },
          this)
{
    wrap(this, content);
    m_effect->base = base;
    m_effect->highlight = highlight;
    setGraphicsEffect(m_effect);
}

void Shimmer::setColors(const QColor &base, const QColor &highlight)
{
    m_effect->base = base;
    m_effect->highlight = highlight;
    m_effect->update();
}

void Shimmer::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // Inactive, the content paints itself. A disabled effect is skipped altogether: its own
    // drawSource() would, inside another effect (the compact panel's rounded clip), paint the
    // content offset by its position a second time, below where it belongs.
    m_effect->setEnabled(active);
    updateTicking();
    m_effect->update();
}

double Shimmer::bandPosition() const
{
    const double phase = std::fmod(double(m_elapsed.count()), double(kPeriod.count())) / double(kPeriod.count());
    return -0.5 + 2.0 * phase;
}

void Shimmer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTicking();
}

void Shimmer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTicking();
}

void Shimmer::updateTicking()
{
    const bool run = m_active && isVisible();
    if (run && !m_ticker.isRunning())
        m_ticker.start();
    else if (!run)
        m_ticker.stop();
}

class RoundedClip::Effect final : public PixelEffect
{
public:
    explicit Effect(RoundedClip *owner)
        : PixelEffect(owner)
        , m_owner(owner)
    {
    }

protected:
    void shade(QPainter &painter, const QRectF &area, const QPoint &offset) override
    {
        QPainterPath outside;
        outside.addRect(area);
        QPainterPath inside;
        inside.addRoundedRect(QRectF(m_owner->rect()).translated(-QPointF(offset)), m_owner->m_radius, m_owner->m_radius);
        if (m_owner->m_background.isValid()) {
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
            painter.fillPath(inside, m_owner->m_background);
        }
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(outside.subtracted(inside), Qt::black);
    }

private:
    RoundedClip *m_owner;
};

RoundedClip::RoundedClip(QWidget *content, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_radius(radius)
    , m_effect(new Effect(this))
{
    wrap(this, content);
    setGraphicsEffect(m_effect);
}

void RoundedClip::setRadius(qreal radius)
{
    m_radius = radius;
    m_effect->update();
}

void RoundedClip::setBackground(const QColor &color)
{
    m_background = color;
    m_effect->update();
}

} // namespace kelvo
