/*
 * Builds and opens the screen where a recording that waits for its patient gets one.
 * UnassignedTaskScreen keeps two pages in a stack: build() looks the task up by id among the
 * watched AI tasks and shows the main page only while it is awaitingPatient, else the "no longer
 * awaiting" page. On the main page, typed demographics (saveManual), a clicked PatientChoice
 * (assignExisting) or the cancel button (cancelTask) each start an action through run(), which
 * lets one action go at a time and disables the controls meanwhile. Each successful action, and
 * each Back button, ends in leaveTo(), which routes away and, for the compact panel, blurs the
 * window.
 */
#include "desktop/features/tasks/unassigned_task_screen.h"

#include "core/models/locations.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/note_preferences.h"
#include "core/providers/patient_list_providers.h"
#include "core/providers/snackbar_provider.h"
#include "core/providers/storage_repository_provider.h"
#include "core/theme/theme_color.h"
#include "core/theme/theme_kind.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/features/tasks/confirm_dialog.h"
#include "desktop/router/go_router.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"
#include "desktop/window/compact_panel_geometry.h"
#include "desktop/window/large_window_bounds.h"
#include "desktop/window/window_positions.h"
#include "desktop/window/window_request.h"
#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvo {

namespace {

// Used twice: as the text of the page shown once the task stops waiting, and as the snackbar
// message when naming the placeholder reports that the task no longer waits.
const QString kNoLongerAwaiting = QStringLiteral("This task is no longer awaiting a patient.");
// Shown by run() for any exception an action throws; the exception text itself goes only to the
// console log.
const QString kSomethingWentWrong = QStringLiteral("Something went wrong. Please try again.");

// An outlined text field with its label above it.
QLineEdit *outlinedField(const QString &label, const QString &name, QVBoxLayout *into, QWidget *parent)
{
    // The caption sits above the field, and the same label also serves as placeholder and
    // accessible name. The object name is what tests and lookups use to find the field.
    auto *caption = new PlainLabel(label, parent);
    caption->setTextStyle(12, 500);
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    field->setMinimumHeight(44);
    into->addWidget(caption);
    into->addSpacing(4);
    into->addWidget(field);
    return field;
}

// The theme kind property lets the theme's style rules paint the button as filled.
QPushButton *filledButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty(themekind::property, themekind::filledButton);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Goes where leaving the resolver leads: from the compact panel back to it (the window loses
// the focus, and the window observers make the panel), else to the patient or to /0.
QCoro::Task<> leaveTo(std::shared_ptr<GoRouter> router, bool fromMini, std::optional<QString> patientId)
{
    // The compact-panel path routes to /0 first and then blurs the window; the window observers
    // turn the blurred window back into the panel. Without a window manager it stops after
    // routing.
    if (fromMini) {
        router->go(QStringLiteral("/0"));
        const std::shared_ptr<WindowManager> window = windowManagerOrNull();
        if (!window)
            co_return;
        // A failed blur is printed rather than rethrown, so the caller's action still counts as
        // done and run() shows no error.
        try {
            QCoro::Task<bool> blurred = window->blur();
            co_await std::move(blurred);
        } catch (...) {
            printWindowRequestFailure(describeException(std::current_exception()));
        }
        co_return;
    }
    // With a patient id, e.g. "p42", this goes to "/p42"; with none it goes to /0.
    router->go(patientId ? QStringLiteral("/") + *patientId : QStringLiteral("/0"));
}

} // namespace

// PatientChoice -----------------------------------------------------------------------------

PatientChoice::PatientChoice(const Patient &patient, QWidget *parent)
    : QAbstractButton(parent)
    , m_patient(patient)
    , m_title(new PlainLabel(patient.name(), this))
{
    // The object name lets tests find the choice among the list's children.
    setObjectName(QStringLiteral("patientChoice"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(patient.name());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(2);
    m_title->setTextStyle(16);
    m_title->setElideMode(Qt::ElideRight);
    // The labels let mouse events pass through, so a click anywhere on the row reaches the button
    // and fires clicked.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_title);
    // The second line appears only when the patient has a record number; otherwise m_subtitle
    // stays null, which the theme callback checks.
    if (patient.mrn()) {
        m_subtitle = new PlainLabel(QStringLiteral("MRN: ") + *patient.mrn(), this);
        m_subtitle->setTextStyle(14);
        m_subtitle->setElideMode(Qt::ElideRight);
        m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_subtitle);
    }
    // Runs on each theme change and recolours both labels from the active colour scheme.
    ThemeFollower::attach(this, [this] {
        const ColorScheme &c = activeTheme().colors;
        setTextColor(m_title, c.onSurface);
        if (m_subtitle)
            setTextColor(m_subtitle, c.onSurfaceVariant);
    });
}

// The size is whatever the label column asks for.
QSize PatientChoice::sizeHint() const
{
    return layout()->sizeHint();
}

// Paints only the hover and press overlay; the labels draw themselves. When enabled, a press gives
// 10% of onSurface and a hover 8%.
void PatientChoice::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = activeTheme().colors;
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.38);
    if (isEnabled() && (isDown() || underMouse()))
        painter.fillRect(rect(), withOpacity(c.onSurface, isDown() ? 0.10 : 0.08));
}

