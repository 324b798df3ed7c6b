#pragma once

#include <QColor>
#include <QWidget>

namespace kelvo {

class LoadingOverlay;

// The page frame of the wide main-area routes: a plain page whose body is the child, under a
// full-window loading overlay in the theme's secondary colour at 0.99 opacity (fading in over
// 35 ms and out over 150 ms). The screens inside show and hide the overlay:
//   if (LoadingOverlay *overlay = OverlayNavScaffold::overlayOf(this)) overlay->showOverlay();
class OverlayNavScaffold : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kOverlayOpacity = 0.99;

    // Takes `child` as the page's body.
    explicit OverlayNavScaffold(QWidget *child, QWidget *parent = nullptr);

    QWidget *body() const { return m_body; }
    LoadingOverlay *overlay() const { return m_overlay; }

    // The scaffold around `widget` (the nearest ancestor, or the widget itself), or null.
    static OverlayNavScaffold *of(const QWidget *widget);
    // Its overlay, or null outside a scaffold.
    static LoadingOverlay *overlayOf(const QWidget *widget);

    // The overlay's colour in the active theme.
    static QColor overlayColor();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *m_body;
    LoadingOverlay *m_overlay;
};

} // namespace kelvo
