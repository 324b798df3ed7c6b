/*
 * Builds the narrow left column as one vertical stack: a shadowed header, the full-form start
 * button, the search field, an Active/Completed pair, the patient list, a divider and an optional
 * task list. The search field and the two buttons write searchQueryProvider and
 * searchCompletedProvider. build() copies the query back once and watches the completed flag so
 * restyle() can highlight the current side. chooseForm() picks the compact or full header from the
 * top-level window's height, so the rail filters that window's resize events as well as handling
 * its own.
 */
#include "desktop/features/navigation/nav_rail.h"

#include "core/providers/patient_list_providers.h"
#include "core/theme/theme_color.h"
#include "core/theme/theme_kind.h"
#include "desktop/features/navigation/begin_action_button.h"
#include "desktop/features/navigation/patient_list_view.h"
#include "desktop/features/navigation/user_tile.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/router/route_screens.h"
#include "desktop/widgets/active_theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {

constexpr int kSideMargin = 8;

// The Ignored horizontal size policy lets the two buttons split the row evenly (stretch 1 each),
// whatever the width of their text.
QPushButton *switchButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    button->setMinimumHeight(32);
    return button;
}

} // namespace

// The tiles and start buttons are created without parents; the header layouts below reparent them.
// m_fullButtonRow starts null and must be created before the first chooseForm() call.
NavRail::NavRail(QWidget *parent)
    : QWidget(parent)
    , m_header(new QWidget(this))
    , m_compactHeader(new QWidget(m_header))
    , m_fullHeader(new QWidget(m_header))
    , m_fullButtonRow(nullptr)
    , m_compactTile(new UserTile(true))
    , m_fullTile(new UserTile(false))
    , m_compactButton(new BeginActionButton(true))
    , m_fullButton(new BeginActionButton(false))
    , m_search(new QLineEdit(this))
    , m_active(switchButton(QStringLiteral("Active"), this))
    , m_completed(switchButton(QStringLiteral("Completed"), this))
    , m_list(new PatientListView(this))
    , m_ref(this)
{
    setObjectName(QStringLiteral("navRail"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty(themekind::property, themekind::screen);
    setMinimumWidth(120);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // 1. The header bar, raised one level.
    m_header->setObjectName(QStringLiteral("navRailHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    auto *shadow = new QGraphicsDropShadowEffect(m_header);
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 1);
    // A black shadow at alpha 60, offset one pixel down, raises the header above the list.
    shadow->setColor(QColor(0, 0, 0, 60));
    m_header->setGraphicsEffect(shadow);
    auto *headerLayout = new QVBoxLayout(m_header);
    headerLayout->setContentsMargins(kSideMargin, 4, kSideMargin, 4);
    headerLayout->setSpacing(0);
    auto *compactRow = new QHBoxLayout(m_compactHeader);
    compactRow->setContentsMargins(0, 0, 0, 0);
    compactRow->setSpacing(8);
    compactRow->addWidget(m_compactTile);
    // The compact start button takes all the width the avatar tile leaves.
    compactRow->addWidget(BeginActionButton::withSpace(m_compactButton), 1);
    auto *fullRow = new QVBoxLayout(m_fullHeader);
    fullRow->setContentsMargins(0, 0, 0, 0);
    fullRow->addWidget(m_fullTile);
    headerLayout->addWidget(m_compactHeader);
    headerLayout->addWidget(m_fullHeader);
    column->addWidget(m_header);

    // 2. The full form's start button, 4 pixels below the header.
    m_fullButtonRow = new QWidget(this);
    auto *buttonRow = new QVBoxLayout(m_fullButtonRow);
    buttonRow->setContentsMargins(kSideMargin, 4, kSideMargin, 0);
    buttonRow->addWidget(BeginActionButton::withSpace(m_fullButton));
    column->addWidget(m_fullButtonRow);

    // 3. The search.
    m_search->setObjectName(QStringLiteral("patientSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search patients..."));
    m_search->setClearButtonEnabled(false);
    auto *searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(kSideMargin, 8, kSideMargin, 4);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);
    // Every keystroke is the new search text at once.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_ref.notifier(searchQueryProvider).setState(text); });

    // 4. Active / Completed.
    m_active->setObjectName(QStringLiteral("activeSwitch"));
    m_completed->setObjectName(QStringLiteral("completedSwitch"));
    auto *switchRow = new QHBoxLayout;
    switchRow->setContentsMargins(kSideMargin, 0, kSideMargin, 4);
    switchRow->setSpacing(4);
    switchRow->addWidget(m_active, 1);
    switchRow->addWidget(m_completed, 1);
    column->addLayout(switchRow);
    // The clicks only set the provider; the highlighting follows when build() reruns on the
    // watched flag and calls restyle().
    connect(m_active, &QPushButton::clicked, this, [this] { m_ref.notifier(searchCompletedProvider).setState(false); });
    connect(m_completed, &QPushButton::clicked, this, [this] { m_ref.notifier(searchCompletedProvider).setState(true); });

    // 5. The patients, taking the rest.
    column->addWidget(m_list, 1);

    // 6. A divider, then the AI task list.
    auto *divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("navRailTaskDivider"));
    divider->setProperty(themekind::property, themekind::divider);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    // The task list factory may be empty, and then the column ends at the divider. The widget it
    // returns is reparented to the rail.
    if (const auto &taskList = routeScreens().taskList) {
        QWidget *tasks = taskList(false);
        tasks->setParent(this);
        column->addWidget(tasks);
    }

    ThemeFollower::attach(this, [this] { restyle(); });
    // The form is chosen once before the first show, so the right header is visible from the
    // start.
    chooseForm();
    m_ref.setBuild([this] { build(); });
}

UserTile *NavRail::userTile() const
{
    // The getter follows m_compact, so it returns a different widget after a window resize crosses
    // 550.
    return m_compact ? m_compactTile : m_fullTile;
}

BeginActionButton *NavRail::beginButton() const
{
    return m_compact ? m_compactButton : m_fullButton;
}

void NavRail::build()
{
    // A new column (another patient's page) shows the search that is in force.
    if (!m_searchShown) {
        m_searchShown = true;
        const QString query = m_ref.read(searchQueryProvider);
        if (m_search->text() != query)
            m_search->setText(query);
    }
    // Watching the flag is what reruns build() and restyle() after an Active/Completed click.
    m_ref.watch(searchCompletedProvider);
    restyle();
}

void NavRail::restyle()
{
    const ColorScheme &c = activeTheme().colors;
    m_header->setStyleSheet(QStringLiteral("#navRailHeader { background-color: %1; }").arg(styleSheetColor(c.primaryContainer)));
    QColor hint = c.secondary;
    // The placeholder is the secondary colour at alpha 120, set through the palette because it is
    // not in the stylesheet.
    hint.setAlpha(120);
    m_search->setStyleSheet(QStringLiteral("QLineEdit#patientSearchField { font-size: 20px; font-weight: 700; color: %1;"
                                           " background: transparent; border: 1px solid %2; border-radius: 4px;"
                                           " padding: 6px 6px; }"
                                           "QLineEdit#patientSearchField:focus { border: 2px solid %3; padding: 5px 5px; }")
                                .arg(styleSheetColor(c.onSurface), styleSheetColor(c.outline), styleSheetColor(c.primary)));
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::PlaceholderText, hint);
    m_search->setPalette(palette);
    // The switch's current side in the primary colour, the other dimmed.
    const bool completed = m_ref.hasScope() && m_ref.read(searchCompletedProvider);
    QColor dim = c.onSurface;
    dim.setAlpha(100);
    const auto style = [&](QPushButton *button, bool current) {
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 12px; font-weight: 600; border: none;"
                                             " background: transparent; border-radius: 16px; }"
                                             "QPushButton:hover { background-color: %2; }")
                                  .arg(styleSheetColor(current ? c.primary : dim),
                                       styleSheetColor(withOpacity(c.primary, activeTheme().metrics.hoverStateOpacity))));
    };
    style(m_active, !completed);
    style(m_completed, completed);
}

void NavRail::chooseForm()
{
    const QWidget *top = window();
    // The window's height decides, not the rail's: a 540-pixel window gives compact (540 < 550)
    // even if the rail is shorter. The rail's own height is used only when window() returns null.
    const int height = top ? top->height() : this->height();
    m_compact = height < kCompactBelowHeight;
    m_compactHeader->setVisible(m_compact);
    m_fullHeader->setVisible(!m_compact);
    m_fullButtonRow->setVisible(!m_compact);
}

void NavRail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *top = window();
    // When the rail is shown inside a different top-level window, the filter moves from the old
    // window to the new one. QPointer makes the old pointer null if that window was destroyed.
    if (top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        // When the rail is itself the top-level window, resizeEvent already covers it, so no
        // filter is installed.
        if (top && top != this)
            top->installEventFilter(this);
    }
    chooseForm();
}

void NavRail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    chooseForm();
}

bool NavRail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        chooseForm();
    // The event is passed on, never consumed, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvo
