#pragma once

#include "core/theme/app_theme.h"
#include "desktop/widgets/clock_animation.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>

class QWidget;

namespace kelvo {

class FadingPicture;

// Puts a theme in force with a linear cross-fade from the screens as they were: every shown
// window of the application is covered by a picture of itself taken just before, the new theme
// is applied under it at once, and the picture fades out over kDuration on the Clock. A change
// while a fade runs starts from what is on the screen at that moment (the picture over the
// half-changed window), so the colours never jump. A window resized during the fade shows its
// new theme at once.
class ThemeCrossFade : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDuration{200};

    explicit ThemeCrossFade(QObject *parent = nullptr);
    ~ThemeCrossFade() override;

    // Applies `theme`; with `animate`, fades to it from the windows as they are shown now.
    void change(const AppTheme &theme, bool animate = true);

    bool isFading() const { return !m_pictures.isEmpty(); }
    // The opacity of the earlier screens over the new theme: 1 at the start, 0 at the end.
    double oldOpacity() const { return m_animation.value(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setOpacity(double opacity);
    void finish();

    ClockAnimation m_animation;
    QList<QPointer<FadingPicture>> m_pictures;
};

} // namespace kelvo
