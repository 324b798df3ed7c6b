/*
 * Builds a frameless, non-modal settings window: a SettingsRail beside a QScrollArea whose single
 * page wraps the current tab's content. build, registered with m_ref, works out the tab list from
 * the profile and keeps the selected index in range. choose handles clicks on the rail. Both go
 * through showTab, which remakes the content only when the tab really changes. While the dialog is
 * shown it filters every application event, so that a click in the opener's window closes it. A
 * hide the application makes removes the filter and schedules deletion.
 */
#include "desktop/features/settings/dialog/settings_dialog.h"

#include "core/providers/hot_key_settings.h"
#include "core/providers/user_stream_provider.h"
#include "core/theme/theme_color.h"
#include "core/theme/theme_kind.h"
#include "desktop/features/settings/dialog/about_view.h"
#include "desktop/features/settings/dialog/application_settings_view.h"
#include "desktop/features/settings/dialog/developer_view.h"
#include "desktop/features/settings/dialog/profile_view.h"
#include "desktop/features/settings/dialog/settings_rail.h"
#include "desktop/features/settings/dialog/sign_out_view.h"
#include "desktop/features/settings/note_preferences/note_preferences_editor.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/rounded_window_shape.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace kelvo {

SettingsDialog::SettingsDialog(QWidget *opener)
    : QDialog(opener, Qt::Dialog | Qt::FramelessWindowHint)
    , m_rail(new SettingsRail(this))
    , m_scroll(new QScrollArea(this))
    , m_ref(this)
{
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("Settings"));
    setModal(false); // a click on the window beside it closes it instead (eventFilter)
    // The dialog paints every pixel: its corners are rounded by its shape.
    new RoundedWindowShape(this, kCornerRadius, RoundedWindowShape::When::Always, this);

    // The window is clamped to the screen's free area. On a screen with 1280 × 480 available it
    // becomes 700 × 480. With no screen it stays 700 × 500.
    QSize size(kMaxWidth, kMaxHeight);
    if (const QScreen *screen = opener ? opener->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    setFixedSize(size);

    auto *row = new QHBoxLayout(this);
    // The 1 px margins leave room for the outline that paintEvent draws around the edge.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    row->addWidget(m_rail);
    // This widget is the 1 px vertical line between the rail and the content. It is painted
    // through its theme-kind property.
    auto *rule = new QWidget(this);
    rule->setProperty(themekind::property, themekind::verticalDivider);
    rule->setAttribute(Qt::WA_StyledBackground);
    rule->setFixedWidth(1);
    row->addWidget(rule);
    // A resizable widget makes the page follow the viewport's width, and with the horizontal bar
    // turned off, content wraps instead of scrolling sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row->addWidget(m_scroll, 1);

    connect(m_rail, &SettingsRail::chosen, this, &SettingsDialog::choose);
    // The style sheet reaches the page by the object name "settingsContent" that showTab gives it.
    // update() repaints the dialog's own surface and outline in the new colours.
    ThemeFollower::attach(this, [this] {
        const ColorScheme &colors = activeTheme().colors;
        const QString surface = styleSheetColor(colors.surface);
        m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: %1; border: none; }"
                                               "QScrollArea > QWidget > QWidget#settingsContent { background: %1; }")
                                    .arg(surface));
        update();
    });
    m_ref.setBuild([this] { build(); });
}

SettingsDialog::~SettingsDialog()
{
    // The filter is removed here too, for a dialog destroyed while shown without a hide. Removing
    // a filter that is not installed does nothing.
    qApp->removeEventFilter(this);
    // The tab's content goes first, while the dialog's scope is still reachable: what it holds
    // unsaved is saved as it goes.
    delete m_scroll->widget(); // still in the dialog: it reaches the scope as it goes
    // The pointer is cleared so content() cannot return a deleted widget.
    m_content = nullptr;
}

