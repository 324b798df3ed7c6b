/*
 * Shows the filtered patients as day sections in a SectionedListView, with a loading page and a
 * message page kept in one QStackedLayout. build() watches the selected id and the patient map,
 * fills the id-to-Patient hash the delegate reads, and switches pages. A click routes to "/<id>".
 * A right click on a patient row opens a two-entry context menu. Each entry captures a router, a
 * messenger and a repository, then navigates to "/0" and runs a detached completion or delete
 * write.
 */
#include "desktop/features/navigation/patient_list_view.h"

#include "core/providers/note_preferences.h"
#include "core/providers/storage_repository_provider.h"
#include "core/providers/patient_list_providers.h"
#include "core/providers/selected_patient_providers.h"
#include "core/providers/snackbar_provider.h"
#include "desktop/features/navigation/my_date_header.h"
#include "desktop/features/navigation/patient_tile.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "core/theme/theme_color.h"
#include "desktop/features/reported_action.h"
#include "desktop/router/go_router.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"
#include "desktop/widgets/sectioned_list.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <QContextMenuEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// The changes the menu makes. Each holds the repository for as long as it runs: the column
// (and the page's scope) may be gone before it ends.
QCoro::Task<> setCompleted(std::shared_ptr<FirebaseStorageRepository> repository, QString patientId, bool completed)
{
    // A null repository means reading the storage repository failed when the menu opened. Throwing
    // makes the task fail, so the caller's failure message is shown.
    if (!repository)
        throw std::runtime_error("nobody is signed in");
    QCoro::Task<> write = completed ? repository->completePatient(patientId) : repository->uncompletePatient(patientId);
    co_await std::move(write);
}

QCoro::Task<> deleteOnCloud(std::shared_ptr<FirebaseStorageRepository> repository, QString patientId, QString region)
{
    if (!repository)
        throw std::runtime_error("nobody is signed in");
    QCoro::Task<> call = repository->deletePatient(patientId, region);
    co_await std::move(call);
}

// now is taken once, so every header in one rebuild is labelled against the same instant.
QList<ListSection> sectionsOf(const PatientsByDay &days)
{
    const LocalDateTime now = LocalDateTime::now();
    QList<ListSection> sections;
    sections.reserve(days.size());
    for (const PatientDay &day : days) {
        ListSection section{MyDateHeader::label(day.day, now), {}};
        section.items.reserve(day.patients.size());
        for (const Patient &patient : day.patients)
            section.items.append(ListItem{patient.name(), patient.id()});
        sections.append(std::move(section));
    }
    return sections;
}

} // namespace

