#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPainterPath>
#include <QWidget>

class QButtonGroup;

namespace kelvo {

// A row of joined segments of which exactly one is chosen (the theme's light / dark / system
// choice). Each segment has a label and a Material icon; the chosen one is filled and shows a
// check mark in place of its icon. Choosing a segment emits `chosen`; setSelectedIndex() (the
// watched value) does not.
class SegmentedChoice : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 40;

    explicit SegmentedChoice(QWidget *parent = nullptr);

    int addSegment(const QString &label, const QString &iconName);
    int count() const { return int(m_segments.size()); }
    QAbstractButton *segment(int index) const { return m_segments.value(index); }

    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Segment;
    // The part of the pill inside the outline that a segment fills, in its own coordinates.
    QPainterPath segmentShape(const QWidget *segment) const;

    QList<QAbstractButton *> m_segments;
    QButtonGroup *m_group;
    int m_selected = -1;
};

} // namespace kelvo
