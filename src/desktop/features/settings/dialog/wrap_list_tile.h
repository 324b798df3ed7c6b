#pragma once

#include <QMargins>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace kelvo {

class IconView;
class PlainLabel;

// A list row of the About and Developer tabs: an icon, a title (15, medium) over a subtitle
// (13, secondary colour), and a control at the far end. The row reacts to a primary click
// (`onTap`) and a secondary click (`onSecondaryTap`) anywhere on it, with a highlight of the
// given corner radius while the pointer is over it and a handler is set.
class WrapListTile : public QWidget
{
    Q_OBJECT

public:
    WrapListTile(const QString &iconName, const QString &title, const QString &subtitle, QWidget *trailing = nullptr,
                 QWidget *parent = nullptr);

    std::function<void()> onTap;
    std::function<void()> onSecondaryTap;

    void setCornerRadius(qreal radius) { m_radius = radius; }
    QString title() const;
    QString subtitle() const;
    QWidget *trailing() const { return m_trailing; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    IconView *m_icon;
    PlainLabel *m_title;
    PlainLabel *m_subtitle;
    QWidget *m_trailing;
    qreal m_radius = 0;
    Qt::MouseButton m_pressed = Qt::NoButton;
    bool m_hovered = false;
};

} // namespace kelvo
