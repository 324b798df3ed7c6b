#pragma once

#include "desktop/features/settings/hot_keys/hot_key_action_info.h"

#include <QWidget>

class QHBoxLayout;

namespace kelvo {

class HotKeyComboView;
class PlainLabel;

// One action of the hot-key view: its icon on a small square tinted with its colour, the title
// over the description, and the key combination at the right end. Display only.
class HotKeyCard : public QWidget
{
    Q_OBJECT

public:
    explicit HotKeyCard(const HotKeyActionInfo &info, QWidget *parent = nullptr);

    void setInfo(const HotKeyActionInfo &info);
    const HotKeyActionInfo &info() const { return m_info; }

    PlainLabel *titleLabel() const { return m_title; }
    PlainLabel *descriptionLabel() const { return m_description; }
    HotKeyComboView *combo() const { return m_combo; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class IconSquare;

    HotKeyActionInfo m_info;
    IconSquare *m_icon;
    PlainLabel *m_title;
    PlainLabel *m_description;
    HotKeyComboView *m_combo = nullptr;
    QHBoxLayout *m_row;
};

} // namespace kelvo