// UnassignedTaskScreen ----------------------------------------------------------------------

UnassignedTaskScreen::UnassignedTaskScreen(const QString &taskId, bool fromMini, QWidget *parent)
    : QWidget(parent)
    , m_taskId(taskId)
    , m_fromMini(fromMini)
    , m_pages(new QStackedWidget(this))
    , m_gonePage(new QWidget)
    , m_goneBack(filledButton(QStringLiteral("Back"), m_gonePage))
    , m_mainPage(new QWidget)
    , m_back(new QToolButton)
    , m_cancelTask(new QPushButton(QStringLiteral("Cancel task")))
    , m_tabs(new QTabBar)
    , m_progress(new LinearProgressBar)
    , m_recorded(new PlainLabel)
    , m_tabPages(new QStackedWidget)
    , m_lastName(nullptr)
    , m_firstName(nullptr)
    , m_mrn(nullptr)
    , m_create(nullptr)
    , m_search(new QLineEdit)
    , m_choiceArea(new QWidget)
    , m_choiceLayout(new QVBoxLayout(m_choiceArea))
    , m_listText(new PlainLabel)
    , m_listSpinner(new ProgressSpinner)
    , m_ref(this)
{
    // The object name and theme kind let the theme paint this screen's background;
    // WA_StyledBackground and auto-fill make that paint happen on a plain QWidget.
    setObjectName(QStringLiteral("unassignedTaskScreen"));
    setProperty(themekind::property, themekind::screen);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    // Builds a top bar but leaves its title out of the row. Each page finds the title by its
    // object name and adds it itself, so the main page can put the back button before it. The
    // Ignored horizontal policy lets a long title elide instead of widening the bar.
    const auto topBar = [](const QString &title, QWidget *parent) {
        auto *bar = new QWidget(parent);
        bar->setProperty(themekind::property, themekind::topBar);
        bar->setAttribute(Qt::WA_StyledBackground);
        bar->setFixedHeight(activeTheme().metrics.topBar.height);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(8, 0, 16, 0);
        row->setSpacing(8);
        auto *label = new PlainLabel(title, bar);
        label->setObjectName(QStringLiteral("pageTitle"));
        label->setProperty(themekind::property, themekind::topBarTitle);
        label->setElideMode(Qt::ElideRight);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return std::make_pair(bar, row);
    };

    // The page of a task that no longer waits.
    {
        auto *column = new QVBoxLayout(m_gonePage);
        column->setContentsMargins(0, 0, 0, 0);
        // The gone page has no back button in the bar, so an 8 px spacing stands in front of the
        // title.
        auto [bar, row] = topBar(QStringLiteral("Assign patient"), m_gonePage);
        row->insertSpacing(0, 8);
        row->addWidget(bar->findChild<PlainLabel *>(QStringLiteral("pageTitle")), 1);
        column->addWidget(bar);
        column->addStretch();
        auto *text = new PlainLabel(kNoLongerAwaiting, m_gonePage);
        text->setObjectName(QStringLiteral("noLongerAwaiting"));
        text->setTextStyle(16);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text);
        column->addSpacing(16);
        m_goneBack->setObjectName(QStringLiteral("goneBack"));
        column->addWidget(m_goneBack, 0, Qt::AlignHCenter);
        column->addStretch();
        // The gone page's Back uses leave() with no patient, so it goes to /0 or back to the
        // compact panel.
        connect(m_goneBack, &QPushButton::clicked, this, [this] { runDetached(leave()); });
    }

    // The page of a waiting task.
    {
        auto *column = new QVBoxLayout(m_mainPage);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto [bar, row] = topBar(QStringLiteral("Assign patient to task"), m_mainPage);
        m_back->setParent(bar);
        m_back->setObjectName(QStringLiteral("back"));
        m_back->setAutoRaise(true);
        m_back->setFixedSize(40, 40);
        m_back->setIconSize(QSize(24, 24));
        m_back->setToolTip(QStringLiteral("Back"));
        m_back->setAccessibleName(QStringLiteral("Back"));
        m_back->setCursor(Qt::PointingHandCursor);
        row->addWidget(m_back);
        row->addWidget(bar->findChild<PlainLabel *>(QStringLiteral("pageTitle")), 1);
        m_cancelTask->setParent(bar);
        m_cancelTask->setObjectName(QStringLiteral("cancelTask"));
        m_cancelTask->setFlat(true);
        m_cancelTask->setCursor(Qt::PointingHandCursor);
        row->addWidget(m_cancelTask);
        column->addWidget(bar);

        // Tab 0 is demographics and tab 1 is existing patients. Their order must match the order
        // pages are added to m_tabPages, because currentChanged drives the page index directly.
        m_tabs->setParent(m_mainPage);
        m_tabs->setObjectName(QStringLiteral("resolverTabs"));
        m_tabs->addTab(QStringLiteral("Enter demographics"));
        m_tabs->addTab(QStringLiteral("Existing patient"));
        m_tabs->setExpanding(true);
        m_tabs->setDrawBase(true);
        column->addWidget(m_tabs);

        m_progress->setParent(m_mainPage);
        // The bar shows only while busy (see setBusy).
        m_progress->hide();
        // The fixed 4 px slot keeps its height whether the bar is shown or hidden, so the page
        // below does not shift when an action starts or ends.
        auto *progressSlot = new QWidget(m_mainPage);
        progressSlot->setFixedHeight(4);
        auto *progressLayout = new QVBoxLayout(progressSlot);
        progressLayout->setContentsMargins(0, 0, 0, 0);
        progressLayout->addWidget(m_progress);
        column->addWidget(progressSlot);

        m_recorded->setParent(m_mainPage);
        m_recorded->setObjectName(QStringLiteral("recorded"));
        m_recorded->setTextStyle(12);
        auto *recordedRow = new QHBoxLayout;
        recordedRow->setContentsMargins(16, 8, 16, 0);
        recordedRow->addWidget(m_recorded);
        recordedRow->addStretch();
        column->addLayout(recordedRow);

        m_tabPages->setParent(m_mainPage);
        column->addWidget(m_tabPages, 1);

        // "Enter demographics"
        auto *manualScroll = new QScrollArea;
        // The demographics form scrolls, so short windows can still reach the create button.
        manualScroll->setFrameShape(QFrame::NoFrame);
        manualScroll->setWidgetResizable(true);
        auto *manual = new QWidget;
        auto *form = new QVBoxLayout(manual);
        form->setContentsMargins(16, 16, 16, 16);
        form->setSpacing(0);
        // Last name comes first, then first name, then MRN. Return moves the focus along this
        // order (see the connections below).
        m_lastName = outlinedField(QStringLiteral("Last name"), QStringLiteral("lastName"), form, manual);
        form->addSpacing(12);
        m_firstName = outlinedField(QStringLiteral("First name"), QStringLiteral("firstName"), form, manual);
        form->addSpacing(12);
        m_mrn = outlinedField(QStringLiteral("MRN"), QStringLiteral("mrn"), form, manual);
        form->addSpacing(20);
        m_create = filledButton(QStringLiteral("Create patient and process"), manual);
        m_create->setObjectName(QStringLiteral("createPatient"));
        form->addWidget(m_create, 0, Qt::AlignRight);
        form->addStretch();
        manualScroll->setWidget(manual);
        m_tabPages->addWidget(manualScroll);

        // "Existing patient"
        auto *existing = new QWidget;
        auto *existingColumn = new QVBoxLayout(existing);
        existingColumn->setContentsMargins(16, 16, 16, 0);
        existingColumn->setSpacing(8);
        m_search->setParent(existing);
        m_search->setObjectName(QStringLiteral("searchPatients"));
        m_search->setPlaceholderText(QStringLiteral("Search patients"));
        m_search->setAccessibleName(QStringLiteral("Search patients"));
        m_search->setMinimumHeight(44);
        m_search->setClearButtonEnabled(true);
        existingColumn->addWidget(m_search);
        // Horizontal scrolling is off and the area resizes its widget, so choices take the list's
        // width and long names elide.
        auto *listScroll = new QScrollArea(existing);
        listScroll->setFrameShape(QFrame::NoFrame);
        listScroll->setWidgetResizable(true);
        listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_choiceLayout->setContentsMargins(0, 0, 0, 0);
        m_choiceLayout->setSpacing(0);
        // The stretch is added first; buildPatientList inserts choices in front of it, so they
        // stack at the top and the stretch takes the rest of the height.
        m_choiceLayout->addStretch();
        listScroll->setWidget(m_choiceArea);
        existingColumn->addWidget(listScroll, 1);
        // The text and the spinner share the list's slot. buildPatientList shows exactly one of
        // list, text or spinner.
        m_listText->setParent(existing);
        m_listText->setObjectName(QStringLiteral("patientListText"));
        m_listText->setAlignment(Qt::AlignCenter);
        m_listText->setWordWrap(true);
        m_listText->setTextStyle(14);
        m_listText->hide();
        existingColumn->addWidget(m_listText, 1);
        m_listSpinner->setParent(existing);
        m_listSpinner->hide();
        existingColumn->addWidget(m_listSpinner, 1, Qt::AlignCenter);
        m_tabPages->addWidget(existing);
    }
    m_pages->addWidget(m_gonePage);
    m_pages->addWidget(m_mainPage);

    // The tab index picks the page in m_tabPages (0 = demographics, 1 = existing patient).
    connect(m_tabs, &QTabBar::currentChanged, m_tabPages, &QStackedWidget::setCurrentIndex);
    connect(m_back, &QToolButton::clicked, this, [this] { runDetached(leave()); });
    // The cancel button does nothing until build() has found a waiting task; while busy it is
    // disabled.
    connect(m_cancelTask, &QPushButton::clicked, this, [this] {
        if (m_task)
            cancelTask(*m_task);
    });
    connect(m_lastName, &QLineEdit::returnPressed, m_firstName, [this] { m_firstName->setFocus(); });
    connect(m_firstName, &QLineEdit::returnPressed, m_mrn, [this] { m_mrn->setFocus(); });
    // Return in the MRN field submits the form, but only when no action runs and a task is known.
    // The button path relies on being disabled while busy, and run() also drops a second action.
    connect(m_mrn, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy && m_task)
            saveManual(*m_task);
    });
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_task)
            saveManual(*m_task);
    });
    // Each keystroke in the search marks the screen for a rebuild, so build() filters the list
    // anew.
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_ref.markNeedsBuild(); });

    // The leading search action starts with an empty icon; the theme callback below gives it the
    // themed icon.
    QAction *searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    ThemeFollower::attach(this, [this, searchIcon] {
        const ColorScheme &c = activeTheme().colors;
        m_back->setIcon(materialicon::icon(QStringLiteral("arrow_back"), c.onSurface));
        m_cancelTask->setIcon(materialicon::icon(QStringLiteral("close"), c.primary));
        m_cancelTask->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 12px; font-size: 14px;"
                                                   " font-weight: 600; border-radius: 20px; }"
                                                   "QPushButton:hover { background: %2; }"
                                                   "QPushButton:disabled { color: %3; }")
                                        .arg(styleSheetColor(c.primary), styleSheetColor(withOpacity(c.primary, 0.08)),
                                             styleSheetColor(withOpacity(c.onSurface, 0.38))));
        setTextColor(m_recorded, c.onSurfaceVariant);
        // The 2 px focused border is offset by 11 px padding (1+12 = 2+11 = 13 px), so the text
        // does not shift when a field gains focus.
        const QString field = QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 0px 12px;"
                                             " background: transparent; color: %2; font-size: 15px; }"
                                             "QLineEdit:focus { border: 2px solid %3; padding: 0px 11px; }")
                                  .arg(styleSheetColor(c.outline), styleSheetColor(c.onSurface), styleSheetColor(c.primary));
        // The same field style covers the three form fields and the search field.
        for (QLineEdit *edit : {m_lastName, m_firstName, m_mrn, m_search})
            edit->setStyleSheet(field);
        searchIcon->setIcon(materialicon::icon(QStringLiteral("search"), c.onSurfaceVariant));
        m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 12px 16px; font-size: 14px; font-weight: 600;"
                                             " color: %1; border: none; border-bottom: 2px solid transparent; background: transparent; }"
                                             "QTabBar::tab:selected { color: %2; border-bottom: 3px solid %2; }")
                                  .arg(styleSheetColor(c.onSurfaceVariant), styleSheetColor(c.primary)));
    });

    // Registers build() as the screen's build step for m_ref, which markNeedsBuild above requests
    // again.
    m_ref.setBuild([this] { build(); });
}

