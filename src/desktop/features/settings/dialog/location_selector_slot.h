#pragma once

#include <QWidget>

namespace kelvo {

// STAND-IN until the practice-location selector of the onboarding screen lands: the place in
// the Settings tab where it goes. It shows the practice jurisdiction menu's title only.
class LocationSelectorSlot : public QWidget
{
    Q_OBJECT

public:
    explicit LocationSelectorSlot(QWidget *parent = nullptr);
};

} // namespace kelvo
