#pragma once

#include "desktop/binding/widget_ref.h"

#include <QList>
#include <QWidget>

class QBoxLayout;

namespace kelvo {

class HotKeyCard;
class HotKeyDropdown;
class HotKeyPresetButton;
class PlainLabel;

// The three core keys (Start, End / Stop, Insert Note): two preset layouts, a field for each
// key, and a card for each of the eight key combinations. It keeps no state of its own: it
// watches `startKeyProvider`, `endKeyProvider` and `insertKeyProvider` and writes through their
// setters, so presets, disabled options and cards follow every change at once.
//
// The settings dialog shows it with its header, the onboarding screen without. The three
// fields share one row when the view is 500 or more wide, and are stacked below that.
class HotKeyConfigWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kOneRowWidth = 500;

    explicit HotKeyConfigWidget(bool showHeader, QWidget *parent = nullptr);

    bool showHeader() const { return m_showHeader; }
    bool fieldsInOneRow() const { return m_oneRow; }

    HotKeyPresetButton *smallLayoutPreset() const { return m_smallPreset; }
    HotKeyPresetButton *numpadLayoutPreset() const { return m_numpadPreset; }
    HotKeyDropdown *startField() const { return m_startField; }
    HotKeyDropdown *endField() const { return m_endField; }
    HotKeyDropdown *insertField() const { return m_insertField; }
    QList<HotKeyCard *> cards() const { return m_cards; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Key { Start, End, Insert };

    void build();
    void choose(Key key, const QString &value);
    void applyPreset(const QString &start, const QString &end, const QString &insert);
    void setKey(Key key, const QString &value);
    void layOutFields(bool oneRow);

    bool m_showHeader;
    bool m_oneRow = true;
    PlainLabel *m_title = nullptr;
    PlainLabel *m_subtitle = nullptr;
    HotKeyPresetButton *m_smallPreset;
    HotKeyPresetButton *m_numpadPreset;
    HotKeyDropdown *m_startField;
    HotKeyDropdown *m_endField;
    HotKeyDropdown *m_insertField;
    QBoxLayout *m_fields;
    QList<HotKeyCard *> m_cards;
    WidgetRef m_ref;
};

} // namespace kelvo