bool UnassignedTaskScreen::showsNoLongerAwaiting() const
{
    // The gone page is current exactly when the last build found no waiting task.
    return m_pages->currentWidget() == m_gonePage;
}

// Linear search by id; a missing id yields nullopt, which build() treats as no longer waiting.
std::optional<AITask> UnassignedTaskScreen::findTask(const QList<AITask> &tasks) const
{
    for (const AITask &task : tasks) {
        if (task.id() == m_taskId)
            return task;
    }
    return std::nullopt;
}

// The locale is fixed to US English, so month names and AM/PM do not follow the system language. A
// task created on 3 March at 09:30 gives "Recorded Mar 3, 9:30 AM".
QString UnassignedTaskScreen::recordedText(const LocalDateTime &createdAt)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("Recorded ") + english.toString(createdAt.toQDateTime(), QStringLiteral("MMM d, h:mm AP"));
}

QString UnassignedTaskScreen::patientListText() const
{
    // isVisibleTo checks visibility relative to this screen, so the answer holds even before the
    // screen itself is shown. Empty while the spinner or the list is shown.
    return m_listText->isVisibleTo(this) ? m_listText->text() : QString();
}

void UnassignedTaskScreen::build()
{
    // Watching aiTasksProvider ties this build to the task list, so a task resolved elsewhere
    // flips the screen to the gone page.
    m_task = findTask(m_ref.watch(aiTasksProvider));
    // Any status other than awaitingPatient counts as gone. m_task is cleared so the buttons'
    // handlers, which check it, do nothing afterwards.
    if (!m_task || m_task->status() != TaskStatus::awaitingPatient) {
        m_task.reset();
        m_pages->setCurrentWidget(m_gonePage);
        return;
    }
    m_pages->setCurrentWidget(m_mainPage);
    m_recorded->setText(recordedText(m_task->createdAt()));
    buildPatientList(*m_task);
    // Reapplies the current busy state to the freshly built choices, the buttons and the progress
    // bar.
    setBusy(m_busy);
}

