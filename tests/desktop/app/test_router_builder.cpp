// The routed application's root component: the router's first screen, the snackbar messenger's
// messages at the bottom of the window for their time, and the theme of the physician's choice,
// cross-faded over 200 ms on the manual clock. Pictures of a message in light and dark, and of a
// fade half-way, go to build/screenshots/.

#include "../router/gate_fixture.h"
#include "fake_window_manager.h"

#include "core/providers/local_settings.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/providers/snackbar_provider.h"
#include "desktop/app/router_builder.h"
#include "desktop/router/go_router.h"
#include "desktop/router/router_view.h"
#include "desktop/app/platform_brightness.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/theme_cross_fade.h"
#include "platform/async/manual_clock.h"
#include "platform/system/qsettings_preference_store.h"
#include "platform/window/window_manager.h"

#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;
using namespace std::chrono_literals;

namespace {

// Whether `colour` lies within `tolerance` of `from` blended towards `to` by `progress`, in
// every channel.
bool near(const QColor &colour, const QColor &from, const QColor &to, double progress, int tolerance = 6)
{
    const auto mix = [progress](int a, int b) { return a + (b - a) * progress; };
    return std::abs(colour.red() - mix(from.red(), to.red())) <= tolerance
           && std::abs(colour.green() - mix(from.green(), to.green())) <= tolerance
           && std::abs(colour.blue() - mix(from.blue(), to.blue())) <= tolerance;
}

} // namespace

class TestRouterBuilder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    ManualClock m_clock;
    std::unique_ptr<ScopedClock> m_installed;
    std::shared_ptr<FakeConnectivityMonitor> m_monitor;
    std::unique_ptr<Scope> m_scope;
    std::unique_ptr<QWidget> m_window;
    RouterBuilder *m_builder = nullptr;

    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    void savePicture(const QString &name)
    {
        const QString folder = qEnvironmentVariable("KELVO_BINARY_DIR") + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        QVERIFY(m_window->grab().save(folder + QStringLiteral("/router-builder-%1.png").arg(name)));
    }

