#pragma once

#include "desktop/features/settings/dialog/settings_tab.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace kelvo {

// The settings dialog's navigation rail: one entry per tab, its icon over its label, every
// label shown. The selected entry's icon (filled) and bold label are in the primary colour,
// on a pill of the secondary container colour. Choosing an entry emits `chosen` with its
// position; setTabs() (the dialog's build) emits nothing.
class SettingsRail : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 96;

    explicit SettingsRail(QWidget *parent = nullptr);

    void setTabs(const QList<SettingsTab> &tabs, int selected);

    int count() const { return int(m_entries.size()); }
    QAbstractButton *entry(int index) const { return m_entries.value(index); }
    int selectedIndex() const { return m_selected; }

signals:
    void chosen(int index);

private:
    class Entry;

    QVBoxLayout *m_column;
    QList<QAbstractButton *> m_entries;
    QList<SettingsTab> m_tabs;
    int m_selected = -1;
};

} // namespace kelvo