void UnassignedTaskScreen::buildPatientList(const AITask &task)
{
    // Watching the patient list ties this build to the list's loading, error and value states.
    const AsyncValue<QList<Patient>> patients = m_ref.watch(fbPatientListProvider);
    // Every build deletes the old choices and makes new ones; a choice pointer from an earlier
    // build is gone afterwards.
    for (PatientChoice *choice : std::as_const(m_choices))
        delete choice;
    m_choices.clear();
    // setWidget reparents m_choiceArea into the scroll area's viewport, so its grandparent is the
    // scroll area, and that is what gets shown or hidden. Before reparenting, the area itself is
    // used.
    QWidget *listArea = m_choiceArea->parentWidget() ? m_choiceArea->parentWidget()->parentWidget() : m_choiceArea;
    const auto showText = [&](const QString &text) {
        listArea->hide();
        m_listSpinner->hide();
        m_listText->setText(text);
        m_listText->show();
    };
    // An error shows its message in place of the list, e.g. "Error loading patients: " followed by
    // the error text.
    if (patients.hasError()) {
        showText(QStringLiteral("Error loading patients: ") + patients.error().message);
        return;
    }
    // No value and no error means loading: only the spinner shows.
    if (!patients.hasValue()) {
        listArea->hide();
        m_listText->hide();
        m_listSpinner->show();
        return;
    }
    // The query is trimmed and lowercased, and matching is a substring test on the lowercased
    // name. "  SMI" becomes "smi" and matches "Jane Smith"; an empty query matches every name.
    const QString query = m_search->text().trimmed().toLower();
    int position = 0;
    for (const Patient &patient : patients.value()) {
        // Completed patients are never offered, whatever the query.
        if (patient.completed() || !patient.name().toLower().contains(query))
            continue;
        auto *choice = new PatientChoice(patient, m_choiceArea);
        choice->setEnabled(!m_busy);
        // The task and patient are captured by value, so the click still carries them after m_task
        // changes on a later build.
        connect(choice, &QAbstractButton::clicked, this, [this, task, patient] { assignExisting(task, patient); });
        // position counts up from 0, so choices go in list order ahead of the trailing stretch.
        m_choiceLayout->insertWidget(position++, choice);
        m_choices << choice;
    }
    // An empty result, whether from filtering or an empty list, shows the text instead of an empty
    // list.
    if (m_choices.isEmpty()) {
        showText(QStringLiteral("No matching patients."));
        return;
    }
    m_listText->hide();
    m_listSpinner->hide();
    listArea->show();
}

