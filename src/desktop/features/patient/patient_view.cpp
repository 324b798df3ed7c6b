/*
 * The patient page: a stacked layout with four pages (spinner, message, unidentified-recording
 * view and the note). build() watches the AI session's patient, the routed id and that patient's
 * record. From them it chooses a page and registers a redirect effect that sends placeholder or
 * missing records back to "/0". showNote() keeps the record, the storage repository and the
 * snackbar, then feeds each NoteSectionEditor its stored text. A section's save runs as a detached
 * coroutine (saveReported) that reports back through a QPointer. Switching patients, or destroying
 * the view, first saves what the physician typed.
 */
#include "desktop/features/patient/patient_view.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/ai_session_state.h"
#include "core/providers/screenshot_controller.h"
#include "core/providers/selected_patient_providers.h"
#include "core/providers/snackbar_provider.h"
#include "core/providers/storage_repository_provider.h"
#include "core/theme/theme_kind.h"
#include "desktop/features/patient/edit_demographics_dialog.h"
#include "desktop/features/patient/note_section_editor.h"
#include "desktop/features/patient/patient_header.h"
#include "desktop/features/patient/patient_tasks_dialog.h"
#include "desktop/features/patient/unidentified_recording_view.h"
#include "desktop/features/reported_action.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/hot_keys/hot_key_ports.h"
#include "desktop/hot_keys/note_text.h"
#include "desktop/router/go_router.h"
#include "desktop/router/overlay_nav_scaffold.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/loading_overlay.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// Awaits the update and drops the returned document reference.
QCoro::Task<> writeSection(std::shared_ptr<FirebaseStorageRepository> repository, QString patientId, firestore::Map fields)
{
    QCoro::Task<firestore::DocumentReference> write = repository->updatePatient(patientId, fields);
    co_await std::move(write);
}

// Writes one section, tells the section how it went and then the AI pipeline. Holds nothing of
// the view, which may be gone by the time the write ends.
QCoro::Task<> saveReported(QPointer<NoteSectionEditor> section, QString text, QString title,
                           std::shared_ptr<FirebaseStorageRepository> repository, std::shared_ptr<AIRepository> pipeline,
                           std::shared_ptr<SnackbarMessenger> snackbar, QString patientId, firestore::Map fields)
{
    // awaitReportingFailure turns the write into a success flag, and the snackbar shows the
    // failure report.
    QCoro::Task<> write = writeSection(repository, patientId, fields);
    const FailureReport report{QStringLiteral("Error saving section: "), QStringLiteral("Could not save ") + title};
    QCoro::Task<bool> reported = awaitReportingFailure(std::move(write), snackbar, report);
    const bool saved = co_await std::move(reported);
    // The QPointer is null if the section was deleted during the write, and the result is then
    // dropped.
    if (section)
        section->saveFinished(text, saved);
    // The pipeline hears only of successful saves, and only if it was read before this save
    // started.
    if (saved && pipeline)
        runReportingFailure(pipeline->onSectionSaved(), snackbar, {QStringLiteral("Error after saving section: "), QString()});
}

// The redirect effect's key: the routed id, the record's placeholder flag and id, the AI
// session's patient (absent ones as none).
struct RedirectKey
{
    QString routedId;
    std::optional<bool> isUnidentified;
    std::optional<QString> recordId;
    std::optional<QString> aiPatientId;
    // Defaulted equality lets the effect compare keys member by member.
    friend bool operator==(const RedirectKey &, const RedirectKey &) = default;
};

} // namespace

