// Pictures of the settings dialog, each tab and the microphone test running, in the light and
// the dark theme, on a display of the program's own:
// build/screenshots/settings-dialog-<tab>-<light|dark>.png. Time stands still on a manual clock.
#include "settings_dialog_fixture.h"

#include "core/providers/local_settings.h"
#include "desktop/features/settings/dialog/application_settings_view.h"
#include "desktop/features/settings/dialog/microphone_section.h"
#include "desktop/features/settings/dialog/microphone_test_box.h"
#include "desktop/widgets/active_theme.h"

#include "screen_pictures.h"
#include "x11_display.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace kelvo;
using namespace std::chrono_literals;

// Q_DECLARE_METATYPE lets QFETCH carry Brightness, so tabs runs once per theme row. Each row
// applies its theme, then builds a fixture with a developer user, two input devices, a version and
// a silence threshold of -42, and opens the dialog. Each picture is taken through
// ScreenPictures::write, which is handed a lambda that puts the dialog into the state to show.
// cleanupTestCase leaves the light theme applied after the last row, which is dark.
Q_DECLARE_METATYPE(kelvo::Brightness)

class TestSettingsDialogPictures : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { applyTheme(buildAppTheme(Brightness::Light)); }

    void tabs_data()
    {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }

    void tabs()
    {
        QFETCH(Brightness, brightness);
        applyTheme(buildAppTheme(brightness));
        test::SettingsDialogFixture f([](UserModelFields &fields) {
            fields.isDeveloper = true;
            fields.patientsSeen = 128;
            fields.modelName = QStringLiteral("gemini-3.8-flash");
            fields.historyPref = QStringLiteral("Keep the HPI to three sentences; lead with the chief complaint.");
        });
        f.script->devices = {{"mic-1", "Built-in Microphone (Analog Stereo)"}, {"mic-2", "USB Headset"}};
        f.version = QStringLiteral("1.4.2");
        f.root->notifier(silenceThresholdProvider).set(-42);
        test::ScreenPictures pictures(QStringLiteral("settings-dialog"), f.clock);
        SettingsDialog *dialog = f.open();
        QVERIFY(dialog);

        // Each name's index is the tab index passed to choose, so "settings" is tab 1, which the
        // microphone picture selects again.
        const QStringList names{"profile", "settings", "note-prefs", "about", "sign-out", "developer"};
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY(pictures.write(names.at(i), brightness, dialog, [&] { dialog->choose(i); }));
        }

        // The Settings tab scrolled to the microphone, a test running and hearing a voice.
        QVERIFY(pictures.write(QStringLiteral("microphone-test"), brightness, dialog, [&] {
            dialog->choose(1);
            f.settle();
            auto *view = qobject_cast<ApplicationSettingsView *>(dialog->content());
            QVERIFY(view);
            MicrophoneTestBox *box = view->microphone()->testBox();
            box->startTest();
            f.settle();
            QVERIFY(box->isTesting());
            for (int n = 0; n < 40; ++n) {
                // The level swings between -42 and -18 around -30: for example, n = 2 gives -30 +
                // 12 * sin(1.4), about -18.2.
                const double level = -30.0 + 12.0 * std::sin(n * 0.7);
                f.recorder().sendAmplitude(Amplitude{level, level});
            }
            // The final amplitude fixes the level shown no matter where the sine stopped.
            f.recorder().sendAmplitude(Amplitude{-18, -18});
            f.settle();
            QScrollBar *scroll = dialog->scrollArea()->verticalScrollBar();
            // Scrolling to the maximum brings the microphone section into view.
            scroll->setValue(scroll->maximum());
        }));
        // Seven pictures are the six tabs plus the microphone test.
        QCOMPARE(pictures.written(), 7);
    }
};

// The display is 1000 by 800.
KELVO_X11_PICTURES_MAIN_SIZED(TestSettingsDialogPictures, 1000, 800)
#include "test_settings_dialog_pictures.moc"