// Besides storing the flag, this disables every control that can start an action or leave, so no
// second action or navigation begins mid-action.
void UnassignedTaskScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_progress->setVisible(busy);
    m_back->setEnabled(!busy);
    m_cancelTask->setEnabled(!busy);
    m_create->setEnabled(!busy);
    for (PatientChoice *choice : std::as_const(m_choices))
        choice->setEnabled(!busy);
}

QCoro::Task<> UnassignedTaskScreen::run(std::function<QCoro::Task<>()> action)
{
    // A call while busy is dropped, not queued.
    if (m_busy)
        co_return;
    // The guard is taken before the await; after it, the screen may have been destroyed (e.g. by
    // navigation), and the guard says whether setBusy may still touch it.
    auto alive = m_ref.guard();
    // The snackbar is read before the await, so the catch block can report a failure without going
    // through m_ref after the screen may be gone.
    const std::shared_ptr<SnackbarMessenger> snackbar = m_ref.read(snackbarMessageProvider);
    setBusy(true);
    try {
        QCoro::Task<> work = action();
        co_await std::move(work);
    } catch (...) {
        consoleLog(QStringLiteral("[UnassignedTask] action failed: ") + describeException(std::current_exception()));
        // After a failure the screen stays; only the success paths inside the action leave.
        snackbar->setMessage(kSomethingWentWrong);
    }
    if (alive)
        setBusy(false);
}

