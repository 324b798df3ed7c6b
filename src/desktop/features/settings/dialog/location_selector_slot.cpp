/*
 * Reserves the Settings-tab place for the practice-location selector: a margin-free column,
 * findable by its object name, that holds only the block title.
 */
#include "desktop/features/settings/dialog/location_selector_slot.h"

#include "desktop/features/settings/dialog/view_parts.h"
#include "desktop/widgets/plain_label.h"

#include <QVBoxLayout>

namespace kelvo {

LocationSelectorSlot::LocationSelectorSlot(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("locationSelectorSlot"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(settingsview::blockTitle(QStringLiteral("Practice Location"), this));
}

} // namespace kelvo
