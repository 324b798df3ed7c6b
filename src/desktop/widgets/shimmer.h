#pragma once

#include "desktop/widgets/clock_animation.h"

#include <QColor>
#include <QGraphicsEffect>
#include <QWidget>

namespace kelvo {

// Draws a widget as a shimmering placeholder: whatever the widget paints keeps its shape (its
// alpha) but takes the colours of a band of `highlight` that sweeps across `base`, left to
// right, once every 1.5 s. The children still lay out as usual. Animates (on the Clock) only
// while active and shown.
//
//   auto *placeholder = new Shimmer(wideLayout, withAlpha(scheme.secondary, 20), withAlpha(scheme.primary, 30));
class Shimmer : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPeriod{1500};

    Shimmer(QWidget *content, const QColor &base, const QColor &highlight, QWidget *parent = nullptr);

    void setColors(const QColor &base, const QColor &highlight);
    // Inactive: the content is drawn as it is.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    QWidget *content() const { return m_content; }
    // Where the band's middle is, from 0 (left edge) to 1 (right edge); it enters and leaves
    // beyond both edges.
    double bandPosition() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Effect;
    void updateTicking();

    QWidget *m_content;
    Effect *m_effect;
    bool m_active = true;
    std::chrono::milliseconds m_elapsed{0};
    FrameTicker m_ticker;
};

// Clips a widget and its children to a rounded rectangle with smooth (anti-aliased) corners,
// on a background colour of its own.
//
// Give the background to the clip, not to the content: a content widget that fills its own
// background (autoFillBackground, an opaque list viewport) counts as opaque to Qt, which then
// leaves the corners behind it unpainted.
//
//   auto *clip = new RoundedClip(strip, 12);
//   clip->setBackground(activeTheme().colors.surface);
class RoundedClip : public QWidget
{
    Q_OBJECT

public:
    RoundedClip(QWidget *content, qreal radius, QWidget *parent = nullptr);

    void setRadius(qreal radius);
    qreal radius() const { return m_radius; }
    // Painted under the content, inside the rounded rectangle (none by default).
    void setBackground(const QColor &color);
    QColor background() const { return m_background; }
    QWidget *content() const { return m_content; }

private:
    class Effect;

    QWidget *m_content;
    qreal m_radius;
    QColor m_background;
    Effect *m_effect;
};

} // namespace kelvo
