/*
 * Shows one hot-key action as a rounded card: the IconSquare on the left, the title over the
 * description in the middle, and a HotKeyComboView at the right end. All content goes through
 * `setInfo`, which the constructor also calls. It rebuilds the combo only when the keys or colour
 * change, and otherwise just updates the texts and repaints the square. IconSquare keeps no data
 * of its own and reads the owning card's `m_info` each time it paints.
 */
#include "desktop/features/settings/hot_keys/hot_key_card.h"

#include "core/theme/theme_color.h"
#include "desktop/features/settings/hot_keys/hot_key_colors.h"
#include "desktop/features/settings/hot_keys/hot_key_combo_view.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kelvo {

namespace {
constexpr int kSquare = 30;
constexpr int kIconSize = 15;
constexpr qreal kSquareRadius = 8.0;
constexpr qreal kCardRadius = 10.0;
} // namespace

// The action's icon on its tinted square.
class HotKeyCard::IconSquare final : public QWidget
{
public:
    // The square is a child of the card, so the back pointer stays valid for the square's whole
    // life.
    explicit IconSquare(HotKeyCard *card)
        : QWidget(card)
        , m_card(card)
    {
        setFixedSize(kSquare, kSquare);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colours are derived at each paint, so a change of theme brightness shows on the next
        // repaint.
        const HotKeyColors colors = HotKeyColors::of(m_card->m_info.color);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colors.border, 1.0));
        painter.setBrush(colors.fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSquareRadius, kSquareRadius);
        // The pixmap is rendered at the device pixel ratio so the icon stays sharp on high-DPI
        // screens.
        const QPixmap icon = materialicon::pixmap(m_card->m_info.iconName, kIconSize, colors.text, devicePixelRatioF());
        // This centres the icon with integer division: (30 − 15) / 2 = 7 pixels from the left and
        // top.
        painter.drawPixmap(QPoint((width() - kIconSize) / 2, (height() - kIconSize) / 2), icon);
    }

private:
    HotKeyCard *m_card;
};

HotKeyCard::HotKeyCard(const HotKeyActionInfo &info, QWidget *parent)
    : QWidget(parent)
    , m_info(info)
    , m_icon(new IconSquare(this))
    , m_title(new PlainLabel(this))
    , m_description(new PlainLabel(this))
    , m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(12, 10, 12, 10);
    m_row->setSpacing(12);
    m_row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title->setFont(pixelFont(font(), 12.5, 600));
    m_description->setFont(pixelFont(font(), 10.5, 400));
    m_title->setWordWrap(true);
    m_description->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_description);
    m_row->addLayout(texts, 1);

    // The first `setInfo` runs after the icon and text column are in the row, so the combo it
    // appends lands at the right end.
    setInfo(info);
    ThemeFollower::attach(this, [this] {
        const QColor onSurface = activeTheme().colors.onSurface;
        setTextColor(m_title, onSurface);
        setTextColor(m_description, withOpacity(onSurface, 0.6));
    });
}

void HotKeyCard::setInfo(const HotKeyActionInfo &info)
{
    // `m_combo` is null on the first call, so the constructor always creates a combo. A later call
    // with the same keys and colour keeps the existing badges.
    const bool newCombo = !m_combo || info.keys != m_info.keys || info.color != m_info.color;
    m_info = info;
    m_title->setText(info.title);
    m_description->setText(info.description);
    if (newCombo) {
        // The deleted view drops out of the row, and its replacement is appended after the text
        // column again.
        delete m_combo;
        m_combo = new HotKeyComboView(info.keys, info.color, this);
        m_row->addWidget(m_combo, 0, Qt::AlignVCenter);
    }
    // The square draws its colour and icon from `m_info`, so it has to repaint after every change.
    m_icon->update();
}

void HotKeyCard::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = activeTheme().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(c.outlineVariant, 1.0));
    painter.setBrush(c.surfaceContainerLow);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

} // namespace kelvo
