#include "desktop/widgets/theme_cross_fade.h"

#include "desktop/widgets/active_theme.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace kelvo {

// A window's picture as it was, laid over the whole window and faded out. It takes no input
// and is never focused, so the physician works with the window under it.
class FadingPicture final : public QWidget
{
public:
    FadingPicture(QWidget *window, QPixmap picture)
        : QWidget(window)
        , m_picture(std::move(picture))
    {
        setObjectName(QStringLiteral("themeCrossFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(window->rect());
        show();
        raise();
    }

    void setOpacity(double opacity)
    {
        if (opacity == m_opacity)
            return;
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
    double m_opacity = 1.0;
};

namespace {

// The windows a physician sees: the main window and the dialogs over it, not menus or tool tips
// (which close or follow at once).
QList<QWidget *> shownWindows()
{
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        const bool window = type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
        if (window && widget->isVisible() && !widget->isMinimized() && !widget->size().isEmpty())
            windows.append(widget);
    }
    return windows;
}

} // namespace

ThemeCrossFade::ThemeCrossFade(QObject *parent)
    : QObject(parent)
    , m_animation(this)
{
    connect(&m_animation, &ClockAnimation::valueChanged, this, &ThemeCrossFade::setOpacity);
    connect(&m_animation, &ClockAnimation::finished, this, &ThemeCrossFade::finish);
}

ThemeCrossFade::~ThemeCrossFade()
{
    finish();
}

void ThemeCrossFade::change(const AppTheme &theme, bool animate)
{
    // The pictures hold what is on the screen now, an earlier fade's picture included.
    QList<std::pair<QWidget *, QPixmap>> pictures;
    if (animate) {
        for (QWidget *window : shownWindows())
            pictures.append({window, window->grab()});
    }
    m_animation.stop();
    finish();
    applyTheme(theme);
    if (pictures.isEmpty())
        return;
    for (auto &[window, picture] : pictures) {
        m_pictures.append(new FadingPicture(window, std::move(picture)));
        window->installEventFilter(this);
    }
    m_animation.start(1.0, 0.0, kDuration);
}

bool ThemeCrossFade::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        for (const QPointer<FadingPicture> &picture : std::as_const(m_pictures)) {
            if (picture && picture->parent() == watched)
                picture->deleteLater();
        }
    }
    return QObject::eventFilter(watched, event);
}

void ThemeCrossFade::setOpacity(double opacity)
{
    for (const QPointer<FadingPicture> &picture : std::as_const(m_pictures)) {
        if (picture)
            picture->setOpacity(opacity);
    }
}

void ThemeCrossFade::finish()
{
    for (const QPointer<FadingPicture> &picture : std::exchange(m_pictures, {})) {
        if (!picture)
            continue;
        if (QObject *window = picture->parent())
            window->removeEventFilter(this);
        delete picture.data();
    }
}

} // namespace kelvo