PatientView::PatientView(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout)
    , m_spinner(new ProgressSpinner)
    , m_message(new PlainLabel)
    , m_recording(new UnidentifiedRecordingView)
    , m_note(new QWidget)
    , m_header(new PatientHeader(m_note))
    , m_sectionColumn(new QWidget)
    , m_viewTasks(new QPushButton(QStringLiteral("View Tasks"), m_note))
    , m_copyNote(new QPushButton(QStringLiteral("Copy Full Note"), m_note))
    , m_ref(this)
{
    setObjectName(QStringLiteral("PatientView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_stack);

    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The order of addWidget calls fixes the indexes show() uses: 0 spinner, 1 message, 2
    // recording, 3 note.
    m_stack->addWidget(spinnerPage);

    m_message->setObjectName(QStringLiteral("patientViewMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setTextStyle(14);
    m_stack->addWidget(m_message);

    // Both handlers read their providers at the moment they run; the header's avatar reuses them
    // below.
    m_recording->onStop = [this] {
        runReportingFailure(m_ref.read(aiRepositoryProvider)->handleNegativeButtonPress(), m_ref.read(snackbarMessageProvider),
                            {QStringLiteral("Error stopping the recording: "), QStringLiteral("Could not stop the recording.")});
    };
    m_recording->onStopProcessing = [this] {
        runReportingFailure(m_ref.read(aiRepositoryProvider)->stopProcessing(), m_ref.read(snackbarMessageProvider),
                            {QStringLiteral("Error stopping the recording: "), QStringLiteral("Could not stop the recording.")});
    };
    m_stack->addWidget(m_recording);

    // The note: header, the sections in a scrolling column, the two actions at the bottom right.
    auto *noteLayout = new QVBoxLayout(m_note);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    noteLayout->setSpacing(0);
    noteLayout->addWidget(m_header);
    auto *rule = new QWidget(m_note);
    rule->setProperty(themekind::property, themekind::divider);
    rule->setAttribute(Qt::WA_StyledBackground);
    rule->setFixedHeight(1);
    noteLayout->addWidget(rule);
    auto *scroll = new QScrollArea(m_note);
    scroll->setObjectName(QStringLiteral("patientNoteScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sectionColumn->setObjectName(QStringLiteral("patientNoteSections"));
    auto *sectionLayout = new QVBoxLayout(m_sectionColumn);
    sectionLayout->setContentsMargins(16, 12, 16, 12);
    sectionLayout->setSpacing(16);
    // Sections are inserted before this stretch, which keeps them at the top.
    sectionLayout->addStretch(1);
    scroll->setWidget(m_sectionColumn);
    noteLayout->addWidget(scroll, 1);
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(16, 8, 16, 12);
    actions->setSpacing(8);
    actions->addStretch(1);
    m_viewTasks->setObjectName(QStringLiteral("viewTasksButton"));
    m_viewTasks->setProperty(themekind::property, themekind::outlinedButton);
    m_copyNote->setObjectName(QStringLiteral("copyFullNoteButton"));
    m_copyNote->setProperty(themekind::property, themekind::filledButton);
    for (QPushButton *button : {m_viewTasks, m_copyNote}) {
        button->setCursor(Qt::PointingHandCursor);
        actions->addWidget(button);
    }
    noteLayout->addLayout(actions);
    m_stack->addWidget(m_note);
    // Must come after the section column's layout exists, because makeSections() casts and fills
    // it.
    makeSections();

    m_header->onEdit = [this] { openDemographics(); };
    m_header->onStartPatient = [this] { startPatient(); };
    // Tapping the avatar stops the recording, and a secondary long press stops processing.
    m_header->onAvatarTap = m_recording->onStop;
    m_header->onAvatarSecondaryLongPress = m_recording->onStopProcessing;
    connect(m_viewTasks, &QPushButton::clicked, this, [this] { openTasks(); });
    connect(m_copyNote, &QPushButton::clicked, this, [this] { copyFullNote(); });

    ThemeFollower::attach(this, [this] {
        const ColorScheme &c = activeTheme().colors;
        setTextColor(m_message, c.onSurface);
        m_sectionColumn->setStyleSheet(QStringLiteral("#patientNoteSections { background: %1; }").arg(c.surface.name()));
    });

    // Shows or hides the overlay as the screenshot state changes.
    m_ref.listen(screenshotControllerProvider, [this](const bool &taking) { screenshotChanged(taking); });
    m_ref.setBuild([this] { build(); });
}

// The sections are children and still exist in this body, so their typed text can be sent.
PatientView::~PatientView()
{
    // The page's scope may be gone already: the saves use what the builds kept.
    saveTypedSections();
}

bool PatientView::isNoPatient(const Patient &patient)
{
    // An empty id, or the id of either placeholder patient, counts as no patient.
    return patient.id().isEmpty() || patient.id() == Patient::empty().id() || patient.id() == Patient::notFound().id();
}

NoteSectionEditor *PatientView::section(const QString &field) const
{
    // Linear search by stored key; returns null for an unknown key.
    for (NoteSectionEditor *section : m_sections) {
        if (section->field().field == field)
            return section;
    }
    return nullptr;
}

QLabel *PatientView::messageLabel() const
{
    return m_message;
}

void PatientView::makeSections()
{
    // The constructor gave the section column a QVBoxLayout, so the cast holds.
    auto *layout = static_cast<QVBoxLayout *>(m_sectionColumn->layout());
    // Old sections are deleted outright; build() detaches them before calling this.
    for (NoteSectionEditor *old : std::as_const(m_sections))
        delete old;
    m_sections.clear();
    int at = 0;
    for (const NoteSectionField &field : NoteSectionField::all()) {
        // Each section saves through saveSection(), passing itself so the result can find it.
        auto *section = new NoteSectionEditor(
            field, [this](NoteSectionEditor *editor, const QString &text) { saveSection(editor, text); }, m_sectionColumn);
        // Positions 0 to 5, ahead of the stretch, keep the display order of
        // NoteSectionField::all().
        layout->insertWidget(at++, section);
        m_sections.append(section);
    }
}

void PatientView::saveTypedSections()
{
    // Each section saves any unsaved typing and then stops saving.
    for (NoteSectionEditor *section : std::as_const(m_sections))
        section->saveTypedAndDetach();
}

void PatientView::build()
{
    const std::optional<QString> ai = m_ref.watch(aISelectedPatientIdProvider);
    const QString id = m_ref.watch(selectedPatientIdProvider);
    // m_routedId is null only before the first build, so the first id never counts as a switch.
    if (!m_routedId.isNull() && id != m_routedId) {
        // Another patient on this page: what was typed for the last one goes to it, and the
        // sections start afresh for the new one.
        saveTypedSections();
        makeSections();
        // Without a record, saves and the header actions do nothing until the new patient's note
        // is shown.
        m_record.reset();
    }
    m_routedId = id;
    const AsyncValue<Patient> record = m_ref.watch(patientProvider(id));
    consoleLog(QStringLiteral("building patient view 2 with id: ") + id);

    const Patient *atHand = record.valueOrNull();
    // The redirect is registered on every build, whichever page ends up shown.
    redirect(id, atHand ? std::optional<Patient>(*atHand) : std::nullopt, ai);

    // Checked in order: error, loading, unidentified placeholder, no patient, and only then the
    // note.
    if (record.hasError()) {
        m_message->setText(QStringLiteral("Error: ") + record.error().message);
        show(Shown::Error);
    } else if (!atHand) {
        show(Shown::Loading);
    } else if (atHand->isUnidentified()) {
        show(Shown::Recording);
    } else if (isNoPatient(*atHand)) {
        m_message->setText(QStringLiteral("Patient not found."));
        show(Shown::NotFound);
    } else {
        showNote(*atHand, ai.has_value());
    }
}

void PatientView::redirect(const QString &routedId, const std::optional<Patient> &record, const std::optional<QString> &ai)
{
    const bool aiSessionSet = ai.has_value();
    // The key holds everything the redirect decision reads, so the effect can tell when its inputs
    // changed.
    RedirectKey key{routedId, std::nullopt, std::nullopt, ai};
    if (record) {
        key.isUnidentified = record->isUnidentified();
        key.recordId = record->id();
    }
    m_ref.effect(QStringLiteral("redirect"), key, [this, routedId, record, aiSessionSet] {
        // Route "0" is never redirected, and no record yet means no decision.
        if (routedId == QLatin1String("0") || !record)
            return;
        // Only an unidentified placeholder or a missing patient leads away from the page.
        if (!record->isUnidentified() && !isNoPatient(*record))
            return;
        // A running AI session keeps the page, even for a placeholder record.
        if (aiSessionSet)
            return;
        // Navigation waits until after the frame, then goes to "/0".
        m_ref.afterFrame([this] { m_ref.read(goRouterProvider)->go(QStringLiteral("/0")); });
    });
}

void PatientView::showNote(const Patient &record, bool aiSessionSet)
{
    // The line names the patient by id: names stay off the console.
    consoleLog(QStringLiteral("patient data loaded for patient view: ") + record.id() + QStringLiteral(" (ID: ") + record.id()
               + QStringLiteral(")"));
    // Kept so that later saves, including the destructor's, don't need the ref's scope.
    m_record = record;
    m_repository = m_ref.read(storageRepositoryProvider);
    m_snackbar = m_ref.read(snackbarMessageProvider);
    m_header->setPatient(record, aiSessionSet);
    // Every build hands each section its stored text; the section decides whether its box takes
    // it.
    for (NoteSectionEditor *section : std::as_const(m_sections))
        section->setStored(section->field().storedText(record));
    show(Shown::Note);
}

void PatientView::show(Shown shown)
{
    m_shown = shown;
    switch (shown) {
    case Shown::Loading:
        // Page indexes follow the constructor's addWidget order.
        m_stack->setCurrentIndex(0);
        break;
    case Shown::Error:
    case Shown::NotFound:
        m_stack->setCurrentIndex(1);
        break;
    case Shown::Recording:
        m_stack->setCurrentIndex(2);
        break;
    case Shown::Note:
        m_stack->setCurrentIndex(3);
        break;
    }
}

void PatientView::saveSection(NoteSectionEditor *section, const QString &text)
{
    // A save before any note was shown, or after a patient switch, is dropped.
    if (!m_record || !m_repository)
        return;
    // Read at the first save, not when the note is shown: the pipeline's first read starts the
    // task queue, which only a physician's action may do.
    if (!m_pipeline && m_ref.hasScope())
        m_pipeline = m_ref.read(aiRepositoryProvider);
    // Fire and forget: the coroutine gets its own copies of the id, text and write map, and the
    // section only as a QPointer.
    runDetached(saveReported(QPointer<NoteSectionEditor>(section), text, section->field().name(), m_repository, m_pipeline,
                             m_snackbar, m_record->id(), section->field().writeOf(text)));
}

void PatientView::screenshotChanged(bool taking)
{
    // Without an overlay, only the log line is written.
    LoadingOverlay *overlay = OverlayNavScaffold::overlayOf(this);
    if (taking) {
        consoleLog(QStringLiteral("taking picture, overlaying screen"));
        // The overlay is shown or hidden only when its visibility actually changes.
        if (overlay && !overlay->isOverlayVisible())
            overlay->showOverlay();
    } else {
        consoleLog(QStringLiteral("picture taken, hiding overlay"));
        if (overlay && overlay->isOverlayVisible())
            overlay->hideOverlay();
    }
}

void PatientView::startPatient()
{
    if (!m_record)
        return;
    // Starts recording for the shown patient; a failure appears on the snackbar.
    runReportingFailure(m_ref.read(aiRepositoryProvider)->startSelectedPatient(m_record->id()), m_ref.read(snackbarMessageProvider),
                        {QStringLiteral("Error starting the patient: "), QStringLiteral("Could not start the recording.")});
}

void PatientView::openDemographics()
{
    if (!m_record)
        return;
    // The dialog deletes itself when closed.
    auto *dialog = new EditDemographicsDialog(*m_record, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void PatientView::openTasks()
{
    if (m_record)
        showTasksDialog(this, *m_record);
}

void PatientView::copyFullNote()
{
    if (!m_record)
        return;
    // Copies the kept record's note through the hot-key clipboard port; a failure appears on the
    // snackbar.
    runReportingFailure(copyNote(m_ref.read(hotKeyPortsProvider).clipboard, *m_record), m_ref.read(snackbarMessageProvider),
                        {QStringLiteral("Error copying the note: "), QStringLiteral("Could not copy the note.")});
}

} // namespace kelvo
