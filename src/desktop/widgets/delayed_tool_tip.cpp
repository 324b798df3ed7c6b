/*
 * Gives one widget a tool tip of its own, driven by an event filter installed on that widget.
 * Entering the widget starts a Clock timer that calls showTip() after the delay. Leaving, pressing
 * a button, hiding or losing window activation cancels that timer and hides the tip, and the
 * widget's standard ToolTip event is swallowed. showTip() builds the tip window the first time it
 * is needed, sizes its label to the widest text line up to 320 px, and places it centred below or
 * above the widget, clamped to the screen's available area.
 */
#include "desktop/widgets/delayed_tool_tip.h"

#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/plain_label.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace kelvo {

namespace {

constexpr int kGap = 6;        // between the widget and its tip
constexpr int kMaxWidth = 320; // longer texts wrap

// The tip's window: a rounded box in the theme's inverse surface.
class TipWindow final : public QWidget
{
public:
    // The window has no parent, so it is its own top-level tool-tip window; showTip() ties its
    // deletion to the DelayedToolTip's destruction.
    TipWindow()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    {
        // Translucent so the rounded corners show what is beneath. It shows without activating and
        // ignores the mouse, so the tip never takes focus or pointer events from the widget.
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(activeTheme().colors.inverseSurface);
        // Fills the whole window; the label's 8 px and 4 px layout margins keep the text inside
        // the rounded corners.
        painter.drawRoundedRect(rect(), 4, 4);
    }
};

} // namespace

DelayedToolTip *DelayedToolTip::attach(QWidget *target, const QString &text, Options options)
{
    return new DelayedToolTip(target, text, options);
}

// Parented to the target, so this object is destroyed along with the widget. The event filter is
// how it learns of the pointer and of the widget's state.
DelayedToolTip::DelayedToolTip(QWidget *target, const QString &text, Options options)
    : QObject(target)
    , m_target(target)
    , m_text(text)
    , m_options(options)
{
    target->setAttribute(Qt::WA_Hover);
    target->installEventFilter(this);
}

void DelayedToolTip::setText(const QString &text)
{
    // A tip already on screen is rebuilt so its width and position fit the new text. A hidden tip
    // picks up the text the next time it is shown.
    m_text = text;
    if (isShowing())
        showTip(); // measured again
}

bool DelayedToolTip::isShowing() const
{
    // m_tip is a QPointer, so it reads as null once the window has been deleted.
    return m_tip && m_tip->isVisible();
}

QWidget *DelayedToolTip::tipWindow() const
{
    return m_tip;
}

bool DelayedToolTip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Enter:
            // An empty text arms no timer, so such a widget never shows a tip.
            if (!isShowing() && !m_text.isEmpty())
                m_timer = Clock::instance().startTimer(m_options.delay, [this] { showTip(); });
            break;
        case QEvent::Leave:
        // Each of these ends the hover. A pending timer is cancelled so a tip cannot appear after
        // the pointer has gone.
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            m_timer.cancel();
            hideTip();
            break;
        case QEvent::ToolTip:
            // Returning true swallows the ToolTip event, so Qt's own tip is not shown next to this
            // one.
            return true; // this tip replaces the standard one
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void DelayedToolTip::showTip()
{
    // The timer may fire after the widget was hidden or its text was cleared; in both cases
    // nothing is shown.
    if (!m_target->isVisible() || m_text.isEmpty())
        return;
    if (!m_tip) {
        // Built once and reused; later calls only update the text, font, colour, size and
        // position.
        m_tip = new TipWindow;
        // The tip goes with the widget.
        connect(this, &QObject::destroyed, m_tip.data(), &QObject::deleteLater);
        m_label = new PlainLabel(m_text, m_tip);
        m_label->setWordWrap(true);
        auto *layout = new QVBoxLayout(m_tip);
        layout->setContentsMargins(8, 4, 8, 4);
        layout->addWidget(m_label);
    }
    m_label->setText(m_text);
    QFont font = m_label->font();
    font.setPixelSize(m_options.pixelSize);
    m_label->setFont(font);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, activeTheme().colors.onInverseSurface);
    m_label->setPalette(palette);
    // One line when it fits, else lines of the greatest width.
    int lineWidth = 0;
    // For example, a widest line measuring 250 px gives a 251 px label with one row per text line.
    // A 500 px line gives 320 px, and word wrap breaks it.
    for (const QString &line : m_text.split(QLatin1Char('\n')))
        lineWidth = std::max(lineWidth, m_label->fontMetrics().horizontalAdvance(line) + 1);
    m_label->setFixedWidth(std::min(lineWidth, kMaxWidth));
    m_tip->adjustSize();

    // Centred on the widget, below or above it, kept on its screen.
    const QRect target(m_target->mapToGlobal(QPoint(0, 0)), m_target->size());
    // Below: the top edge sits 1 + 6 px under target.bottom(), which is the last pixel row. Above:
    // the tip's bottom ends 6 px over the target's top.
    QPoint at(target.center().x() - m_tip->width() / 2,
              m_options.placement == Placement::Above ? target.top() - kGap - m_tip->height()
                                                      : target.bottom() + 1 + kGap);
    if (const QScreen *screen = m_target->screen()) {
        const QRect area = screen->availableGeometry();
        // For example, an area spanning x 0 to 1919 and a 200 px tip move x 1850 to 1720. The
        // max() keeps the upper bound at or above the lower one when the tip is wider than the
        // area, pinning the tip to the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - m_tip->width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - m_tip->height())));
    }
    m_tip->move(at);
    m_tip->show();
}

// Only hides the window; it is kept for the next show.
void DelayedToolTip::hideTip()
{
    if (m_tip)
        m_tip->hide();
}

} // namespace kelvo
