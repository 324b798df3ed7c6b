#pragma once

#include "core/models/patient.h"
#include "desktop/binding/widget_ref.h"
#include "desktop/widgets/context_menu.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace kelvo {

class PatientTileDelegate;
class PlainLabel;
class ProgressSpinner;
class SectionedListModel;
class SectionedListView;

// The navigation column's patients, grouped by day under sticky day headers (MyDateHeader),
// newest day first; one PatientTile row per patient. A spinner while the list loads, "Error: "
// and the error when it failed, "All clear!" when nothing matches. Model / view: a thousand
// patients are one list, not a thousand widgets.
//
// A click on a row opens the patient. A right click offers to mark the patient complete or
// incomplete (a click) and to delete it (a double click); each goes to "/0" first, and a
// failure is shown as a short message.
class PatientListView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMenuWidth = 320;

    explicit PatientListView(QWidget *parent = nullptr);

    SectionedListView *list() const { return m_list; }
    SectionedListModel *model() const { return m_model; }
    // The text shown in place of the list ("All clear!", "Error: ..."), empty while the list
    // or the spinner shows.
    QString message() const;
    bool isLoading() const;
    // The menu of a patient's row, as a right click opens it.
    QList<ContextMenuEntry> menuEntries(const Patient &patient);
    // Opens the menu of the row at `row` (a model row) at a point of the screen.
    ContextMenu *openMenu(int row, const QPoint &globalPos);
    ContextMenu *openMenu() const { return m_menu; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void openPatient(const QModelIndex &index);

    QStackedLayout *m_stack;
    ProgressSpinner *m_spinner;
    PlainLabel *m_message;
    SectionedListView *m_list;
    SectionedListModel *m_model;
    PatientTileDelegate *m_delegate;
    QHash<QString, Patient> m_patients;
    QPointer<ContextMenu> m_menu;
    WidgetRef m_ref;
};

} // namespace kelvo
