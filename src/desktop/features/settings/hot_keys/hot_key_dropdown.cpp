#include "desktop/features/settings/hot_keys/hot_key_dropdown.h"

#include "core/theme/theme_color.h"
#include "desktop/features/settings/hot_keys/hot_key_key_option.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kelvo {

namespace {
constexpr int kBoxHeight = 40;
constexpr int kArrowSize = 24;
constexpr qreal kRadius = 8.0;
constexpr int kOptionPixels = 13;
} // namespace

// One option of the open list: 30 high, its label inset, grey when disabled, tinted when
// hovered or current.
class OptionDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const AppTheme &theme = activeTheme();
        const ColorScheme &c = theme.colors;
        const bool enabled = index.flags().testFlag(Qt::ItemIsEnabled);
        painter->save();
        if (enabled && (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)))
            painter->fillRect(option.rect, withOpacity(c.primary, 0.14));
        QFont f = option.font;
        f.setPixelSize(kOptionPixels);
        painter->setFont(f);
        painter->setPen(enabled ? c.onSurface : withOpacity(c.onSurface, theme.metrics.disabledContentOpacity));
        painter->drawText(option.rect.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width() + 24, 30);
    }
};

// A combo box drawn as a dense outlined field with a drop-down arrow.
class HotKeyDropdown::OutlinedBox final : public QComboBox
{
public:
    explicit OutlinedBox(QWidget *parent)
        : QComboBox(parent)
    {
        setFixedHeight(kBoxHeight);
        setCursor(Qt::PointingHandCursor);
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont f = font();
        f.setPixelSize(kOptionPixels);
        setFont(f);
    }

    // The options open as a list below the field, one roomy line each.
    void restyle()
    {
        const ColorScheme &c = activeTheme().colors;
        setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"
                                     "QComboBox QAbstractItemView { background: %1; border: 1px solid %2; padding: 4px 0px;"
                                     " outline: 0px; }")
                          .arg(styleSheetColor(c.surfaceContainer), styleSheetColor(c.outlineVariant)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &c = activeTheme().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool focused = hasFocus();
        const qreal border = focused ? 2.0 : 1.0;
        painter.setPen(QPen(focused ? c.primary : c.outline, border));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), kRadius, kRadius);
        if (underMouse() && !focused) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(c.onSurface, activeTheme().metrics.hoverStateOpacity / 2));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
        }
        painter.setPen(c.onSurface);
        painter.setFont(font());
        const QRect text = rect().adjusted(12, 0, -(kArrowSize + 8), 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(currentText(), Qt::ElideRight, text.width()));
        painter.drawPixmap(QPoint(width() - kArrowSize - 6, (height() - kArrowSize) / 2),
                           materialicon::pixmap(QStringLiteral("arrow_drop_down"), kArrowSize, c.onSurfaceVariant,
                                                devicePixelRatioF()));
    }

    void enterEvent(QEnterEvent *event) override
    {
        QComboBox::enterEvent(event);
        update();
    }

    void leaveEvent(QEvent *event) override
    {
        QComboBox::leaveEvent(event);
        update();
    }
};

HotKeyDropdown::HotKeyDropdown(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(new PlainLabel(label, this))
    , m_model(new QStandardItemModel(this))
    , m_box(new OutlinedBox(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label->setTextStyle(12, 500);
    column->addWidget(m_label);
    column->addWidget(m_box);

    for (const HotKeyKeyOption &option : HotKeyKeyOption::all()) {
        auto *item = new QStandardItem(option.label);
        item->setData(option.value, Qt::UserRole);
        m_model->appendRow(item);
    }
    m_box->setModel(m_model);
    m_box->setItemDelegate(new OptionDelegate(m_box));
    m_box->setMaxVisibleItems(int(HotKeyKeyOption::all().size()));

    connect(m_box, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_box->itemData(index, Qt::UserRole);
        if (value.isValid())
            emit chosen(value.toString());
    });
    ThemeFollower::attach(this, [this] {
        setTextColor(m_label, activeTheme().colors.onSurfaceVariant);
        static_cast<OutlinedBox *>(m_box)->restyle();
    });
}

void HotKeyDropdown::setState(const QStringList &disabledValues, const QString &value)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem *item = m_model->item(row);
        item->setEnabled(!disabledValues.contains(item->data(Qt::UserRole).toString()));
    }
    const int index = HotKeyKeyOption::indexOf(value);
    m_box->setCurrentIndex(index >= 0 ? index : HotKeyKeyOption::indexOf(QStringLiteral("F1")));
}

QString HotKeyDropdown::label() const
{
    return m_label->text();
}

QString HotKeyDropdown::shownValue() const
{
    return m_box->currentData(Qt::UserRole).toString();
}

bool HotKeyDropdown::isOptionEnabled(const QString &value) const
{
    const int index = HotKeyKeyOption::indexOf(value);
    return index >= 0 && m_model->item(index)->isEnabled();
}

} // namespace kelvo
