#pragma once

#include <QLabel>

namespace kelvo {

// The label of every screen. Its text is always plain: a patient named "<b>x</b>" is shown as
// those characters, never as markup, and nothing in it can become a link. (A QLabel guesses
// rich text by default.) Optionally one line cut with an ellipsis, or selectable with the mouse.
class PlainLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PlainLabel(QWidget *parent = nullptr);
    explicit PlainLabel(const QString &text, QWidget *parent = nullptr);

    // One line, cut with an ellipsis where the width runs out (Qt::ElideNone: the whole text).
    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return m_elide; }

    // The text can be selected with the mouse and copied (transcripts, error messages); not
    // together with an elide mode.
    void setSelectable(bool selectable);

    // Font size in pixels and weight (100..900) in one call: the screens' usual text styles.
    void setTextStyle(int pixelSize, int weight = 400);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::TextElideMode m_elide = Qt::ElideNone;
};

// Sets a tool tip that shows `text` as plain characters, whatever they look like (a tool tip
// guesses rich text too).
void setPlainToolTip(QWidget *widget, const QString &text);

} // namespace kelvo
