#pragma once

#include "core/models/ai_task.h"
#include "core/models/patient.h"
#include "desktop/binding/widget_ref.h"
#include "platform/state/state.h"

#include <QAbstractButton>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace kelvo {

class LinearProgressBar;
class PlainLabel;

// One patient the waiting recording can be added to: the name, and the record number below it.
class PatientChoice : public QAbstractButton
{
    Q_OBJECT

public:
    PatientChoice(const Patient &patient, QWidget *parent = nullptr);
    const Patient &patient() const { return m_patient; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Patient m_patient;
    PlainLabel *m_title;
    PlainLabel *m_subtitle = nullptr;
};

// Where the physician gives a recording that waits for its patient (a task `awaitingPatient`
// under a placeholder patient) its patient: typed demographics name the placeholder, or an
// existing patient takes the recording; or the recording is discarded. Shown on
// /resolveTask/:taskId. When the task no longer waits (resolved here or anywhere else), a page
// says so. Leaving goes back to the compact panel when the physician came from there
// (`fromMini`), else to the resulting patient or to /0.
class UnassignedTaskScreen : public QWidget
{
    Q_OBJECT

public:
    UnassignedTaskScreen(const QString &taskId, bool fromMini, QWidget *parent = nullptr);

    QString taskId() const { return m_taskId; }
    bool fromMini() const { return m_fromMini; }
    bool isBusy() const { return m_busy; }
    // Whether the "no longer awaiting" page is shown.
    bool showsNoLongerAwaiting() const;

    // The parts (tests and pictures).
    QTabBar *tabs() const { return m_tabs; }
    QLineEdit *lastNameField() const { return m_lastName; }
    QLineEdit *firstNameField() const { return m_firstName; }
    QLineEdit *mrnField() const { return m_mrn; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *createButton() const { return m_create; }
    QToolButton *backButton() const { return m_back; }
    QPushButton *cancelTaskButton() const { return m_cancelTask; }
    QPushButton *goneBackButton() const { return m_goneBack; }
    PlainLabel *recordedLabel() const { return m_recorded; }
    LinearProgressBar *progressBar() const { return m_progress; }
    // The patients offered on the "Existing patient" tab, in order, and the text shown in their
    // place (loading: empty, "No matching patients.", "Error loading patients: ...").
    QList<PatientChoice *> patientChoices() const { return m_choices; }
    QString patientListText() const;

    // "Recorded " and the time, e.g. "Recorded Dec 15, 1:05 PM".
    static QString recordedText(const LocalDateTime &createdAt);

private:
    void build();
    void buildPatientList(const AITask &task);
    void setBusy(bool busy);
    std::optional<AITask> findTask(const QList<AITask> &tasks) const;

    // Runs one changing action at a time; a failure is printed and shown, and the screen stays.
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);
    void saveManual(const AITask &task);
    void assignExisting(const AITask &task, const Patient &patient);
    void cancelTask(const AITask &task);
    QCoro::Task<> leave(std::optional<QString> patientId = std::nullopt);

    const QString m_taskId;
    const bool m_fromMini;
    bool m_busy = false;
    std::optional<AITask> m_task;

    QStackedWidget *m_pages;
    QWidget *m_gonePage;
    QPushButton *m_goneBack;
    QWidget *m_mainPage;
    QToolButton *m_back;
    QPushButton *m_cancelTask;
    QTabBar *m_tabs;
    LinearProgressBar *m_progress;
    PlainLabel *m_recorded;
    QStackedWidget *m_tabPages;
    QLineEdit *m_lastName;
    QLineEdit *m_firstName;
    QLineEdit *m_mrn;
    QPushButton *m_create;
    QLineEdit *m_search;
    QWidget *m_choiceArea;
    QVBoxLayout *m_choiceLayout;
    PlainLabel *m_listText;
    QWidget *m_listSpinner;
    QList<PatientChoice *> m_choices;
    WidgetRef m_ref;
};

// Opens the resolver for a task from a task row: in the full window at once; from the compact
// panel (a window under 600 wide) the window first becomes the large window again, where it last
// stood or centred, and the resolver shows once it has grown. A failed window step is printed.
QCoro::Task<> openUnassignedTaskResolver(Scope &scope, QString taskId);

} // namespace kelvo
