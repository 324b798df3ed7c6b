#pragma once

#include "desktop/widgets/clock_animation.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <chrono>

namespace kelvo {

class ProgressSpinner;

// A full-window loading overlay: a sheet in the caller's colour with the default progress
// indicator in its middle, laid over the whole window of `host` (it follows the window's size)
// and catching the pointer while shown. It fades in over 35 ms and out over 150 ms, linearly,
// on the Clock. The indicator is drawn in a colour that reads on the sheet (white on a dark
// sheet, near-black on a light one) unless one is given.
//
//   auto *overlay = new LoadingOverlay(page, withOpacity(activeTheme().colors.secondary, 0.99));
//   if (!overlay->isOverlayVisible()) overlay->showOverlay();
//   ...
//   overlay->hideOverlay();
class LoadingOverlay : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kFadeIn{35};
    static constexpr std::chrono::milliseconds kFadeOut{150};

    LoadingOverlay(QWidget *host, const QColor &color, const QColor &indicatorColor = QColor());

    void setColor(const QColor &color, const QColor &indicatorColor = QColor());
    QColor color() const { return m_color; }

    // Shown or asked to hide; true from showOverlay() on, false from hideOverlay() on (while
    // the fade-out still runs).
    bool isOverlayVisible() const { return m_wanted; }
    void showOverlay();
    void hideOverlay();

    // How far the overlay has faded in: 0 hidden, 1 fully shown.
    double opacity() const { return m_fade.value(); }
    ProgressSpinner *spinner() const { return m_spinner; }

signals:
    void overlayVisibleChanged(bool visible);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void cover();
    void followWindow();
    void onFade(double value);

    QPointer<QWidget> m_host;
    QColor m_color;
    bool m_wanted = false;
    ClockAnimation m_fade;
    ProgressSpinner *m_spinner;
};

} // namespace kelvo
