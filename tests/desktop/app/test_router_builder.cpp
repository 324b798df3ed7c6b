// The routed application's root component: the router's first screen, the snackbar messenger's
// messages at the bottom of the window for their time, and the theme of the physician's choice.
// Pictures of a message in light and dark go to build/screenshots/.

#include "../router/gate_fixture.h"
#include "fake_window_manager.h"

#include "core/providers/local_settings.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/providers/snackbar_provider.h"
#include "desktop/app/router_builder.h"
#include "desktop/router/go_router.h"
#include "desktop/router/router_view.h"
#include "desktop/widgets/active_theme.h"
#include "platform/async/manual_clock.h"
#include "platform/system/qsettings_preference_store.h"
#include "platform/window/window_manager.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;
using namespace std::chrono_literals;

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
};

QTEST_MAIN(TestRouterBuilder)
#include "test_router_builder.moc"
