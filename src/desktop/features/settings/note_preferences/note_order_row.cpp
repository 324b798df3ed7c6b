/*
 * Builds and paints one row of the note-insertion sequence editor from a NoteOrderItem. The
 * constructor sets the row's kind once from the item and lays out the child widgets. The theme
 * callback then recolours them from accent(). The nested PositionBadge reads the row's accent and
 * m_position each time it paints, so setPosition() only has to repaint the badge. The remove
 * button emits removeRequested with the row's id, and the owner decides what to do with it.
 */
#include "desktop/features/settings/note_preferences/note_order_row.h"

#include "core/theme/theme_color.h"
#include "desktop/features/settings/note_preferences/text_section_field.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace kelvo {

namespace {
// The badge is a fixed square of this many pixels, so the ellipse drawn in it is a circle.
constexpr int kBadgeSize = 22;
constexpr qreal kRadius = 10.0;
} // namespace

// The row's position, counting from 1, on a small circle in the row's colour.
class NoteOrderRow::PositionBadge final : public QWidget
{
public:
    explicit PositionBadge(NoteOrderRow *row)
        : QWidget(row)
        , m_row(row)
    {
        setFixedSize(kBadgeSize, kBadgeSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colour is read from the row at paint time, so after a theme change a repaint is
        // enough to recolour the badge.
        const QColor accent = m_row->accent();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(accent, 0.16));
        painter.drawEllipse(QRectF(rect()));
        QFont f = font();
        f.setPixelSize(11);
        f.setWeight(QFont::Bold);
        painter.setFont(f);
        painter.setPen(accent);
        // The nested class reads the row's private m_position directly. It shows 0 until the owner
        // calls setPosition(), because m_position starts at 0.
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_row->m_position));
    }

private:
    NoteOrderRow *m_row;
};

// The kind is fixed here from the item and never changes afterwards. A row whose type changes must
// be built again.
NoteOrderRow::NoteOrderRow(const NoteOrderItem &item, QWidget *parent)
    : QWidget(parent)
    , m_id(item.id)
    , m_kind(item.isKeyPress() ? Kind::KeyPress : item.isText() ? Kind::Text : Kind::Section)
    , m_handle(new IconView(QStringLiteral("drag_indicator"), 20, this))
    , m_badge(new PositionBadge(this))
    , m_icon(new IconView(item.iconName(), 20, this))
    , m_tag(new PlainLabel(item.kindTag(), this))
    , m_remove(new QToolButton(this))
{
    // Every row is kHeight (52) pixels tall, whatever its content.
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 8, 0);
    row->setSpacing(10);

    m_handle->setCursor(Qt::OpenHandCursor);
    m_handle->setColorRole(&ColorScheme::onSurfaceVariant);
    row->addWidget(m_handle);
    row->addWidget(m_badge);
    row->addWidget(m_icon);
    // Only a text entry gets an editable field. m_title stays nullptr for it, which is why the
    // theme callback checks m_title before using it.
    if (item.isText()) {
        m_field = new TextSectionField(item.text, this);
        row->addWidget(m_field, 1);
    } else {
        m_title = new PlainLabel(item.title(), this);
        m_title->setElideMode(Qt::ElideRight);
        QFont titleFont = m_title->font();
        if (item.isKeyPress())
            titleFont = monospaceFont(titleFont);
        m_title->setFont(pixelFont(titleFont, 14, 700));
        row->addWidget(m_title, 1);
    }
    m_tag->setFont(pixelFont(m_tag->font(), 10, 700));
    m_tag->setAlignment(Qt::AlignCenter);
    m_tag->setObjectName(QStringLiteral("kindTag"));
    row->addWidget(m_tag, 0, Qt::AlignVCenter);

    m_remove->setIconSize(QSize(18, 18));
    // m_remove is declared as QAbstractButton, but it was created as a QToolButton, so this cast
    // is valid. setAutoRaise exists only on QToolButton.
    static_cast<QToolButton *>(m_remove)->setAutoRaise(true);
    m_remove->setCursor(Qt::PointingHandCursor);
    setPlainToolTip(m_remove, item.removeToolTip());
    row->addWidget(m_remove);
    // The lambda emits the stored id string, so the owner identifies the row by id, not by its
    // position.
    connect(m_remove, &QToolButton::clicked, this, [this] { emit removeRequested(m_id); });

    // Recolours everything that depends on the theme. The final update() repaints the row
    // background, which paintEvent works out from the theme each time.
    ThemeFollower::attach(this, [this] {
        const QColor color = accent();
        m_icon->setColor(color);
        if (m_title)
            setTextColor(m_title, activeTheme().colors.onSurface);
        // The kind tag uses the accent for its text and the accent at 12% opacity for its
        // background.
        m_tag->setStyleSheet(QStringLiteral("#kindTag { color: %1; background: %2; border-radius: 4px; padding: 2px 6px; }")
                                 .arg(styleSheetColor(color), styleSheetColor(withOpacity(color, 0.12))));
        m_remove->setIcon(materialicon::icon(QStringLiteral("close"), activeTheme().colors.onSurfaceVariant));
        update();
    });
}

QWidget *NoteOrderRow::handle() const
{
    return m_handle;
}

// Skips the repaint when the position has not changed. Only the badge repaints, because the row
// background does not depend on the position.
void NoteOrderRow::setPosition(int position)
{
    if (m_position == position)
        return;
    m_position = position;
    m_badge->update();
}

// Key presses map to onSurfaceVariant and text entries to secondary. Sections leave the switch and
// fall through to primary.
QColor NoteOrderRow::accent() const
{
    const ColorScheme &c = activeTheme().colors;
    switch (m_kind) {
    case Kind::KeyPress:
        return c.onSurfaceVariant;
    case Kind::Text:
        return c.secondary;
    case Kind::Section:
        break;
    }
    return c.primary;
}

void NoteOrderRow::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = activeTheme().colors;
    const QColor color = accent();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Key presses use neutral theme colours. The other rows use surfaceContainerLow tinted 7%
    // toward the accent, with a border of the accent at 35% opacity.
    const QColor fill = m_kind == Kind::KeyPress ? c.surfaceContainerHigh : overlaid(c.surfaceContainerLow, color, 0.07);
    const QColor border = m_kind == Kind::KeyPress ? c.outlineVariant : withOpacity(color, 0.35);
    painter.setPen(QPen(border, 1.0));
    painter.setBrush(fill);
    // The rect is inset by half a pixel so that the 1-pixel pen lies wholly inside the widget and
    // is not clipped at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

} // namespace kelvo
