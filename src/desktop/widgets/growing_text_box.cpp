/*
 * Makes a QPlainTextEdit set its own height from its text. fitHeight() runs on each content change
 * and on each resize, because a new width wraps lines anew. It counts the laid-out lines and caps
 * them at maximumLines when that is positive, turning on the scroll bar beyond it. It then fixes
 * the height at lines × line spacing plus both margins and the extra height.
 */
#include "desktop/widgets/growing_text_box.h"

#include <QAbstractTextDocumentLayout>

#include <algorithm>

namespace kelvo {

GrowingTextBox::GrowingTextBox(Shape shape, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_shape(shape)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
    document()->setDocumentMargin(m_shape.documentMargin);
    connect(document(), &QTextDocument::contentsChanged, this, &GrowingTextBox::fitHeight);
    fitHeight();
}

void GrowingTextBox::fitHeight()
{
    // The plain-text layout measures the document in lines.
    const int lines = std::max(1, int(document()->documentLayout()->documentSize().height()));
    const bool bounded = m_shape.maximumLines > 0;
    const int shown = bounded ? std::min(lines, m_shape.maximumLines) : lines;
    if (bounded)
        setVerticalScrollBarPolicy(lines > m_shape.maximumLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // For example, 3 lines at 17 px spacing with margin 4 and extra 4 give 51 + 8 + 4 = 63 px.
    const int height = shown * fontMetrics().lineSpacing() + 2 * m_shape.documentMargin + m_shape.extraHeight;
    // Skipping an unchanged height matters because setFixedHeight leads to resizeEvent, which
    // calls fitHeight again.
    if (height != this->height())
        setFixedHeight(height);
}

void GrowingTextBox::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight(); // a new width wraps the lines anew
}

} // namespace kelvo
