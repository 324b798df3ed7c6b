#pragma once

#include "desktop/binding/widget_ref.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace kelvo {

class BeginActionButton;
class PatientListView;
class UserTile;

// The left column of the wide layout, from top to bottom: the physician (UserTile) on the
// header bar, the button that starts an AI session, the patient search, the Active / Completed
// switch, the patients by day (PatientListView), and the AI task list.
//
// In a window lower than 550 the header is compact: the avatar and "Start" side by side.
class NavRail : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCompactBelowHeight = 550;

    explicit NavRail(QWidget *parent = nullptr);

    bool isCompact() const { return m_compact; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *activeButton() const { return m_active; }
    QPushButton *completedButton() const { return m_completed; }
    PatientListView *patientList() const { return m_list; }
    // The header's user tile and start button of the form shown now.
    UserTile *userTile() const;
    BeginActionButton *beginButton() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void chooseForm();
    void restyle();

    bool m_compact = false;
    bool m_searchShown = false;
    QWidget *m_header;
    QWidget *m_compactHeader;
    QWidget *m_fullHeader;
    QWidget *m_fullButtonRow;
    UserTile *m_compactTile;
    UserTile *m_fullTile;
    BeginActionButton *m_compactButton;
    BeginActionButton *m_fullButton;
    QLineEdit *m_search;
    QPushButton *m_active;
    QPushButton *m_completed;
    PatientListView *m_list;
    QPointer<QWidget> m_watchedWindow;
    WidgetRef m_ref;
};

} // namespace kelvo
