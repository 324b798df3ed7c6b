/*
 * Drives the routed application's root widget from watched state: build() reruns when a watched
 * provider changes, reinstalling the snackbar messenger key when it changes and applying the theme
 * chosen by the colour mode. The snackbar is a floating label that is placed by hand over the
 * router view when shown and on every resize. To follow the desktop's theme, the widget filters
 * the window handle it is shown in and pushes the palette's brightness into
 * platformBrightnessProvider, which System mode watches.
 */
#include "desktop/app/router_builder.h"

#include "core/providers/local_settings.h"
#include "core/providers/snackbar_provider.h"
#include "core/theme/app_theme.h"
#include "desktop/app/platform_brightness.h"
#include "desktop/router/router_view.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/theme_cross_fade.h"
#include "platform/reporting/user_interaction_recorder.h"

#include <QEvent>
#include <QVBoxLayout>

namespace kelvo {

namespace {

constexpr int snackbarMargin = 12;
constexpr int snackbarMaxWidth = 560;

Brightness brightnessFor(ThemeMode mode, WidgetRef &ref)
{
    switch (mode) {
    case ThemeMode::Light:
        return Brightness::Light;
    case ThemeMode::Dark:
        return Brightness::Dark;
    case ThemeMode::System:
        break;
    }
    // Only System mode watches platformBrightnessProvider; Light and Dark never subscribe to it.
    return ref.watch(platformBrightnessProvider);
}

} // namespace

RouterBuilder::RouterBuilder(QWidget *parent)
    : QWidget(parent)
    , m_view(new RouterView(this))
    , m_snackbar(new PlainLabel(this))
    , m_themeFade(new ThemeCrossFade(this))
    , m_interactions(std::make_unique<reporting::UserInteractionRecorder>())
    , m_ref(this)
{
    setObjectName(QStringLiteral("routerBuilder"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_snackbar->setObjectName(QStringLiteral("snackbar"));
    m_snackbar->setWordWrap(true);
    // Not added to the layout: it floats over the view and placeSnackbar positions it.
    m_snackbar->hide();

    m_ref.setBuild([this] { build(); });
}

RouterBuilder::~RouterBuilder()
{
    // Removes the filter and uninstalls the key, so neither the window nor the key calls back into
    // a destroyed widget.
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    if (m_installedKey)
        m_installedKey->uninstall(this);
}

void RouterBuilder::build()
{
    std::shared_ptr<ScaffoldMessengerKey> key = m_ref.watch(scaffoldMessengerKeyProvider);
    // Keys are compared by pointer: the same instance stays installed, a new one replaces the old,
    // and a null one only uninstalls.
    if (key != m_installedKey) {
        if (m_installedKey)
            m_installedKey->uninstall(this);
        m_installedKey = key;
        if (key)
            key->install(this, this);
    }
    // The theme is rebuilt on every build, but the cross-fade below runs only when the brightness
    // or style sheet differs from the theme in force.
    const AppTheme theme = buildAppTheme(brightnessFor(m_ref.watch(appThemeModeProvider), m_ref));
    // The first build puts its theme in force even when it equals the light theme that
    // activeTheme() gives before any was applied.
    if (!m_themeBuilt || activeTheme().brightness != theme.brightness || activeTheme().styleSheet != theme.styleSheet)
        m_themeFade->change(theme, m_themeBuilt);
    // Set after the change call, so that call received false on the first build (applied at once)
    // and true on every later one (faded).
    m_themeBuilt = true;
    // Restyled on every build so the snackbar takes the inverse surface colours of the current
    // theme.
    m_snackbar->setStyleSheet(QStringLiteral("QLabel#snackbar { background: %1; color: %2; border-radius: 4px;"
                                             " padding: 14px 16px; }")
                                  .arg(theme.colors.inverseSurface.name(), theme.colors.onInverseSurface.name()));
}

QString RouterBuilder::snackbarText() const
{
    // A hidden snackbar reports empty text.
    return m_snackbar->isVisible() ? m_snackbar->text() : QString();
}

void RouterBuilder::showSnackbar(const QString &message)
{
    m_snackbar->setText(message);
    m_snackbar->show();
    // Raised so it paints above the router view, which was added earlier.
    m_snackbar->raise();
    placeSnackbar();
}

void RouterBuilder::hideSnackbar()
{
    m_snackbar->hide();
    m_snackbar->clear();
}

void RouterBuilder::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSnackbar();
}

void RouterBuilder::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The desktop's theme changes reach the windows: watch the one this shows in.
    QWindow *shownIn = window()->windowHandle();
    // Same window: nothing to rewire. A different one, or none, moves the filter off the old
    // window.
    if (shownIn == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = shownIn;
    if (shownIn)
        shownIn->installEventFilter(this);
}

bool RouterBuilder::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on in every case, so the window still handles its own theme change.
    if (watched == m_watchedWindow && event->type() == QEvent::ThemeChange)
        followDesktopTheme();
    return QWidget::eventFilter(watched, event);
}

// The System colour mode follows the desktop's theme.
void RouterBuilder::followDesktopTheme()
{
    // Before the ref has a scope there is no notifier to write to, so the change is dropped; the
    // notifier's first build reads the palette anyway.
    if (m_ref.hasScope())
        m_ref.notifier(platformBrightnessProvider).set(platformBrightness());
}

void RouterBuilder::placeSnackbar()
{
    if (!m_snackbar->isVisible())
        return;
    // For a widget 900 pixels wide this gives min(560, 876) = 560, placed at x = 170; at 300 wide
    // it gives 276 at x = 12; below 24 wide it gives 0.
    const int width = std::min(snackbarMaxWidth, std::max(0, this->width() - 2 * snackbarMargin));
    // The taller of the wrapped height and the size hint, so a long message wraps instead of being
    // cut off.
    const int height = std::max(m_snackbar->heightForWidth(width), m_snackbar->sizeHint().height());
    // Centred horizontally, with its bottom 12 pixels above the widget's bottom edge.
    m_snackbar->setGeometry((this->width() - width) / 2, this->height() - height - snackbarMargin, width, height);
}

} // namespace kelvo
