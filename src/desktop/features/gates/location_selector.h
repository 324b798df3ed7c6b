#pragma once

#include "core/models/locations.h"
#include "desktop/binding/widget_ref.h"

#include <QWidget>

#include <optional>

class QBoxLayout;
class QComboBox;

namespace kelvo {

class OutlinedComboBox;
class PlainLabel;

// The practice-location chooser of the onboarding screen and the settings: the title
// "Practice Location" over its hint (one block at most 500 wide) and, beside the block or below
// it where the width runs out, a dense outlined drop-down of the four locations by label.
// It shows `locationProvider` and writes a choice through `Location::setLocation` without
// waiting; a failed write is printed and told in a snack bar, and the drop-down shows the
// stored location again.
class LocationSelector : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTextBlockMaxWidth = 500;

    explicit LocationSelector(QWidget *parent = nullptr);

    QComboBox *dropdown() const;
    // The location the drop-down shows, none when no item is marked.
    std::optional<Locations> shownLocation() const;
    // Whether the drop-down stands beside the title block (else below it).
    bool dropdownBeside() const { return m_beside; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void choose(int index);
    void arrange();

    PlainLabel *m_title;
    PlainLabel *m_hint;
    QWidget *m_textBlock;
    OutlinedComboBox *m_dropdown;
    QBoxLayout *m_row;
    bool m_beside = true;
    WidgetRef m_ref;
};

// Builds the drop-down of the practice locations, in menu order, each item's data its
// Locations value.
OutlinedComboBox *buildPracticeLocationDropdown(QWidget *parent);

} // namespace kelvo