void UnassignedTaskScreen::saveManual(const AITask &task)
{
    // Names are trimmed and the MRN is passed as typed.
    const QString first = m_firstName->text().trimmed();
    const QString last = m_lastName->text().trimmed();
    const QString mrn = m_mrn->text();
    // Every dependency is read and every value copied now. The coroutine below then needs nothing
    // from this screen once it is suspended.
    const std::shared_ptr<FirebaseStorageRepository> repository = m_ref.read(storageRepositoryProvider);
    const std::shared_ptr<SnackbarMessenger> snackbar = m_ref.read(snackbarMessageProvider);
    const std::shared_ptr<GoRouter> router = m_ref.read(goRouterProvider);
    const bool fromMini = m_fromMini;
    // The task's patient id is the placeholder patient that the demographics will name; a task
    // without one passes an empty string.
    const QString placeholder = task.patientId().value_or(QString());
    const QString taskId = task.id();
    runDetached(run([=]() -> QCoro::Task<> {
        // The inner lambda takes everything as parameters, not captures, because a coroutine's
        // parameters are copied into its frame, while captures would live in the outer lambda
        // object, which may die before the coroutine resumes.
        return [](QString first, QString last, QString mrn, QString placeholder, QString taskId,
                  std::shared_ptr<FirebaseStorageRepository> repository, std::shared_ptr<SnackbarMessenger> snackbar,
                  std::shared_ptr<GoRouter> router, bool fromMini) -> QCoro::Task<> {
            // The check runs inside run(), so even this message briefly sets and clears busy. One
            // name is enough; an MRN alone is not.
            if (first.isEmpty() && last.isEmpty()) {
                snackbar->setMessage(QStringLiteral("Enter at least a first or last name."));
                co_return;
            }
            QCoro::Task<bool> naming = repository->identifyUnassignedManually(first, last, mrn, placeholder, taskId);
            const bool named = co_await std::move(naming);
            // A false result means the task stopped waiting meanwhile; the physician is told and
            // the screen stays, and the next build will show the gone page.
            if (!named) {
                snackbar->setMessage(kNoLongerAwaiting);
                co_return;
            }
            // On success, leaving goes to the placeholder, which now carries the typed name.
            QCoro::Task<> leaving = leaveTo(router, fromMini, std::optional<QString>(placeholder));
            co_await std::move(leaving);
        }(first, last, mrn, placeholder, taskId, repository, snackbar, router, fromMini);
    }));
}

