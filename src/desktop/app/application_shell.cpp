/*
 * Builds the widget that the start-up puts into the host's main window, according to the kind of
 * application it started. The offline and update-required kinds only apply a theme taken from the
 * system palette and show a single screen. The routed kind creates the root Scope with the
 * preference, screenshot and navigation overrides, registers a restart blocker over that scope,
 * and nests RouterBuilder inside the hot-key observer. run replaces any earlier shell in the
 * window, and recordingWorkInProgress is the check that the blocker performs.
 */
#include "desktop/app/application_shell.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/ai_session_state.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/navigation_service_provider.h"
#include "core/providers/screenshot_handler_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/services/screenshot_handler.h"
#include "core/theme/app_theme.h"
#include "desktop/app/error_hooks.h"
#include "desktop/app/router_builder.h"
#include "desktop/features/connection/no_connection_screen.h"
#include "desktop/features/connection/update_required_screen.h"
#include "desktop/hot_keys/hot_key_observer.h"
#include "desktop/router/desktop_navigation_service.h"
#include "desktop/widgets/active_theme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QVBoxLayout>

namespace kelvo {

namespace {

void applySystemTheme()
{
    // Lightness runs from 0 to 255 and below 128 counts as dark: a window colour of lightness 40
    // gives the dark theme, 200 the light one.
    const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    applyTheme(buildAppTheme(dark ? Brightness::Dark : Brightness::Light));
}

QList<Override> rootOverrides(std::shared_ptr<PreferenceStore> preferences, std::shared_ptr<QPointer<Scope>> scopeSlot)
{
    return {
        sharedPreferencesProvider.overrideWithValue(std::move(preferences)),
        screenshotHandlerProvider.overrideWithValue(platformScreenshotHandler()),
        navigationServiceProvider.overrideWith([scopeSlot](Ref &) -> std::shared_ptr<NavigationService> {
            // Before the slot is filled, or once the scope has been deleted, the provider yields
            // null.
            if (!*scopeSlot)
                return nullptr;
            return std::make_shared<DesktopNavigationService>(**scopeSlot);
        }),
    };
}

} // namespace

ApplicationShell::ApplicationShell(StartedApplication kind, std::shared_ptr<PreferenceStore> preferences,
                                   const QList<Override> &extraOverrides, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    switch (kind) {
    case StartedApplication::Offline:
        applySystemTheme();
        layout->addWidget(new NoConnectionScreen(NoConnectionScreen::Mode::OfflineApplication, this));
        // These kinds return early, so m_scope stays null; scope() and the destructor rely on that
        // to tell them apart.
        return;
    case StartedApplication::UpdateRequired:
        applySystemTheme();
        layout->addWidget(new UpdateRequiredScreen(this));
        return;
    case StartedApplication::Application:
        break;
    }

    auto scopeSlot = std::make_shared<QPointer<Scope>>();
    QList<Override> overrides = rootOverrides(std::move(preferences), scopeSlot);
    // The caller's overrides are appended after the three built in, so the Scope receives them
    // last.
    overrides << extraOverrides;
    m_scope = new Scope(overrides, this);
    *scopeSlot = m_scope;
    m_scope->attachTo(this);
    // The blocker holds a QPointer, so a restart check made after the scope is gone finds nothing
    // blocking.
    setRestartBlocker([scope = QPointer<Scope>(m_scope)]() -> std::optional<QString> {
        return scope ? recordingWorkInProgress(*scope) : std::nullopt;
    });

    // The hot keys live above the router, so that they outlive every route change.
    m_hotKeys = new HotKeyObserver(this);
    m_routerBuilder = new RouterBuilder;
    // RouterBuilder sits inside the hot-key observer, which is the only widget added to the
    // layout.
    m_hotKeys->setChild(m_routerBuilder);
    layout->addWidget(m_hotKeys);
}

ApplicationShell::~ApplicationShell()
{
    // Offline and update-required shells never set a blocker, so they leave the current one
    // untouched.
    if (!m_scope)
        return;
    // Cleared first, so a restart check during teardown never reads the scope that is about to be
    // deleted.
    setRestartBlocker({});
    // The screens go before the state they watch.
    delete m_hotKeys;
    delete m_scope;
}

ApplicationShell *ApplicationShell::run(QWidget *mainWindow, StartedApplication kind,
                                        std::shared_ptr<PreferenceStore> preferences,
                                        const QList<Override> &extraOverrides)
{
    // The window's layout is reused when it is a QVBoxLayout; any other layout is deleted and
    // replaced by a margin-free vertical one.
    auto *layout = qobject_cast<QVBoxLayout *>(mainWindow->layout());
    if (!layout) {
        delete mainWindow->layout();
        layout = new QVBoxLayout(mainWindow);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Only direct ApplicationShell children are deleted, so afterwards the window holds exactly
    // one shell; a deleted shell clears its blocker before the new one sets its own.
    for (ApplicationShell *previous : mainWindow->findChildren<ApplicationShell *>(Qt::FindDirectChildrenOnly))
        delete previous;
    auto *shell = new ApplicationShell(kind, std::move(preferences), extraOverrides, mainWindow);
    layout->addWidget(shell);
    shell->show();
    return shell;
}

std::optional<QString> recordingWorkInProgress(Scope &scope)
{
    // Each provider is read only when the scope already contains it, so the check never creates
    // state; the checks go from a running recording to a pending session, in-flight uploads and
    // open tasks, and the first hit gives the reason.
    if (scope.contains(aiIsRecordingProvider) && scope.read(aiIsRecordingProvider))
        return QStringLiteral("a recording is running");
    if (scope.contains(aiIsPendingProvider) && scope.read(aiIsPendingProvider))
        return QStringLiteral("a recording session is starting or stopping");
    if (scope.contains(aiRepositoryProvider)) {
        // Only the cloud-functions pipeline exposes in-flight uploads; for any other repository
        // the cast gives null and this check is skipped.
        auto *pipeline = dynamic_cast<CloudFunctionsAIRepository *>(scope.read(aiRepositoryProvider).get());
        if (pipeline && !pipeline->inFlightTaskIds().isEmpty())
            return QStringLiteral("a recording is being uploaded");
    }
    if (scope.contains(aiTasksProvider)) {
        for (const AITask &task : scope.read(aiTasksProvider)) {
            // A task blocks only while it is pending or processing and still has an audio path; a
            // finished task, or one without audioPath, does not block.
            const bool open = task.status() == TaskStatus::pending || task.status() == TaskStatus::processing;
            if (open && task.audioPath())
                return QStringLiteral("a recording still waits for its upload");
        }
    }
    return std::nullopt;
}

} // namespace kelvo
