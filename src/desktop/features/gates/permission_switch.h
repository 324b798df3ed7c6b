#pragma once

#include <QAbstractButton>

namespace kelvo {

// A Material switch that shows a state it is given and never moves by itself: a click only
// emits `clicked`, and the switch turns when setOn() says so (the permission state it follows).
class PermissionSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PermissionSwitch(QWidget *parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_on = false;
};

} // namespace kelvo