// The ids are copied before the dialog opens, so the confirm callback depends neither on the task
// nor on the choice that was clicked.
void UnassignedTaskScreen::assignExisting(const AITask &task, const Patient &patient)
{
    const QString taskId = task.id();
    const QString placeholder = task.patientId().value_or(QString());
    const QString target = patient.id();
    ConfirmDialog::ask(this, QStringLiteral("Add to existing patient?"),
                       QStringLiteral("The recording will be added to ") + patient.name() + QStringLiteral("."),
                       QStringLiteral("Back"), QStringLiteral("Add"), [this, taskId, placeholder, target] {
                           const std::shared_ptr<FirebaseStorageRepository> repository = m_ref.read(storageRepositoryProvider);
                           const std::shared_ptr<GoRouter> router = m_ref.read(goRouterProvider);
                           // The region comes from the current location and is read only once the
                           // physician confirms.
                           const QString region = locationRegion(m_ref.read(locationProvider));
                           const bool fromMini = m_fromMini;
                           runDetached(run([=]() -> QCoro::Task<> {
                               return [](QString region, QString target, QString taskId, QString placeholder,
                                         std::shared_ptr<FirebaseStorageRepository> repository,
                                         std::shared_ptr<GoRouter> router, bool fromMini) -> QCoro::Task<> {
                                   // A thrown failure skips leaving and reaches run(), which shows
                                   // the error; on success the screen leaves to the chosen
                                   // patient.
                                   QCoro::Task<> assigning =
                                       repository->assignUnassignedTaskToPatient(region, target, taskId, placeholder);
                                   co_await std::move(assigning);
                                   QCoro::Task<> leaving = leaveTo(router, fromMini, std::optional<QString>(target));
                                   co_await std::move(leaving);
                               }(region, target, taskId, placeholder, repository, router, fromMini);
                           }));
                       });
}

