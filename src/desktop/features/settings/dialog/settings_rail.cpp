/*
 * Makes the settings dialog's navigation rail: a vertical strip of checkable Entry buttons, one
 * per tab, each painting its own pill, icon and label. setTabs makes the entries again only when
 * the tab list changes, then checks the entry at the selected index. A click emits chosen with the
 * entry's index and leaves the checked state for the next setTabs to settle.
 */
#include "desktop/features/settings/dialog/settings_rail.h"

#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kelvo {

namespace {
// The layout inside a 64 px entry: the pill runs from y 6 to 38, and the 18 px label from 42 to
// 60.
constexpr int kEntryHeight = 64;
constexpr int kPillWidth = 56;
constexpr int kPillHeight = 32;
constexpr int kIconSize = 24;
} // namespace

class SettingsRail::Entry : public QAbstractButton
{
public:
    Entry(SettingsTab tab, QWidget *parent)
        : QAbstractButton(parent)
        , m_tab(tab)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setText(settingsTabLabel(tab));
        setAccessibleName(text());
        setFixedHeight(kEntryHeight);
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override { return {kWidth, kEntryHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &colors = activeTheme().colors;
        const bool selected = isChecked();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);

        // The pill is centred horizontally. In the 96 px rail it starts at (96 − 56) / 2 = 20.
        const QRectF pill((width() - kPillWidth) / 2.0, 6, kPillWidth, kPillHeight);
        if (selected || underMouse()) {
            QColor fill = selected ? colors.secondaryContainer : colors.onSurface;
            // A hovered entry that is not selected gets an 8% tint of the on-surface colour
            // instead of the container colour.
            if (!selected)
                fill.setAlphaF(0.08);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(pill, kPillHeight / 2.0, kPillHeight / 2.0);
        }

        const QColor color = selected ? colors.primary : colors.onSurfaceVariant;
        const QString icon = selected ? settingsTabSelectedIcon(m_tab) : settingsTabIcon(m_tab);
        const QPixmap pixmap = materialicon::pixmap(icon, kIconSize, color, devicePixelRatioF());
        // The 24 px icon is centred in the 56 × 32 pill, 16 px in from its left and 4 px down from
        // its top.
        painter.drawPixmap(QPointF(pill.center().x() - kIconSize / 2.0, pill.center().y() - kIconSize / 2.0), pixmap);

        QFont label = font();
        label.setPixelSize(12);
        label.setWeight(selected ? QFont::Bold : QFont::Medium);
        painter.setFont(label);
        painter.setPen(color);
        painter.drawText(QRectF(0, pill.bottom() + 4, width(), 18), Qt::AlignHCenter | Qt::AlignTop, text());
    }

private:
    SettingsTab m_tab;
};

SettingsRail::SettingsRail(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    setFixedWidth(kWidth);
    m_column->setContentsMargins(0, 12, 0, 12);
    m_column->setSpacing(4);
    // The trailing stretch stays last. Entries are inserted in front of it, so they stack from the
    // top.
    m_column->addStretch(1);
}

void SettingsRail::setTabs(const QList<SettingsTab> &tabs, int selected)
{
    // An equal list keeps the existing buttons and only moves the check mark.
    if (tabs != m_tabs) {
        qDeleteAll(m_entries);
        m_entries.clear();
        m_tabs = tabs;
        for (int i = 0; i < tabs.size(); ++i) {
            auto *entry = new Entry(tabs.at(i), this);
            m_entries.append(entry);
            m_column->insertWidget(i, entry);
            // A checkable button toggles itself before clicked is emitted. Each entry's index is
            // captured, and value(i) gives null if the list has shrunk since.
            connect(entry, &QAbstractButton::clicked, this, [this, i] {
                // The selection follows the dialog's state, not the click.
                if (QAbstractButton *clicked = m_entries.value(i))
                    clicked->setChecked(i == m_selected);
                emit chosen(i);
            });
            entry->show();
        }
    }
    // A selected index outside the entries (for example −1) leaves every entry unchecked.
    m_selected = selected;
    for (int i = 0; i < m_entries.size(); ++i)
        m_entries.at(i)->setChecked(i == selected);
}

} // namespace kelvo
