#pragma once

#include <QWidget>

class QStackedLayout;
class QVBoxLayout;

namespace kelvo {

class PlainLabel;
class TapGestures;

// What the sign-in, pending-approval and onboarding screens share: two forms chosen by the
// window's height, the full form below a height of 200 giving way to a compact bar (the gate
// applies while the window is still the compact panel), on a soft backdrop in the theme's
// colours. The choice is made again at every resize.
class GateScreen : public QWidget
{
    Q_OBJECT

public:
    // Below this window height the compact bar is shown.
    static constexpr int kCompactBelowHeight = 200;

    bool isCompact() const;
    QWidget *compactBar() const { return m_compact; }
    QWidget *fullForm() const { return m_full; }

protected:
    explicit GateScreen(QWidget *parent = nullptr);

    // Called once from the subclass's constructor.
    void setForms(QWidget *compact, QWidget *full);

    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void chooseForm();

    QStackedLayout *m_forms;
    QWidget *m_compact = nullptr;
    QWidget *m_full = nullptr;
};

// The compact bar of a gate screen: `content` across it and, near its right edge, a
// drag-handle icon whose tool tip (after 1500 ms of hovering) names the gestures. The whole bar
// moves the window when dragged; the screen sets which taps restore the full window through
// gestures().
class CompactGateBar : public QWidget
{
    Q_OBJECT

public:
    CompactGateBar(QWidget *content, const QString &toolTip, QWidget *parent = nullptr);

    TapGestures *gestures() const { return m_gestures; }
    QWidget *dragHandle() const { return m_handle; }
    QString toolTipText() const { return m_toolTip; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TapGestures *m_gestures;
    QWidget *m_handle;
    QString m_toolTip;
};

// A text of a gate screen: wrapping, centred.
PlainLabel *gateText(const QString &text, int pixelSize, int weight, QWidget *parent);

// A centred card of at most `maxWidth` for a gate screen's full form: the returned layout is
// the card's column. The card scrolls where the window is lower than the card.
QVBoxLayout *addGateCard(QWidget *full, int maxWidth);

} // namespace kelvo
