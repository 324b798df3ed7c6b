#pragma once

#include <QPushButton>

namespace kelvo {

// The buttons of the gate screens: an icon and a label in one of a few looks, coloured from
// the theme in force (again after another theme is applied). With `elides` the label is cut
// with an ellipsis where the button is too narrow for it (the compact bars); label() keeps the
// whole text.
class GateButton : public QPushButton
{
    Q_OBJECT

public:
    enum class Look {
        Outlined,   // surface, hairline border
        Black,      // white on black, whatever the theme
        Tonal,      // the secondary container
        Filled,     // the primary colour
        ErrorText,  // text only, in the error colour
    };

    GateButton(const QString &label, const QString &iconName, Look look, QWidget *parent = nullptr);

    // Small text and a small icon, the label cut with an ellipsis when it does not fit.
    void setCompact(bool compact);

    QString label() const { return m_label; }
    Look look() const { return m_look; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    void fitLabel();

    QString m_label;
    QString m_iconName;
    Look m_look;
    bool m_compact = false;
};

// The Apple mark of the "Apple" buttons (the icon font has none), in `color`.
QIcon appleIcon(const QColor &color);

} // namespace kelvo