private slots:
    void init()
    {
        m_installed = std::make_unique<ScopedClock>(m_clock);
        WindowManager::setInstance(std::make_shared<FakeWindowManager>());
        m_monitor = std::make_shared<FakeConnectivityMonitor>();
        QList<Override> overrides = gateOverrides(m_monitor);
        overrides << sharedPreferencesProvider.overrideWithValue(std::shared_ptr<PreferenceStore>(
            std::make_shared<QSettingsPreferenceStore>(m_folder.filePath(QStringLiteral("preferences.ini")))));
        m_scope = std::make_unique<Scope>(overrides);
        m_window = std::make_unique<QWidget>();
        m_scope->attachTo(m_window.get());
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_builder = new RouterBuilder(m_window.get());
        layout->addWidget(m_builder);
        m_window->resize(800, 600);
        m_window->show();
        settle();
    }

    void cleanup()
    {
        m_window.reset();
        m_scope.reset();
        WindowManager::setInstance(nullptr);
        m_installed.reset();
    }

    // The first build puts the theme in force on the application, even the light theme that a
    // process starts with before any was applied. First here, while no test has applied one.
    void firstThemeInForceOnTheApplication()
    {
        QVERIFY(!activeTheme().styleSheet.isEmpty());
        QCOMPARE(qApp->styleSheet(), activeTheme().styleSheet);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), activeTheme().palette.color(QPalette::Window));
    }

    void showsTheRoutersFirstScreen()
    {
        QCOMPARE(m_scope->read(goRouterProvider)->state().uri, QStringLiteral("/login"));
        QVERIFY(m_builder->routerView()->content());
    }

    void showsSnackbarMessagesForTheirTime()
    {
        m_scope->read(snackbarMessageProvider)->setMessage(QStringLiteral("Failed to delete patient"));
        settle();
        QCOMPARE(m_builder->snackbarText(), QStringLiteral("Failed to delete patient"));
        const QWidget *bar = m_builder->findChild<QWidget *>(QStringLiteral("snackbar"));
        QVERIFY(bar);
        QVERIFY(bar->geometry().bottom() < m_builder->height());
        QVERIFY(bar->geometry().bottom() > m_builder->height() - 30);
        QVERIFY(qAbs(bar->geometry().center().x() - m_builder->width() / 2) <= 1);
        savePicture(QStringLiteral("snackbar-light"));

        m_clock.advance(3100ms);
        settle();
        QCOMPARE(m_builder->snackbarText(), QString());
    }

    void followsTheThemeMode()
    {
        m_scope->notifier(appThemeModeProvider).set(ThemeMode::Dark);
        settle();
        QCOMPARE(activeTheme().brightness, Brightness::Dark);
        m_scope->read(snackbarMessageProvider)->setMessage(QStringLiteral("Note copied to clipboard"));
        settle();
        savePicture(QStringLiteral("snackbar-dark"));

        m_scope->notifier(appThemeModeProvider).set(ThemeMode::Light);
        settle();
        QCOMPARE(activeTheme().brightness, Brightness::Light);
    }

    void themeChangeCrossFades_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("secondChange"); // back to `from` half-way through the fade
        QTest::newRow("light to dark") << "light" << "dark" << false;
        QTest::newRow("dark to light") << "dark" << "light" << false;
        QTest::newRow("system follows the desktop") << "system light" << "system dark" << false;
        QTest::newRow("second change during the fade") << "light" << "dark" << true;
    }

    // A change of the theme shows the screen as it was, fading linearly to the new theme over
    // 200 ms; a second change half-way starts from what is shown then, without a jump.
    void themeChangeCrossFades()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, secondChange);
        const auto choose = [this](const QString &setting) {
            const bool system = setting.startsWith(QLatin1String("system"));
            const bool dark = setting.endsWith(QLatin1String("dark"));
            if (system)
                m_scope->notifier(platformBrightnessProvider).set(dark ? Brightness::Dark : Brightness::Light);
            m_scope->notifier(appThemeModeProvider).set(system ? ThemeMode::System : dark ? ThemeMode::Dark : ThemeMode::Light);
            settle();
        };
        const auto shown = [this] { return m_window->grab().toImage().pixelColor(5, 5); };
        ThemeCrossFade *fade = m_builder->themeFade();

        choose(from);
        m_clock.advance(ThemeCrossFade::kDuration);
        settle();
        QVERIFY(!fade->isFading());
        const QColor before = shown();
        const Brightness fromBrightness = activeTheme().brightness;

        choose(to);
        QVERIFY(fade->isFading());
        QCOMPARE(fade->oldOpacity(), 1.0);
        QVERIFY(activeTheme().brightness != fromBrightness); // in force at once, under the picture
        QCOMPARE(shown(), before);

        m_clock.advance(100ms);
        settle();
        const double halfway = 1.0 - fade->oldOpacity();
        QVERIFY2(halfway > 0.4 && halfway < 0.6, qPrintable(QString::number(halfway)));
        const QColor middle = shown();
        savePicture(QStringLiteral("theme-fade-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));

        if (!secondChange) {
            m_clock.advance(ThemeCrossFade::kDuration - 100ms - 1ms);
            settle();
            QVERIFY(fade->isFading());
            m_clock.advance(1ms);
            settle();
            QVERIFY(!fade->isFading());
            QVERIFY(!m_window->findChild<QWidget *>(QStringLiteral("themeCrossFade")));
            const QColor after = shown();
            QVERIFY(after != before);
            QVERIFY2(near(middle, before, after, halfway),
                     qPrintable(middle.name() + QLatin1Char(' ') + before.name() + QLatin1Char(' ') + after.name()));
            return;
        }

        // Back half-way: the fade starts again from the blend on the screen.
        choose(from);
        QVERIFY(fade->isFading());
        QCOMPARE(fade->oldOpacity(), 1.0);
        QCOMPARE(activeTheme().brightness, fromBrightness);
        QVERIFY(near(shown(), middle, middle, 0.0, 1));
        m_clock.advance(100ms);
        settle();
        const double second = 1.0 - fade->oldOpacity();
        QVERIFY(near(shown(), middle, before, second));
        m_clock.advance(ThemeCrossFade::kDuration);
        settle();
        QVERIFY(!fade->isFading());
        QCOMPARE(shown(), before);
    }

    // A change of the desktop's theme is read from the desktop's own palette, not from the
    // dark one the application put in force: offscreen, the desktop is light.
    void systemModeReadsTheDesktopsPalette()
    {
        m_scope->notifier(appThemeModeProvider).set(ThemeMode::Dark);
        settle();
        QCOMPARE(platformBrightness(), Brightness::Light);
        QCOMPARE(activeTheme().brightness, Brightness::Dark); // still ours after the reading
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), activeTheme().palette.color(QPalette::Window));

        m_scope->notifier(platformBrightnessProvider).set(Brightness::Dark);
        m_scope->notifier(appThemeModeProvider).set(ThemeMode::System);
        settle();
        QCOMPARE(activeTheme().brightness, Brightness::Dark);
        QVERIFY(m_window->windowHandle());
        QEvent themeChange(QEvent::ThemeChange);
        QCoreApplication::sendEvent(m_window->windowHandle(), &themeChange);
        settle();
        QCOMPARE(m_scope->read(platformBrightnessProvider), Brightness::Light);
        QCOMPARE(activeTheme().brightness, Brightness::Light);
    }

    // The first theme is put in force at once; no fade covers the first screen.
    void firstThemeWithoutFade()
    {
        QVERIFY(!m_builder->themeFade()->isFading());
        QVERIFY(!m_window->findChild<QWidget *>(QStringLiteral("themeCrossFade")));
    }
};

QTEST_MAIN(TestRouterBuilder)
#include "test_router_builder.moc"
