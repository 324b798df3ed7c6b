#pragma once

#include <QAbstractButton>

namespace kelvo {

// A preset layout of the three keys ("Default Small Layout (F12, F11, F10)"). Selected, it
// shows a check mark and a primary-coloured border on a faint primary fill; otherwise its own
// icon and a thin faint outline. Always enabled.
class HotKeyPresetButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kHeight = 40;

    HotKeyPresetButton(const QString &label, const QString &iconName, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The icon it shows now.
    QString shownIconName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_iconName;
    bool m_selected = false;
};

} // namespace kelvo
