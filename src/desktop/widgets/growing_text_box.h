#pragma once

#include <QPlainTextEdit>

namespace kelvo {

// A plain-text box whose height follows its lines, wrapped lines included: from one line up to
// `maximumLines` (beyond that it scrolls), or without a bound when `maximumLines` is 0. Tab moves
// the focus on; the text is 14 px.
class GrowingTextBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    struct Shape
    {
        int documentMargin = 4; // between the box's edge and the text
        int maximumLines = 0;   // 0: grows with every line
        int extraHeight = 4;    // the frame and what the text layout adds around the lines
    };

    explicit GrowingTextBox(Shape shape, QWidget *parent = nullptr);

    void fitHeight();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Shape m_shape;
};

} // namespace kelvo
