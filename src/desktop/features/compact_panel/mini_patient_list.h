#pragma once

#include "core/models/patient.h"
#include "desktop/binding/widget_ref.h"

#include <QWidget>

class QCheckBox;
class QListWidget;
class QStackedLayout;

namespace kelvo {

class ClockAnimation;
class PlainLabel;

// The compact panel's patient list: one row per patient (the open ones, or all with "Show
// Completed"). Picking a row opens the patient and hands the window back to the control strip
// (260 × 50, then the compact panel's place). In the top right corner a small chip holds the
// check box; its label "Show Completed" slides out while the pointer is over the chip.
class MiniPatientList : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kChipMargin = 8;
    static constexpr int kCheckBoxSize = 12;
    static constexpr std::chrono::milliseconds kChipAnimation{200};

    explicit MiniPatientList(QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    QCheckBox *showCompleted() const { return m_checkBox; }
    QWidget *chip() const { return m_chip; }
    // The label's share of its full width now (0 hidden, 1 shown).
    double labelShown() const;
    // "All clear!", "Error: ..." in place of the list; empty while the list or spinner shows.
    QString message() const;
    bool isLoading() const;
    // Picks the patient of row `row`, as a click on it does.
    void pick(int row);

signals:
    void picked(const QString &patientId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void placeChip();
    void restyle();

    QStackedLayout *m_stack;
    QListWidget *m_list;
    PlainLabel *m_message;
    QWidget *m_chip;
    PlainLabel *m_chipLabel;
    QCheckBox *m_checkBox;
    ClockAnimation *m_hover;
    QList<Patient> m_patients;
    WidgetRef m_ref;
};

} // namespace kelvo
