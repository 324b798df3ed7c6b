#pragma once

#include <QComboBox>

namespace kelvo {

// A combo box drawn as a dense outlined field with a drop-down arrow, its options opening as a
// list below it, one roomy line each (disabled options grey, the hovered and current one
// tinted). Colours follow the theme in force.
class OutlinedComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit OutlinedComboBox(int height = 40, QWidget *parent = nullptr);

    // Colours the open list from the theme in force; call it again after another theme has
    // been applied (ThemeFollower).
    void restyle();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

} // namespace kelvo
