/*
 * Turns the router's state into widgets. build() watches goRouterProvider and connects to the
 * router's stateChanged. showState() keeps one page per route pattern and location, and
 * layOutContent() puts the route's screen on that page for the current width class. The page key
 * (pattern plus matched location) decides when the page, and with it the patient's nested Scope,
 * is replaced. The content key (full uri plus "narrow" or "wide") decides when only the screen
 * inside is rebuilt. resizeEvent runs layOutContent again, so crossing 600 pixels swaps the
 * content without touching the page.
 */
#include "desktop/router/router_view.h"

#include "core/providers/selected_patient_providers.h"
#include "core/theme/theme_kind.h"
#include "desktop/router/go_router.h"
#include "desktop/router/overlay_nav_scaffold.h"
#include "desktop/router/route_screens.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// The navigation column beside a pane, one part to four, with a 1-pixel divider between.
QWidget *besideNavRail(QWidget *pane)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *divider = new QWidget(row);
    divider->setObjectName(QStringLiteral("navRailDivider"));
    divider->setProperty(themekind::property, themekind::verticalDivider);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setFixedWidth(1);
    layout->addWidget(routeScreens().navRail(), 1);
    layout->addWidget(divider);
    layout->addWidget(pane, 4);
    return row;
}

QWidget *buildContent(const RouterState &state, bool narrow)
{
    const RouteScreens &screens = routeScreens();
    const QString &path = state.path;
    // The gate routes come first and ignore the width, so a narrow window still shows the full
    // gate screen; hasNarrowPage keeps the layout key consistent with this.
    if (path == QLatin1String(GoRouter::noInternetPath))
        return screens.noConnectionScreen();
    if (path == QLatin1String(GoRouter::loginPath))
        return screens.loginScreen();
    if (path == QLatin1String(GoRouter::pendingApprovalPath))
        return screens.pendingApprovalScreen();
    if (path == QLatin1String(GoRouter::onboardingPath))
        return screens.onboardingScreen();
    // Every other route in a narrow window shows the compact panel, whatever its path.
    if (narrow)
        return screens.miniApp();
    if (path == QLatin1String(GoRouter::mainPath))
        return new OverlayNavScaffold(besideNavRail(screens.selectAPatientView()));
    if (path == QLatin1String(GoRouter::startAiPath))
        return screens.startAIScreen();
    if (path == QLatin1String(GoRouter::resolveTaskPath)) {
        const RouterView::UnassignedTaskArguments arguments = RouterView::unassignedTaskArguments(state);
        return new OverlayNavScaffold(screens.unassignedTaskScreen(arguments.taskId, arguments.fromMini));
    }
    // Every remaining path, the patient route included, ends on the patient view beside the rail.
    // An empty path (no route matched) is never narrow and also ends here.
    return new OverlayNavScaffold(besideNavRail(screens.patientView()));
}

} // namespace

RouterView::RouterView(QWidget *parent)
    : QWidget(parent)
    , m_ref(this)
{
    setObjectName(QStringLiteral("routerView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only a starting value; layOutContent measures the width again each time it runs.
    m_narrow = width() < kWideMinimumWidth;
    m_ref.setBuild([this] { build(); });
}

RouterView::~RouterView()
{
    // The page's nested scope ends before the scope above it.
    delete m_page;
}

bool RouterView::hasNarrowPage(const QString &path)
{
    // An empty path means no route matched. It and the gate paths always use their wide screen.
    return !path.isEmpty() && !GoRouter::isGatePath(path);
}

RouterView::UnassignedTaskArguments RouterView::unassignedTaskArguments(const RouterState &state)
{
    // Any value other than exactly "true", such as "True", "1" or an absent parameter, gives
    // false.
    return {state.pathParameter(QStringLiteral("taskId")).value_or(QString()),
            state.queryParameter(QStringLiteral("fromMini")) == QStringLiteral("true")};
}

void RouterView::build()
{
    const std::shared_ptr<GoRouter> router = m_ref.watch(goRouterProvider);
    // The router is the same as before, so there is nothing to rewire and the current page stays
    // as it is.
    if (router == m_router)
        return;
    // The old router's connection is dropped before switching, so the earlier router no longer
    // reaches showState.
    disconnect(m_routerConnection);
    m_router = router;
    m_routerConnection = connect(router.get(), &GoRouter::stateChanged, this, &RouterView::showState);
    // Shows the new router's state at once instead of waiting for its next change.
    showState(router->state());
}

void RouterView::showState(const RouterState &state)
{
    m_state = state;
    // The newline keeps the two parts apart in the key.
    const QString pageKey = state.path + QLatin1Char('\n') + state.matchedLocation;
    // A page is also made when none exists yet, or when the old one was destroyed (m_page is a
    // QPointer and then reads null).
    if (pageKey != m_pageKey || !m_page) {
        m_pageKey = pageKey;
        if (m_page) {
            // The old page may be inside the handler that navigated: it goes once that returns.
            m_page->hide();
            m_page->deleteLater();
        }
        m_page = new QWidget(this);
        m_page->setObjectName(QStringLiteral("routePage"));
        auto *pageLayout = new QVBoxLayout(m_page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->setSpacing(0);
        // Only the patient route gets a nested scope. Each other page has a null pageScope().
        m_pageScope = nullptr;
        if (state.path == QLatin1String(GoRouter::patientPath)) {
            const QString patientId = state.pathParameter(QStringLiteral("patientId")).value_or(QStringLiteral("0"));
            // The patient id is fixed when the page is made. Another patient is another location,
            // which means a new page and a new scope.
            QList<Override> overrides{selectedPatientIdProvider.overrideWithValue(patientId)};
            overrides += routeScreens().patientPageScopedHolders();
            m_pageScope = new Scope(m_ref.scope(), overrides, m_page);
            m_pageScope->attachTo(m_page);
        }
        layout()->addWidget(m_page);
        m_page->show();
        // Clearing the content key makes layOutContent build content on the new page even when the
        // uri is unchanged.
        m_content = nullptr;
        m_contentKey.clear();
    }
    layOutContent();
}

void RouterView::layOutContent()
{
    if (!m_page)
        return;
    m_narrow = width() < kWideMinimumWidth;
    const bool narrowPage = m_narrow && hasNarrowPage(m_state.path);
    // Example: uri "/resolveTask/t1?fromMini=true" at 500 wide gives the key ending "\nnarrow".
    // Resizing to 550 keeps the key and the content, while reaching 600 gives "\nwide" and
    // rebuilds.
    const QString contentKey = m_state.uri + (narrowPage ? QStringLiteral("\nnarrow") : QStringLiteral("\nwide"));
    if (contentKey == m_contentKey && m_content)
        return;
    m_contentKey = contentKey;
    // The old content is hidden at once so it does not show beside the new content, and deleted
    // only once control returns to the event loop.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = buildContent(m_state, narrowPage);
    m_page->layout()->addWidget(m_content);
    m_content->show();
    // Emitted for a new page and for content rebuilt on resize alike. Nothing is emitted when the
    // key was unchanged.
    emit contentChanged();
}

void RouterView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutContent();
}

} // namespace kelvo
