/*
 * Provides what the gate screens share. GateScreen holds a compact and a full form in one stacked
 * layout, shows the one that suits the current height, and paints a diagonal gradient behind both.
 * CompactGateBar lays out a row of content with a drag handle that has a delayed tool tip, over a
 * window drag area. gateText and addGateCard build the centred texts and the scrolling card of a
 * full form. A subclass must call setForms once; until then isCompact is false and chooseForm does
 * nothing.
 */
#include "desktop/features/gates/gate_screen.h"

#include "core/theme/theme_color.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/delayed_tool_tip.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/window/window_drag_area.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>

#include <chrono>

namespace kelvo {

namespace {

constexpr qreal kCardRadius = 20.0;
constexpr int kCardPadding = 32;
constexpr int kHandleSize = 20;

// The card of a full form: a raised rounded surface with a hairline border.
class GateCard final : public QWidget
{
public:
    explicit GateCard(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("gateCard"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &c = activeTheme().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The rect is inset 1.5 px so the 1 px pen is not clipped, with 2 px more at the bottom to
        // leave room for the shadow drawn 2 px lower.
        const QRectF card = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -3.5);
        // A soft shadow below the card.
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(c.shadow, 0.10));
        // The shadow is painted first so the card covers all of it except the strip below.
        painter.drawRoundedRect(card.translated(0, 2), kCardRadius, kCardRadius);
        painter.setBrush(c.surfaceContainerLow);
        painter.setPen(QPen(c.outlineVariant, 1.0));
        painter.drawRoundedRect(card, kCardRadius, kCardRadius);
    }
};

} // namespace

GateScreen::GateScreen(QWidget *parent)
    : QWidget(parent)
    , m_forms(new QStackedLayout(this))
{
}

void GateScreen::setForms(QWidget *compact, QWidget *full)
{
    m_compact = compact;
    m_full = full;
    // The window decides the form, not the form the window: neither asks for a size.
    m_compact->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_full->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The compact form is added first, so the layout's first widget is the compact bar until
    // chooseForm picks.
    m_forms->addWidget(m_compact);
    m_forms->addWidget(m_full);
    chooseForm();
}

bool GateScreen::isCompact() const
{
    // This is false before setForms, while m_compact is still null.
    return m_compact && m_forms->currentWidget() == m_compact;
}

void GateScreen::chooseForm()
{
    if (!m_compact)
        return;
    // The test is strictly below: a height of 199 shows the compact bar, and exactly 200 shows the
    // full form.
    m_forms->setCurrentWidget(height() < kCompactBelowHeight ? m_compact : m_full);
}

void GateScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    chooseForm();
}

void GateScreen::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = activeTheme().colors;
    QPainter painter(this);
    QLinearGradient backdrop(rect().topLeft(), rect().bottomRight());
    backdrop.setColorAt(0.0, c.surface);
    // The gradient runs from the plain surface at the top left to the surface with 45% of
    // primaryContainer over it at the bottom right.
    backdrop.setColorAt(1.0, overlaid(c.surface, c.primaryContainer, 0.45));
    painter.fillRect(rect(), backdrop);
}

CompactGateBar::CompactGateBar(QWidget *content, const QString &toolTip, QWidget *parent)
    : QWidget(parent)
    , m_toolTip(toolTip)
{
    setObjectName(QStringLiteral("compactGateBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(6);
    // The bar takes ownership of content, which may arrive with no parent.
    content->setParent(this);
    row->addWidget(content, 1);
    auto *handle = new IconView(QStringLiteral("drag_indicator"), kHandleSize, this);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setColorRole(&ColorScheme::onSurfaceVariant);
    handle->setFixedSize(kHandleSize + 4, kHandleSize + 4);
    m_handle = handle;
    row->addWidget(handle, 0, Qt::AlignVCenter);
    DelayedToolTip::attach(handle, toolTip, DelayedToolTip::Options{.delay = std::chrono::milliseconds(1500)});
    // The drag area covers the whole bar. Its gestures are kept so the screen can choose which
    // taps restore the window.
    m_gestures = WindowDragArea::attach(this)->gestures();
}

void CompactGateBar::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = activeTheme().colors;
    QPainter painter(this);
    painter.fillRect(rect(), c.surfaceContainerHigh);
}

PlainLabel *gateText(const QString &text, int pixelSize, int weight, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setTextStyle(pixelSize, weight);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QVBoxLayout *addGateCard(QWidget *full, int maxWidth)
{
    auto *frame = new QVBoxLayout(full);
    frame->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(full);
    scroll->setObjectName(QStringLiteral("gateScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setObjectName(QStringLiteral("gateViewport"));
    // The screen's backdrop shows through.
    scroll->setStyleSheet(QStringLiteral("#gateScroll, #gateViewport, #gateScrollContent { background: transparent; }"));
    auto *host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("gateScrollContent"));
    scroll->setWidget(host);
    frame->addWidget(scroll);
    auto *outer = new QVBoxLayout(host);
    outer->setContentsMargins(24, 24, 24, 24);
    // Equal stretches above and below centre the card vertically while the viewport is taller than
    // the card.
    outer->addStretch(1);
    auto *row = new QHBoxLayout;
    // The side stretches have factor 0 against the card's 1, so the card takes the width up to
    // maxWidth and the rest is split evenly on both sides.
    row->addStretch(0);
    auto *card = new GateCard(host);
    card->setMaximumWidth(maxWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(card, 1);
    row->addStretch(0);
    outer->addLayout(row);
    outer->addStretch(1);
    auto *column = new QVBoxLayout(card);
    // The extra 2 px at the bottom matches the painted card's bottom inset, which is 2 px larger
    // than the others, so the content stays centred in what is drawn.
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding + 2);
    column->setSpacing(0);
    return column;
}

} // namespace kelvo
