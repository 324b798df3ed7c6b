/*
 * A frameless pop-up menu with a painted shadow, and the widget that opens it on a right click.
 * ContextMenuArea asks its entries callback on each context-menu event, closes any menu it already
 * has open, and calls ContextMenu::popup. popup sizes the menu, moves it so it stays on the screen
 * at the cursor, and shows it. Each entry is an EntryWidget with a hover highlight whose taps go
 * through TapGestures; taps and double taps close the menu before their action when the entry asks
 * for that. The menu deletes itself when closed and emits closed first.
 */
#include "desktop/widgets/context_menu.h"

#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/tap_gestures.h"
#include "core/theme/theme_color.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// This margin is kept free on every side, so the visible body sits kShadow pixels inside the
// widget.
constexpr int kShadow = 8;      // room around the menu for its shadow
constexpr int kRadius = 8;
constexpr int kTextPixels = 16;

// One entry: its text with a hover highlight.
class EntryWidget final : public QWidget
{
public:
    explicit EntryWidget(const QString &text, QWidget *parent)
        : QWidget(parent)
    {
        // Hover events are needed for the enter and leave repaints below.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        auto *label = new PlainLabel(text, this);
        label->setTextStyle(kTextPixels);
        label->setWordWrap(true);
        // The label lets mouse events through, so the entry itself gets the taps and the hover.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, activeTheme().colors.onSurface);
        label->setPalette(palette);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 10, 16, 10);
        layout->addWidget(label);
    }

protected:
    bool event(QEvent *event) override
    {
        // Repainting on enter and leave makes the highlight appear and disappear; paintEvent only
        // checks underMouse().
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        // Without hover nothing is painted, and the menu's body shows through.
        if (!underMouse())
            return;
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(activeTheme().colors.onSurface, activeTheme().metrics.hoverStateOpacity));
    }
};

} // namespace

ContextMenu *ContextMenu::popup(const QList<ContextMenuEntry> &entries, const QPoint &globalPos, int width,
                                QWidget *parent)
{
    auto *menu = new ContextMenu(entries, width, parent);
    menu->adjustSize();
    // Offset by the shadow margin, so the body's top-left corner lands on the cursor, not the
    // widget's corner.
    QPoint at = globalPos - QPoint(kShadow, kShadow);
    // Kept on the screen: opened to the left or upwards where there is no room.
    if (const QScreen *screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        // Example: with the area's right edge at 1919, the cursor at x 1800 and a menu 256 wide,
        // 1792 + 256 overflows. The menu then goes to 1800 - 256 + 8 = 1552, and its body ends at
        // the cursor.
        if (at.x() + menu->width() > area.right() + 1)
            at.setX(globalPos.x() - menu->width() + kShadow);
        if (at.y() + menu->height() > area.bottom() + 1)
            at.setY(globalPos.y() - menu->height() + kShadow);
        // Clamped last to the area's top-left, which wins when the menu is larger than the room on
        // either side.
        at.setX(std::max(at.x(), area.left()));
        at.setY(std::max(at.y(), area.top()));
    }
    menu->move(at);
    menu->show();
    return menu;
}

ContextMenu::ContextMenu(const QList<ContextMenuEntry> &entries, int width, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    // A translucent background keeps the rounded corners and the shadow margin see-through outside
    // the painted shapes.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    // `width` is the body's width; the shadow margin is added on both sides.
    setFixedWidth(width + 2 * kShadow);
    auto *layout = new QVBoxLayout(this);
    // The 6 extra pixels above and below pad the first and last entries inside the rounded body.
    layout->setContentsMargins(kShadow, kShadow + 6, kShadow, kShadow + 6);
    layout->setSpacing(0);
    for (const ContextMenuEntry &entry : entries) {
        auto *widget = new EntryWidget(entry.text, this);
        layout->addWidget(widget);
        m_entries.append(widget);
        auto *gestures = TapGestures::attach(widget);
        // Closing first: the action may navigate, and the menu must not stay over the result.
        auto closingFirst = [this, closes = entry.closesMenu](std::function<void()> action) -> std::function<void()> {
            // An empty action stays empty, so TapGestures gets no handler for that gesture.
            if (!action)
                return {};
            return [this, closes, action] {
                if (closes)
                    close();
                action();
            };
        };
        gestures->onTap = closingFirst(entry.onTap);
        gestures->onDoubleTap = closingFirst(entry.onDoubleTap);
        // A long press is passed on as given and never closes the menu.
        gestures->onLongPress = entry.onLongPress;
    }
}

void ContextMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    // A soft shadow: a few widening, fading outlines.
    for (int i = kShadow; i > 0; --i) {
        QColor shade = activeTheme().colors.shadow;
        // The alpha grows as i shrinks: the outermost ring (i = 8) gets 0.045 / 8, about 0.0056,
        // and the innermost (i = 1) gets 0.045. The rings overlap, so the shade builds up towards
        // the body.
        shade.setAlphaF(0.045 * (kShadow - i + 1) / kShadow);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        // Shifted 2 pixels down, so the shadow falls below the body.
        painter.drawRoundedRect(body.adjusted(-i, -i + 2, i, i + 2), kRadius + i, kRadius + i);
    }
    painter.setBrush(activeTheme().colors.surfaceContainer);
    painter.drawRoundedRect(body, kRadius, kRadius);
}

void ContextMenu::closeEvent(QCloseEvent *event)
{
    // Emitted before the base handling; WA_DeleteOnClose then deletes the menu once the close is
    // accepted.
    emit closed();
    QWidget::closeEvent(event);
}

void ContextMenu::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the menu; other keys go to the base handler.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

ContextMenuArea::ContextMenuArea(QWidget *content, Entries entries, int menuWidth, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_entries(std::move(entries))
    , m_menuWidth(menuWidth)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void ContextMenuArea::contextMenuEvent(QContextMenuEvent *event)
{
    // The entries are asked for each time a menu opens, so they can follow the current state. With
    // no callback or no entries there is no menu, and the event is left unaccepted.
    const QList<ContextMenuEntry> entries = m_entries ? m_entries() : QList<ContextMenuEntry>();
    if (entries.isEmpty())
        return;
    // One menu per area: an open one is closed before the new one opens.
    if (m_menu)
        m_menu->close();
    // Parented to the area, so the menu is also destroyed along with the area.
    m_menu = ContextMenu::popup(entries, event->globalPos(), m_menuWidth, this);
    event->accept();
}

} // namespace kelvo
