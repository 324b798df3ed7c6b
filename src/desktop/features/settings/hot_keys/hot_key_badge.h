#pragma once

#include "desktop/features/settings/hot_keys/hot_key_action_info.h"

#include <QWidget>

namespace kelvo {

// One key of a combination ("Ctrl", "F12") as a small key cap: monospace, bold, in the
// action's colour on a translucent fill of it with a thin border. Display only.
class HotKeyBadge : public QWidget
{
    Q_OBJECT

public:
    HotKeyBadge(const QString &label, const HotKeySwatch &color, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;

    QString m_label;
    HotKeySwatch m_color;
};

} // namespace kelvo