// Asks first; "Keep" closes the dialog and nothing happens.
void UnassignedTaskScreen::cancelTask(const AITask &task)
{
    const QString taskId = task.id();
    ConfirmDialog::ask(this, QStringLiteral("Cancel task?"),
                       QStringLiteral("The recording will be discarded without being processed."), QStringLiteral("Keep"),
                       QStringLiteral("Discard"), [this, taskId] {
                           const std::shared_ptr<GoRouter> router = m_ref.read(goRouterProvider);
                           const bool fromMini = m_fromMini;
                           // The notifier is taken as a pointer so the coroutine can call it
                           // without going through m_ref after suspension.
                           AiTasks *tasks = &m_ref.notifier(aiTasksProvider);
                           runDetached(run([=]() -> QCoro::Task<> {
                               return [](AiTasks *tasks, QString taskId, std::shared_ptr<GoRouter> router,
                                         bool fromMini) -> QCoro::Task<> {
                                   // A failure (the placeholder could not be discarded) passes to
                                   // run(), which tells the physician; the screen stays.
                                   QCoro::Task<> cancelling = tasks->cancelTask(taskId);
                                   co_await std::move(cancelling);
                                   // A cancelled task has no patient to go to, so leaving goes to
                                   // /0 or back to the compact panel.
                                   QCoro::Task<> leaving = leaveTo(router, fromMini, std::nullopt);
                                   co_await std::move(leaving);
                               }(tasks, taskId, router, fromMini);
                           }));
                       });
}

// The default nullopt sends a plain Back to /0 or to the compact panel.
QCoro::Task<> UnassignedTaskScreen::leave(std::optional<QString> patientId)
{
    const std::shared_ptr<GoRouter> router = m_ref.read(goRouterProvider);
    QCoro::Task<> leaving = leaveTo(router, m_fromMini, std::move(patientId));
    co_await std::move(leaving);
}

// Opening the resolver -----------------------------------------------------------------------

QCoro::Task<> openUnassignedTaskResolver(Scope &scope, QString taskId)
{
    // Both values are read before the first await, while the scope is surely usable.
    const std::shared_ptr<GoRouter> router = scope.read(goRouterProvider);
    const std::optional<QPoint> largePosition = scope.read(largePositionProvider);
    const QString location = QStringLiteral("/resolveTask/") + taskId;
    const std::shared_ptr<WindowManager> window = windowManagerOrNull();
    // Without a window manager, or at 600 or more wide, the window already is the large one, so
    // routing alone is enough and leaving will not return to a compact panel.
    if (!window || window->size().width() >= 600) {
        router->go(location + QStringLiteral("?fromMini=false"));
        co_return;
    }
    // A narrower window, e.g. 400 wide, is the compact panel. The route is set first, with
    // fromMini=true, and the window is then grown around it.
    router->go(location + QStringLiteral("?fromMini=true"));
    try {
        // With no saved large-window position the window takes the default large size and is
        // centred; otherwise it takes the large bounds computed from that position.
        if (!largePosition) {
            QCoro::Task<bool> sized = window->setSize(compactpanel::largeWindowSize);
            co_await std::move(sized);
            QCoro::Task<bool> centred = window->center();
            co_await std::move(centred);
        } else {
            const QRect bounds = largeWindowBounds(*largePosition);
            QCoro::Task<bool> placed = window->setBounds(bounds);
            co_await std::move(placed);
        }
        // The normal title bar and the large minimum size follow the resize, so the grown window
        // behaves like the full one.
        QCoro::Task<bool> titled = window->setTitleBarStyle(TitleBarStyle::Normal, true);
        co_await std::move(titled);
        QCoro::Task<bool> minimum = window->setMinimumSize(compactpanel::largeWindowMinimumSize);
        co_await std::move(minimum);
    } catch (...) {
        // One try covers every step, so the first failed step skips the rest. The failure is only
        // printed, and the route stays as set.
        printWindowRequestFailure(describeException(std::current_exception()));
    }
}

} // namespace kelvo
