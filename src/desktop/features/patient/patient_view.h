#pragma once

#include "core/models/patient.h"
#include "desktop/binding/widget_ref.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace kelvo {

class AIRepository;
class FirebaseStorageRepository;
class NoteSectionEditor;
class PatientHeader;
class PlainLabel;
class ProgressSpinner;
class SnackbarMessenger;
class UnidentifiedRecordingView;

// The main pane of the wide window for the routed patient (selectedPatientIdProvider of the
// page's scope): the header with the name, MRN and session controls, the six note sections,
// "View Tasks" and "Copy Full Note". A placeholder patient shows the recording view while its
// AI session runs; a patient that does not exist shows "Patient not found."; and a page that
// has no patient to show (a missing one, an empty id, a placeholder without a session) leaves
// for "/0" after the frame.
//
// Each section is written back when it loses the focus (NoteSectionEditor). Text still typed
// when the view goes away, or when the page's patient changes, is saved to the patient it was
// typed for. A failed save says "Could not save " and the section, and keeps the text.
class PatientView : public QWidget
{
    Q_OBJECT

public:
    explicit PatientView(QWidget *parent = nullptr);
    ~PatientView() override;

    // What the pane shows now.
    enum class Shown { Loading, Error, NotFound, Recording, Note };
    Shown shown() const { return m_shown; }

    PatientHeader *header() const { return m_header; }
    const QList<NoteSectionEditor *> &sections() const { return m_sections; }
    NoteSectionEditor *section(const QString &field) const;
    QLabel *messageLabel() const;
    UnidentifiedRecordingView *recordingView() const { return m_recording; }
    QPushButton *viewTasksButton() const { return m_viewTasks; }
    QPushButton *copyNoteButton() const { return m_copyNote; }

    // A record that names no patient: the placeholder of a missing document ("empty") and
    // that of an empty id.
    static bool isNoPatient(const Patient &patient);

private:
    void build();
    void redirect(const QString &routedId, const std::optional<Patient> &record, const std::optional<QString> &ai);
    void showNote(const Patient &record, bool aiSessionSet);
    void show(Shown shown);
    void makeSections();
    void saveTypedSections();
    void saveSection(NoteSectionEditor *section, const QString &text);
    void screenshotChanged(bool taking);
    void startPatient();
    void openDemographics();
    void openTasks();
    void copyFullNote();

    QStackedLayout *m_stack;
    ProgressSpinner *m_spinner;
    PlainLabel *m_message;
    UnidentifiedRecordingView *m_recording;
    QWidget *m_note;
    PatientHeader *m_header;
    QWidget *m_sectionColumn;
    QList<NoteSectionEditor *> m_sections;
    QPushButton *m_viewTasks;
    QPushButton *m_copyNote;
    Shown m_shown = Shown::Loading;

    QString m_routedId;              // the page's patient the sections edit
    std::optional<Patient> m_record; // the record the note shows
    // Kept from the builds (the pipeline from the first save), so that the view's last saves need
    // no scope.
    std::shared_ptr<FirebaseStorageRepository> m_repository;
    std::shared_ptr<AIRepository> m_pipeline;
    std::shared_ptr<SnackbarMessenger> m_snackbar;
    WidgetRef m_ref;
};

} // namespace kelvo
