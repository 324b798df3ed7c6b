/*
 * Shows a labelled combo box of every HotKeyKeyOption, with each option's label as the item text
 * and its stored key name in Qt::UserRole. Picking an item only emits `chosen` with that stored
 * name and doesn't change the key. `setState` decides which items are enabled and which one is
 * current.
 */
#include "desktop/features/settings/hot_keys/hot_key_dropdown.h"

#include "desktop/features/settings/hot_keys/hot_key_key_option.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/outlined_combo_box.h"
#include "desktop/widgets/plain_label.h"

#include <QStandardItemModel>
#include <QVBoxLayout>

namespace kelvo {

namespace {
constexpr int kBoxHeight = 40;
} // namespace

HotKeyDropdown::HotKeyDropdown(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(new PlainLabel(label, this))
    , m_model(new QStandardItemModel(this))
    , m_box(new OutlinedComboBox(kBoxHeight, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label->setTextStyle(12, 500);
    column->addWidget(m_label);
    column->addWidget(m_box);

    // Rows are appended in `HotKeyKeyOption::all()` order, so `HotKeyKeyOption::indexOf` is also a
    // model row; `setState` and `isOptionEnabled` rely on this.
    for (const HotKeyKeyOption &option : HotKeyKeyOption::all()) {
        auto *item = new QStandardItem(option.label);
        item->setData(option.value, Qt::UserRole);
        m_model->appendRow(item);
    }
    m_box->setModel(m_model);
    // The popup is as tall as the option count, so every key is visible without scrolling.
    m_box->setMaxVisibleItems(int(HotKeyKeyOption::all().size()));

    // `activated` fires only on a user's choice and not on `setCurrentIndex`, so `setState` never
    // sends `chosen` back out.
    connect(m_box, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_box->itemData(index, Qt::UserRole);
        // An item without stored data emits nothing.
        if (value.isValid())
            emit chosen(value.toString());
    });
    ThemeFollower::attach(this, [this] {
        setTextColor(m_label, activeTheme().colors.onSurfaceVariant);
        m_box->restyle();
    });
}

void HotKeyDropdown::setState(const QStringList &disabledValues, const QString &value)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem *item = m_model->item(row);
        // Every item not in the list is re-enabled, so items disabled by an earlier state don't
        // stay disabled.
        item->setEnabled(!disabledValues.contains(item->data(Qt::UserRole).toString()));
    }
    const int index = HotKeyKeyOption::indexOf(value);
    // An unknown value falls back to the row of "F1". If that is missing too, the index is −1 and
    // the box shows no current item.
    m_box->setCurrentIndex(index >= 0 ? index : HotKeyKeyOption::indexOf(QStringLiteral("F1")));
}

QComboBox *HotKeyDropdown::box() const
{
    return m_box;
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
    // An unknown value reports false instead of indexing outside the model.
    return index >= 0 && m_model->item(index)->isEnabled();
}

} // namespace kelvo