void SettingsDialog::build()
{
    const AsyncValue<UserModel> profile = m_ref.watch(userStreamProvider);
    m_ref.watch(numpadEnabledProvider); // a change of the key preset rebuilds the dialog
    // While the profile loads or has failed there is no user, so the list is the five tabs without
    // Developer.
    const UserModel *user = profile.valueOrNull();
    m_tabs = settingsTabsFor(user ? std::optional<UserModel>(*user) : std::nullopt);
    // Example: a developer is on index 5 and the flag is cleared. The list shrinks to five
    // entries, 5 >= 5, and the selection falls back to Profile.
    if (m_selected >= m_tabs.size())
        m_selected = 0; // the developer tab went with the developer flag
    // setTabs emits nothing. showTab returns early for the tab already shown, so a rebuild that
    // keeps the tab also keeps its content.
    m_rail->setTabs(m_tabs, m_selected);
    showTab(m_tabs.at(m_selected));
}

void SettingsDialog::choose(int index)
{
    // An index outside the list is ignored and nothing changes.
    if (index < 0 || index >= m_tabs.size())
        return;
    m_selected = index;
    m_rail->setTabs(m_tabs, m_selected);
    showTab(m_tabs.at(m_selected));
}

void SettingsDialog::showTab(SettingsTab tab)
{
    // Returning early keeps the current content, and whatever it holds, when the same tab comes
    // again, as it does on every rebuild.
    if (m_shownTab == tab)
        return;
    m_shownTab = tab;
    // The old content goes before the new one is made (a microphone test stops, typed text
    // is saved).
    delete m_scroll->widget();
    m_content = nullptr;

    // The page has no parent until setWidget, and from then on the scroll area owns it.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("settingsContent"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(kContentMargin, kContentMargin, kContentMargin, kContentMargin);
    m_content = makeContent(tab);
    column->addWidget(m_content);
    // The Sign Out view gets the whole height, and its own stretches centre its question. Every
    // other tab is pushed to the top.
    if (tab != SettingsTab::signOut)
        column->addStretch(1);
    m_scroll->setWidget(page);
    // A newly shown tab starts at its top, not at the old tab's scroll position.
    m_scroll->verticalScrollBar()->setValue(0);
}

QWidget *SettingsDialog::makeContent(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::profile:
        return new ProfileView;
    case SettingsTab::settings:
        return new ApplicationSettingsView;
    case SettingsTab::notePrefs:
        return new NotePreferencesEditor;
    case SettingsTab::about: {
        auto *about = new AboutView;
        // A close request becomes reject(), which hides the dialog, and hideEvent then deletes it.
        connect(about, &AboutView::closeRequested, this, &QDialog::reject);
        return about;
    }
    case SettingsTab::signOut: {
        auto *signOut = new SignOutView;
        connect(signOut, &SignOutView::closeRequested, this, &QDialog::reject);
        return signOut;
    }
    case SettingsTab::developer:
        return new DeveloperView;
    }
    // This is reached only by a value outside the enumerators. It returns an empty widget rather
    // than a null pointer, which the layout could not take.
    return new QWidget;
}

void SettingsDialog::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = activeTheme().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole rectangle is filled and the window shape rounds the corners. The outline is inset
    // by half a pixel so its 1 px line falls on whole pixels.
    painter.fillRect(rect(), colors.surface);
    painter.setPen(QPen(colors.outlineVariant, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}

void SettingsDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The filter is installed only while the dialog is shown, since it watches every object in the
    // application.
    qApp->installEventFilter(this);
}

void SettingsDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // A hide from the window system, such as a minimise, keeps the dialog. Only hides the
    // application makes, through close, reject or hide(), end it.
    if (event->spontaneous())
        return;
    // Closed, or taken away with the window going compact: the dialog is done.
    qApp->removeEventFilter(this);
    deleteLater();
}

bool SettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A press inside the dialog does not match, because the dialog is its own window. Only presses
    // on widgets in the opener's window close it.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && parentWidget()) {
        const QWidget *target = static_cast<QWidget *>(watched);
        if (target->window() == parentWidget()->window()) {
            // A click beside the dialog closes it and goes no further.
            reject();
            // Returning true stops the press, so the widget under it never receives it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

SettingsDialog *openSettingsDialog(QWidget *opener)
{
    // raise and activateWindow bring the new dialog in front and give it the keyboard.
    auto *dialog = new SettingsDialog(opener);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

} // namespace kelvo
