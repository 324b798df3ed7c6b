/*
 * Keeps a QLabel's text plain and non-interactive, and adds an optional single-line elided mode.
 * In that mode the size hints shrink to one line and an ellipsis, and paintEvent draws the first
 * line itself through the style. With ElideNone every override falls back to QLabel.
 * setPlainToolTip applies the same plain-text rule to tool tips.
 */
#include "desktop/widgets/plain_label.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>

namespace kelvo {

PlainLabel::PlainLabel(QWidget *parent)
    : QLabel(parent)
{
    // Plain text and no interaction together mean markup shows as characters and nothing becomes a
    // link.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setOpenExternalLinks(false);
}

PlainLabel::PlainLabel(const QString &text, QWidget *parent)
    : PlainLabel(parent)
{
    setText(text);
}

void PlainLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    // Wrapping is turned off because elided text is drawn on one line.
    if (mode != Qt::ElideNone)
        setWordWrap(false);
    updateGeometry();
    update();
}

void PlainLabel::setSelectable(bool selectable)
{
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       : Qt::NoTextInteraction);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void PlainLabel::setTextStyle(int pixelSize, int weight)
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    setFont(f);
}

QSize PlainLabel::minimumSizeHint() const
{
    if (m_elide == Qt::ElideNone)
        return QLabel::minimumSizeHint();
    // Any width will do: the text is cut to fit.
    const QSize hint = QLabel::minimumSizeHint();
    const int ellipsis = fontMetrics().horizontalAdvance(QChar(0x2026));
    // A label in a tight layout can shrink to one ellipsis plus its margins.
    return QSize(ellipsis + contentsMargins().left() + contentsMargins().right(), hint.height());
}

QSize PlainLabel::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    if (m_elide != Qt::ElideNone) {
        const QMargins m = contentsMargins();
        // One line high, whatever line breaks the text has.
        hint.setHeight(fontMetrics().height() + m.top() + m.bottom());
    }
    return hint;
}

void PlainLabel::paintEvent(QPaintEvent *event)
{
    if (m_elide == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // Inside the contents rect, less the label's own margin on every side.
    const QRect area = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    // Only the text before the first line break is shown, elided to the area's width.
    const QString shown = fontMetrics().elidedText(text().section(QLatin1Char('\n'), 0, 0), m_elide, area.width());
    QStyleOption option;
    option.initFrom(this);
    // visualAlignment mirrors left and right for right-to-left layouts; the palette and enabled
    // state give the disabled colour.
    style()->drawItemText(&painter, area, int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine,
                          option.palette, isEnabled(), shown, foregroundRole());
}

// An empty text clears the tool tip rather than setting an empty paragraph.
void setPlainToolTip(QWidget *widget, const QString &text)
{
    // Tool tips take rich text as soon as the text looks like markup; escaped and wrapped,
    // every character shows as itself.
    widget->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

} // namespace kelvo
