#pragma once

#include "core/models/patient.h"
#include "desktop/binding/widget_ref.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;
class QStackedLayout;

namespace kelvo {

class MiniPatientList;
class RoundedClip;
class RoundedWindowShape;
class ProgressSpinner;
class TapGestures;

// The compact panel: a small floating control strip over the record system. The recent AI
// tasks on top, then one 50-pixel row: the recording avatar (four gestures), the label with
// the route's patient (pressing it opens the patient list) and a drag handle. The whole strip
// moves the window, and a double click on it restores the full window.
//
// The patient list shows after the label was pressed (until a pick, or until the window is
// made low again), so the strip with its avatar, tasks and restore is never out of reach. The
// strip grows by 35 per recent task, its bottom edge fixed; while the route shows a placeholder
// patient and no AI session runs on it, the panel goes to "/0".
class MiniApp : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kListHeight = 300;
    static constexpr int kListFromHeight = 290;
    static constexpr int kRadius = 12;
    static inline const QString kNoPatientLabel = QStringLiteral("Start / Select Patient");
    static inline const QString kUnidentifiedLabel = QStringLiteral("Unidentified Patient");
    static inline const QString kAvatarToolTip =
        QStringLiteral("click to start new, right click to start this patient, middle click to record without a patient");

    explicit MiniApp(QWidget *parent = nullptr);
    ~MiniApp() override;

    // What the strip shows for the route's patient id and that patient's record (none for "0").
    struct StripPatient
    {
        QString label;
        bool loading = false;             // the spinner in place of the label
        std::optional<Patient> patient{}; // the patient a right click starts on
    };
    static StripPatient stripPatient(const QString &routeId, const AsyncValue<Patient> *record);

    bool showsList() const { return m_showList; }
    MiniPatientList *patientList() const;
    QWidget *strip() const { return m_strip; }
    QWidget *avatar() const;
    QPushButton *label() const { return m_label; }
    // The label's whole text (the button shows it cut to its width).
    QString labelText() const;
    // The label's spinner while the route's patient loads.
    bool labelLoading() const;
    // What the avatar shows: "spinner", "star" or "recording".
    QString avatarForm() const;
    // The recent-task rows above the control row, or null while there are none.
    QWidget *taskRows() const { return m_taskRows; }
    TapGestures *avatarGestures() const { return m_avatarGestures; }
    TapGestures *stripGestures() const { return m_stripGestures; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Avatar;
    void build();
    void buildStrip();
    void pressLabel();
    void tap();
    void secondaryTap();
    void tertiaryTap();
    void secondaryLongPress();

    QStackedLayout *m_forms;
    RoundedClip *m_clip = nullptr;
    // The window's rounded shape while the panel shows, where no compositor draws its corners.
    std::unique_ptr<RoundedWindowShape> m_windowShape;
    QWidget *m_strip = nullptr;
    QWidget *m_stripContent = nullptr;
    QWidget *m_taskRows = nullptr;
    Avatar *m_avatar = nullptr;
    QPushButton *m_label = nullptr;
    ProgressSpinner *m_labelSpinner = nullptr;
    TapGestures *m_avatarGestures = nullptr;
    TapGestures *m_stripGestures = nullptr;
    QPointer<MiniPatientList> m_patientList;
    bool m_firstRun = true;
    bool m_showList = false;
    // The strip's patient, when it is for a loaded patient.
    std::optional<Patient> m_patient;
    bool m_aiPatientSet = false;
    WidgetRef m_ref;
};

} // namespace kelvo