PatientListView::PatientListView(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout)
    , m_spinner(new ProgressSpinner)
    , m_message(new PlainLabel)
    , m_list(new SectionedListView)
    , m_model(new SectionedListModel(this))
    , m_delegate(new PatientTileDelegate([this](const QString &id) -> const Patient * {
        // The delegate looks patients up in m_patients by id and gets null for ids not in the
        // hash. The pointer refers into the hash, so it is valid only until build() replaces
        // m_patients.
        const auto found = m_patients.constFind(id);
        return found == m_patients.constEnd() ? nullptr : &*found;
    }, this))
    , m_ref(this)
{
    setObjectName(QStringLiteral("patientListView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_stack);

    // Page order matters: 0 is loading, 1 is the message and 2 is the list. message() and
    // isLoading() test those indices, and build() switches to them.
    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(m_spinner, 0, Qt::AlignHCenter | Qt::AlignTop);
    loadingLayout->addStretch(1);

    auto *messagePane = new QWidget;
    auto *messageLayout = new QVBoxLayout(messagePane);
    messageLayout->setContentsMargins(16, 16, 16, 16);
    m_message->setObjectName(QStringLiteral("patientListMessage"));
    m_message->setWordWrap(true);
    m_message->setTextStyle(14);
    messageLayout->addWidget(m_message);
    messageLayout->addStretch(1);

    m_list->setObjectName(QStringLiteral("patientList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Context menus are taken from the viewport, where the mouse events land, rather than from the
    // view.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &SectionedListView::itemClicked, this, &PatientListView::openPatient);

    // A thin scroll bar in the theme's colours: the column is narrow.
    ThemeFollower::attach(m_list, [this] {
        const ColorScheme &c = activeTheme().colors;
        m_list->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: 6px; background: transparent; margin: 0px; }"
                                             "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                                             "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                                             "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
                                  .arg(styleSheetColor(withOpacity(c.onSurface, 0.3))));
    });
    m_stack->addWidget(loading);
    m_stack->addWidget(messagePane);
    m_stack->addWidget(m_list);
    m_ref.setBuild([this] { build(); });
}

QString PatientListView::message() const
{
    return m_stack->currentIndex() == 1 ? m_message->text() : QString();
}

bool PatientListView::isLoading() const
{
    return m_stack->currentIndex() == 0;
}

void PatientListView::build()
{
    // The selected id is watched, so changing the selection also reruns build() and repaints the
    // highlight.
    const QString selectedId = m_ref.watch(selectedPatientIdProvider);
    const AsyncValue<PatientsByDay> days = m_ref.watch(filteredPatientListMapProvider);
    consoleLog(QStringLiteral("Building PatientListView with selected patient ID: ") + selectedId);

    m_delegate->setSelectedId(selectedId);
    // Errors are checked before loading. In both cases the previous patients and sections are kept
    // while the other page is shown.
    if (days.hasError()) {
        m_message->setText(QStringLiteral("Error: ") + days.error().message);
        m_stack->setCurrentIndex(1);
        return;
    }
    if (!days.hasValue()) {
        m_stack->setCurrentIndex(0);
        return;
    }
    const PatientsByDay &value = days.value();
    // An empty map clears both the hash and the model, so no stale rows remain behind "All
    // clear!".
    if (value.isEmpty()) {
        m_patients.clear();
        m_model->setSections({});
        m_message->setText(QStringLiteral("All clear!"));
        m_stack->setCurrentIndex(1);
        return;
    }
    QHash<QString, Patient> patients;
    for (const PatientDay &day : value) {
        for (const Patient &patient : day.patients)
            patients.insert(patient.id(), patient);
    }
    // The hash is replaced before the model, so the delegate finds the new patients when the new
    // rows paint.
    m_patients = std::move(patients);
    m_model->setSections(sectionsOf(value));
    m_stack->setCurrentIndex(2);
    // The viewport repaint is explicit because a change of the selected id alone leaves the model
    // untouched.
    m_list->viewport()->update();
}

void PatientListView::openPatient(const QModelIndex &index)
{
    const QString id = index.data(sectionedlist::ItemDataRole).toString();
    // Header rows carry no id, so clicking them does nothing.
    if (id.isEmpty())
        return;
    m_ref.read(goRouterProvider)->go(QLatin1Char('/') + id);
}

QList<ContextMenuEntry> PatientListView::menuEntries(const Patient &patient)
{
    // The column goes with the route: everything an entry needs is taken now.
    std::shared_ptr<GoRouter> router = m_ref.read(goRouterProvider);
    std::shared_ptr<SnackbarMessenger> messenger = m_ref.read(snackbarMessageProvider);
    std::shared_ptr<FirebaseStorageRepository> repository;
    try {
        // Reading the repository may throw; the pointer then stays null, and setCompleted or
        // deleteOnCloud fail when an entry is used.
        repository = m_ref.read(storageRepositoryProvider);
    } catch (...) {
        // Told when an entry is used: the change then fails.
    }
    const QString region = locationRegion(m_ref.read(locationProvider));
    const QString id = patient.id();
    const QString name = patient.name();
    const bool completed = patient.completed();

    ContextMenuEntry mark;
    mark.text = (completed ? QStringLiteral("Click to mark incomplete") : QStringLiteral("Click to mark complete"))
                + QLatin1Char('\n') + name;
    // The entry captures copies, so it runs after the list is gone. It leaves the patient's page
    // for "/0" before the write starts, and writes the opposite of the completion state captured
    // when the menu opened.
    mark.onTap = [=] {
        messenger->setMessage((completed ? QStringLiteral("Marking incomplete") : QStringLiteral("Marking complete"))
                              + QStringLiteral(" for patient: ") + name);
        router->go(QStringLiteral("/0"));
        runReportingFailure(setCompleted(repository, id, !completed), messenger,
                            {.consoleLine = completed ? QStringLiteral("error in uncomplete patient: ")
                                                      : QStringLiteral("error in complete patient: "),
                             .message = completed ? QStringLiteral("Failed to mark incomplete")
                                                  : QStringLiteral("Failed to mark complete")});
    };

    ContextMenuEntry remove;
    remove.text = QStringLiteral("Double click to delete\n") + name;
    // Delete needs a double tap, whereas mark completion needs one tap. The region read when the
    // menu opened goes with the call.
    remove.onDoubleTap = [=] {
        messenger->setMessage(QStringLiteral("Deleting patient: ") + name);
        router->go(QStringLiteral("/0"));
        runReportingFailure(deleteOnCloud(repository, id, region), messenger,
                            {.consoleLine = QStringLiteral("error in delete patient: "),
                             .message = QStringLiteral("Failed to delete patient")});
    };
    // The console never carries patient names: the id stands for the patient.
    remove.onLongPress = [id] { consoleLog(QStringLiteral("Long pressed on ") + id); };
    remove.closesMenu = true;
    return {mark, remove};
}

ContextMenu *PatientListView::openMenu(int row, const QPoint &globalPos)
{
    const QModelIndex index = m_model->index(row, 0);
    // Header rows and positions outside the rows get no menu.
    if (!index.isValid() || index.data(sectionedlist::IsHeaderRole).toBool())
        return nullptr;
    const auto found = m_patients.constFind(index.data(sectionedlist::ItemDataRole).toString());
    // A row whose id is no longer in the hash also gets no menu.
    if (found == m_patients.constEnd())
        return nullptr;
    // Any previous menu is closed, so at most one is open from this list.
    if (m_menu)
        m_menu->close();
    m_menu = ContextMenu::popup(menuEntries(*found), globalPos, kMenuWidth, this);
    return m_menu;
}

bool PatientListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::ContextMenu) {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        const QModelIndex index = m_list->indexAt(menuEvent->pos());
        // The event is consumed only when a menu opened; otherwise the base filter handles it.
        if (index.isValid() && openMenu(index.row(), menuEvent->globalPos()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvo
