#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>

namespace kelvo {

class IconView;
class ProgressSpinner;

// A round action of a task row: a circle 24 across filled with its colour at 15 %, the icon at
// 14 in the colour, or while busy a small spinner in the colour; busy, it ignores clicks.
class CircleActionButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kDiameter = 24;

    CircleActionButton(const QString &iconName, const QString &tooltip, const QColor &color, std::function<void()> onTap,
                       QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QString tooltipText() const { return m_tooltip; }
    QColor color() const { return m_color; }
    IconView *iconView() const { return m_icon; }
    ProgressSpinner *spinner() const { return m_spinner; }

    QSize sizeHint() const override { return {kDiameter, kDiameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_tooltip;
    QColor m_color;
    std::function<void()> m_onTap;
    bool m_busy = false;
    IconView *m_icon;
    ProgressSpinner *m_spinner;
};

} // namespace kelvo
