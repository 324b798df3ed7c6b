#pragma once

#include "desktop/widgets/clock_animation.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace kelvo {

class IconView;
class PlainLabel;

// A tile with a title row that opens and closes the content below it: a leading widget (an
// icon, a spinner), the title (one line with an ellipsis) and an arrow that turns as the tile
// opens. Collapsed at first; a click on the title row, or Space / Return on it, toggles it.
// Opening and closing animate the content's height over 200 ms on the Clock.
class ExpandableTile : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDuration{200};
    static constexpr int kHeaderHeight = 56;
    static constexpr int kDenseHeaderHeight = 48;

    explicit ExpandableTile(const QString &title, QWidget *parent = nullptr);

    // Replaces the leading widget (the tile takes it; nullptr: none).
    void setLeading(QWidget *leading);
    QWidget *leading() const { return m_leading; }
    // The content shown when open (the tile takes it).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    PlainLabel *titleLabel() const { return m_title; }
    void setTitle(const QString &title);
    void setDense(bool dense);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded, bool animated = true);
    void toggle() { setExpanded(!m_expanded); }

    // How far open: 0 closed, 1 open.
    double openness() const { return m_open.value(); }

signals:
    void expandedChanged(bool expanded);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyOpenness(double value);

    QWidget *m_header;
    QHBoxLayout *m_headerLayout;
    QPointer<QWidget> m_leading;
    PlainLabel *m_title;
    IconView *m_arrow;
    QWidget *m_clip;
    QPointer<QWidget> m_content;
    bool m_expanded = false;
    ClockAnimation m_open;
};

} // namespace kelvo
