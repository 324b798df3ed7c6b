#pragma once

#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QSize>

class QWidget;

namespace kelvo {

// Rounded corners that the display server cuts: a top-level window's mask, the rounded
// rectangle of its whole size, kept at that size as the window is resized. For a window that
// paints every pixel (a dialog) it is the only way to round its corners; a translucent window
// needs it only where no compositor draws its see-through corners, which are shown black
// otherwise. While a compositor runs, such a window keeps its smooth, drawn corners.
class RoundedWindowShape final : public QObject
{
public:
    enum class When {
        Always,
        WithoutCompositor,
    };

    // Shapes `window` from now on; destroying the shape gives the window its whole rectangle
    // back. The shape is a child of `parent` (by default of nothing: the caller owns it).
    RoundedWindowShape(QWidget *window, qreal radius, When when, QObject *parent = nullptr);
    ~RoundedWindowShape() override;

    // The pixels of a window of `size` that lie wholly inside its rounded rectangle: a pixel that
    // an anti-aliased edge would only partly cover stays outside, where it would show darkened.
    static QRegion region(QSize size, qreal radius);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    QPointer<QWidget> m_window;
    qreal m_radius;
    When m_when;
    bool m_pending = false;
};

} // namespace kelvo
