// The settings dialog over a live profile, a fake recorder and player, a recording sign-out and
// browser, on a manual clock: the tabs and their reset, the profile, the theme and tutorial,
// the microphone settings and test, About, sign-out and its refusals, the developer tools, and
// how the dialog closes.
#include "settings_dialog_fixture.h"

#include "core/providers/ai_session_state.h"
#include "core/providers/note_preferences.h"
#include "core/providers/onboarding_completed.h"
#include "desktop/features/recording_indicators/recording_visualizer.h"
#include "desktop/features/gates/location_selector.h"
#include "desktop/features/settings/dialog/about_view.h"
#include "desktop/features/settings/dialog/application_settings_view.h"
#include "desktop/features/settings/dialog/developer_view.h"
#include "desktop/features/settings/dialog/info_row.h"
#include "desktop/features/settings/dialog/microphone_section.h"
#include "desktop/features/settings/dialog/microphone_test_box.h"
#include "desktop/features/settings/dialog/outlined_dropdown.h"
#include "desktop/features/settings/dialog/profile_avatar.h"
#include "desktop/features/settings/dialog/profile_view.h"
#include "desktop/features/settings/dialog/settings_rail.h"
#include "desktop/features/settings/dialog/sign_out_view.h"
#include "desktop/features/settings/dialog/silence_sensitivity.h"
#include "desktop/features/settings/dialog/wrap_list_tile.h"
#include "desktop/features/settings/hot_keys/hot_key_config_widget.h"
#include "desktop/features/settings/note_preferences/note_insertion_order_manager.h"
#include "desktop/features/settings/note_preferences/note_order_row.h"
#include "desktop/features/settings/note_preferences/note_preferences_editor.h"
#include "desktop/features/settings/note_preferences/text_section_field.h"
#include "desktop/features/settings/note_preferences/preference_text_field.h"
#include "desktop/router/root_navigator.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/segmented_choice.h"
#include "platform/log/console_log.h"
#include "platform/system/app_restarter.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <limits>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

// Returns null when the dialog is gone (the QPointer is cleared) or when its content is another
// view.
template<typename View>
View *shown(const test::SettingsDialogFixture &f)
{
    return f.dialog ? qobject_cast<View *>(f.dialog->content()) : nullptr;
}

QStringList railLabels(const SettingsDialog *dialog)
{
    QStringList labels;
    // Reads each rail entry's text in rail order.
    for (int i = 0; i < dialog->rail()->count(); ++i)
        labels.append(dialog->rail()->entry(i)->text());
    return labels;
}

QStringList rowTexts(const ProfileView *view)
{
    QStringList texts;
    // Each row becomes "label=value". For example "Patients seen:=0".
    for (const InfoRow *row : view->rows())
        texts.append(row->label() + QLatin1Char('=') + row->value());
    return texts;
}

// The Settings tab's microphone test, shown.
MicrophoneTestBox *openMicrophoneTest(test::SettingsDialogFixture &f)
{
    // Index 1 is the Settings tab.
    f.open();
    f.dialog->choose(1);
    f.settle();
    auto *view = shown<ApplicationSettingsView>(f);
    // Returns null when the Settings view is not shown.
    return view ? view->microphone()->testBox() : nullptr;
}

class CountingRestarter final : public AppRestarter
{
public:
    // Counts each call and reports success. restartAfterError reports failure and is not counted.
    bool restart() override
    {
        ++restarts;
        return true;
    }
    bool restartAfterError() override { return false; }
    // Read by developerTools to see that the Restart tile reached this restarter.
    int restarts = 0;
};

} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void tabs_data()
    {
        QTest::addColumn<bool>("developer");
        QTest::addColumn<QStringList>("labels");
        // The developer row appends "Developer" after these five, at index 5.
        const QStringList five{"Profile", "Settings", "Note Prefs", "About", "Sign Out"};
        QTest::newRow("physician") << false << five;
        QTest::newRow("developer") << true << (QStringList(five) << "Developer");
    }

    // Five tabs for every physician, six for a developer; the dialog opens on the profile.
    void tabs()
    {
        QFETCH(bool, developer);
        QFETCH(QStringList, labels);
        // The fixture takes a function that edits the profile's fields before the dialog opens.
        test::SettingsDialogFixture f([&](UserModelFields &fields) { fields.isDeveloper = developer; });
        SettingsDialog *dialog = f.open();
        QVERIFY(dialog->isVisible());
        QCOMPARE(railLabels(dialog), labels);
        QCOMPARE(dialog->selectedIndex(), 0);
        QVERIFY(shown<ProfileView>(f));
        QCOMPARE(dialog->size(), QSize(700, 500));
        // The tab text is returned as the key string itself.
        QCOMPARE(settingsTabText(SettingsTab::notePrefs), QStringLiteral("_SettingsTab.notePrefs"));
        // Each tab's plain icon and selected icon must name an existing material icon. The failure
        // message names the missing icon.
        for (SettingsTab tab : dialog->tabs()) {
            QVERIFY2(materialicon::exists(settingsTabIcon(tab)), qPrintable(settingsTabIcon(tab)));
            QVERIFY2(materialicon::exists(settingsTabSelectedIcon(tab)), qPrintable(settingsTabSelectedIcon(tab)));
        }

        // A click on rail entry 2 selects Note Prefs. After it only that entry is checked.
        QTest::mouseClick(dialog->rail()->entry(2), Qt::LeftButton);
        f.settle();
        QCOMPARE(dialog->selectedIndex(), 2);
        QVERIFY(shown<NotePreferencesEditor>(f));
        QVERIFY(dialog->rail()->entry(2)->isChecked());
        QVERIFY(!dialog->rail()->entry(0)->isChecked());
    }

    // The developer tab shown when the profile loses its developer flag: the dialog goes back
    // to the profile.
    void developerTabResets()
    {
        test::SettingsDialogFixture f([](UserModelFields &fields) { fields.isDeveloper = true; });
        f.open();
        f.dialog->choose(5);
        f.settle();
        QVERIFY(shown<DeveloperView>(f));
        // After the flag is lost, the tab list and the rail both shrink to five, and the selection
        // moves to index 0.
        f.changeProfile([](UserModelFields &fields) { fields.isDeveloper = false; });
        QCOMPARE(f.dialog->tabs().size(), 5);
        QCOMPARE(f.dialog->rail()->count(), 5);
        QCOMPARE(f.dialog->selectedIndex(), 0);
        QVERIFY(shown<ProfileView>(f));
    }

    void profile_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QStringList>("rows");
        const QStringList names{"First Name=Ada", "Last Name=Lovelace"};
        // An absent patient count still shows the row, as "0".
        QTest::newRow("patients seen absent") << "plain" << (QStringList(names) << "Patients seen:=0");
        // The Developer Mode and Debug Mode rows appear only with their flags set. They follow the
        // count row.
        QTest::newRow("flags and count")
            << "flags" << (QStringList(names) << "Patients seen:=42" << "Developer Mode=Enabled" << "Debug Mode=Enabled");
        // An empty photo address still gives a Photo URL row, with an empty value.
        QTest::newRow("empty photo address") << "empty photo" << (QStringList(names) << "Patients seen:=0" << "Photo URL=");
    }

    void profile()
    {
        QFETCH(QString, profile);
        QFETCH(QStringList, rows);
        // "plain" leaves the fixture's default fields as they are.
        test::SettingsDialogFixture f([&](UserModelFields &fields) {
            if (profile == QLatin1String("flags")) {
                fields.patientsSeen = 42;
                fields.isDeveloper = true;
                fields.debugMode = true;
            } else if (profile == QLatin1String("empty photo")) {
                fields.photoURL = QString();
            }
        });
        f.open();
        auto *view = shown<ProfileView>(f);
        QVERIFY(view);
        QCOMPARE(view->nameText(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(view->emailText(), QStringLiteral("doctor@example.invalid"));
        QCOMPARE(rowTexts(view), rows);
        // The avatar shows the person icon in all three rows.
        QVERIFY(!view->avatar()->showsPicture()); // the person icon
    }

    void profileLoading()
    {
        test::SettingsDialogFixture f;
        // Set before open(), so the profile stream has no value yet when the view is built.
        f.profileLoading = true;
        f.open();
        QVERIFY(shown<ProfileView>(f)->isLoading());
        f.profiles.add(UserModel(f.fields));
        f.settle();
        QVERIFY(!shown<ProfileView>(f)->isLoading());
        QCOMPARE(shown<ProfileView>(f)->nameText(), QStringLiteral("Ada Lovelace"));
        // An error after a value replaces the name with the error text, prefixed "Error loading
        // user info: ".
        f.profiles.addError(AsyncError{nullptr, QStringLiteral("PERMISSION_DENIED")});
        f.settle();
        QCOMPARE(shown<ProfileView>(f)->errorText(), QStringLiteral("Error loading user info: PERMISSION_DENIED"));
    }

    // The theme segments follow the stored mode and store the chosen one; the tutorial clears
    // the onboarding flag in the profile.
    void themeAndTutorial()
    {
        test::SettingsDialogFixture f;
        f.root->notifier(appThemeModeProvider).set(ThemeMode::Light);
        f.open();
        f.dialog->choose(1);
        f.settle();
        auto *view = shown<ApplicationSettingsView>(f);
        QVERIFY(view);
        QCOMPARE(view->themeChoice()->count(), 3);
        QCOMPARE(view->themeChoice()->segment(0)->text(), QStringLiteral("System"));
        // The stored Light mode selects segment 1, because segment 0 is System.
        QCOMPARE(view->themeChoice()->selectedIndex(), 1);
        QTest::mouseClick(view->themeChoice()->segment(2), Qt::LeftButton);
        f.settle();
        QCOMPARE(f.root->read(appThemeModeProvider), ThemeMode::Dark);
        // The choice is kept both in the provider and as "dark" in the store.
        QCOMPARE(f.store->text(QStringLiteral("themeMode")), std::optional<QString>(QStringLiteral("dark")));
        QCOMPARE(view->themeChoice()->selectedIndex(), 2);

        QVERIFY(view->hotKeys()->showHeader());
        QCOMPARE(view->locationSelector()->shownLocation(), std::optional<Locations>(Locations::us));
        // Activation index 1 writes the Canada location. The same write carries the model name.
        view->locationSelector()->dropdown()->activated(1);
        f.settle();
        QVERIFY(!f.writes.isEmpty());
        QCOMPARE(f.writes.last().value(QStringLiteral("location")).toString(), QStringLiteral("northamerica-northeast1"));
        QCOMPARE(f.writes.last().value(QStringLiteral("modelName")).toString(), QStringLiteral("gemini-3.5-flash"));

        // A listener is held so the provider is watched while the button changes it.
        Subscription keep = f.root->listen(onBoardingCompletedProvider, [](bool) {});
        QTest::mouseClick(view->tutorialButton(), Qt::LeftButton);
        f.settle();
        QCOMPARE(f.root->read(onBoardingCompletedProvider), false);
        QVERIFY(!f.writes.isEmpty());
        // The tutorial is started by writing false to the profile's onboarding flag.
        QCOMPARE(f.writes.last().value(QStringLiteral("onBoardingCompleted")).toBool(), false);
    }

    // The stored device when it is listed, else the first (storing nothing); a choice stores it.
    void inputDevice_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shownId");
        QTest::newRow("stored and listed") << "mic-2" << "mic-2";
        // A stored id that is no longer listed falls back to the first device in the drop-down.
        QTest::newRow("stored, no longer listed") << "mic-gone" << "mic-1";
        QTest::newRow("nothing stored") << QString() << "mic-1";
    }

    void inputDevice()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shownId);
        test::SettingsDialogFixture f;
        f.script->devices = {{"mic-1", "Desk microphone"}, {"mic-2", "Headset"}};
        if (!stored.isEmpty())
            f.root->notifier(selectedMicrophoneIdProvider).set(stored);
        f.open();
        f.dialog->choose(1);
        f.settle();
        MicrophoneSection *section = shown<ApplicationSettingsView>(f)->microphone();
        QVERIFY(!section->isLoadingDevices());
        OutlinedDropdown *dropdown = section->deviceDropdown();
        QCOMPARE(dropdown->label(), QStringLiteral("Select Input Device"));
        QCOMPARE(dropdown->count(), 2);
        QCOMPARE(dropdown->itemText(1), QStringLiteral("Headset"));
        QCOMPARE(dropdown->shownValue(), shownId);
        // Showing a fallback device stores nothing. The provider still holds what was stored, or
        // nullopt when nothing was stored.
        QCOMPARE(f.root->read(selectedMicrophoneIdProvider), stored.isEmpty() ? std::nullopt : std::optional<QString>(stored));

        // Only an explicit pick stores the id, both in the provider and in the preference store.
        dropdown->activated(1);
        f.settle();
        QCOMPARE(f.root->read(selectedMicrophoneIdProvider), std::optional<QString>(QStringLiteral("mic-2")));
        QCOMPARE(f.store->text(QStringLiteral("selectedMicrophoneId")), std::optional<QString>(QStringLiteral("mic-2")));
    }

    // The test records from the device the dropdown shows: the stored one while it is listed,
    // else the first of the fresh list; the stored choice is left as it is.
    void microphoneTestDevice_data() { inputDevice_data(); }

    void microphoneTestDevice()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shownId);
        test::SettingsDialogFixture f;
        f.script->devices = {{"mic-1", "Desk microphone"}, {"mic-2", "Headset"}};
        if (!stored.isEmpty())
            f.root->notifier(selectedMicrophoneIdProvider).set(stored);
        MicrophoneTestBox *box = openMicrophoneTest(f);
        QVERIFY(box);
        QTest::mouseClick(box->button(), Qt::LeftButton);
        f.settle();
        QCOMPARE(box->state(), MicrophoneTestBox::State::Testing);
        QCOMPARE(f.script->streamConfigs.size(), 1);
        // The stream opens on the device the drop-down shows. The stored choice stays as it was.
        QCOMPARE(f.script->streamConfigs.first().device->id, shownId);
        QCOMPARE(f.root->read(selectedMicrophoneIdProvider), stored.isEmpty() ? std::nullopt : std::optional<QString>(stored));
        // The test's own limit stops it after 10 s on the manual clock.
        f.clock.advance(10s);
        f.settle();
        QCOMPARE(f.script->stops, 1);
        QVERIFY(f.escaped.isEmpty());
    }

    void sensitivityWords_data()
    {
        QTest::addColumn<double>("threshold");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("text");
        QTest::newRow("-50") << -50.0 << "High" << "-50.0 dB";
        // The bounds: values below -40 read High, -40 to -20 read Medium, and values above -20
        // read Low. The rows -41, -40, -20 and -19 check both edges.
        QTest::newRow("-41") << -41.0 << "High" << "-41.0 dB";
        QTest::newRow("-40") << -40.0 << "Medium" << "-40.0 dB";
        QTest::newRow("-30") << -30.0 << "Medium" << "-30.0 dB";
        QTest::newRow("-20") << -20.0 << "Medium" << "-20.0 dB";
        QTest::newRow("-19") << -19.0 << "Low" << "-19.0 dB";
        // NaN passes no comparison and lands on Medium. Its text column is not checked.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "Medium" << "nan dB";
    }

    void sensitivityWords()
    {
        QFETCH(double, threshold);
        QFETCH(QString, word);
        QFETCH(QString, text);
        QCOMPARE(silenceSensitivityWord(threshold), word);
        // The text has one decimal place followed by " dB".
        if (!std::isnan(threshold))
            QCOMPARE(silenceThresholdText(threshold), text);
    }

    // The slider takes whole dB values from -50 to -10 and stores every change.
    void silenceSlider()
    {
        test::SettingsDialogFixture f;
        f.open();
        f.dialog->choose(1);
        f.settle();
        MicrophoneSection *section = shown<ApplicationSettingsView>(f)->microphone();
        QSlider *slider = section->thresholdSlider();
        QCOMPARE(slider->minimum(), -50);
        QCOMPARE(slider->maximum(), -10);
        QCOMPARE(slider->singleStep(), 1);
        QCOMPARE(slider->value(), -30);
        QCOMPARE(section->thresholdText(), QStringLiteral("-30.0 dB"));
        QCOMPARE(section->sensitivityText(), QStringLiteral("Sensitivity: Medium"));

        slider->setFocus();
        // One press of Left takes the default -30 to -31. That reaches the provider and is stored
        // as a real number.
        QTest::keyClick(slider, Qt::Key_Left);
        f.settle();
        QCOMPARE(f.root->read(silenceThresholdProvider), -31.0);
        QCOMPARE(f.store->real(QStringLiteral("silenceThreshold")), std::optional<double>(-31.0));
        slider->setValue(-41);
        f.settle();
        QCOMPARE(section->sensitivityText(), QStringLiteral("Sensitivity: High"));
        QCOMPARE(section->thresholdText(), QStringLiteral("-41.0 dB"));
        // QSlider clamps -100 to its minimum -50 and 0 to its maximum -10. The stored threshold
        // follows the clamped value.
        slider->setValue(-100);
        f.settle();
        QCOMPARE(f.root->read(silenceThresholdProvider), -50.0);
        slider->setValue(0);
        f.settle();
        QCOMPARE(f.root->read(silenceThresholdProvider), -10.0);
        QCOMPARE(section->sensitivityText(), QStringLiteral("Sensitivity: Low"));
    }

    void microphoneTestStops_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("after ten seconds") << false;
        QTest::newRow("Stop & Play") << true;
    }

    // A test records from the chosen device, shows the test recorder's levels, and stops after
    // ten seconds or at "Stop & Play", then plays back the WAV; a stopped test's timer never
    // fires.
    void microphoneTestStops()
    {
        QFETCH(bool, byButton);
        test::SettingsDialogFixture f;
        f.script->devices = {{"mic-1", "Desk microphone"}, {"mic-2", "Headset"}};
        f.root->notifier(selectedMicrophoneIdProvider).set(QStringLiteral("mic-2"));
        MicrophoneTestBox *box = openMicrophoneTest(f);
        QVERIFY(box);
        QCOMPARE(box->button()->text(), QStringLiteral("Start Test"));
        QCOMPARE(box->hintText(), QStringLiteral("Click Start to test your microphone quality."));

        QTest::mouseClick(box->button(), Qt::LeftButton);
        f.settle();
        QCOMPARE(box->state(), MicrophoneTestBox::State::Testing);
        QCOMPARE(box->button()->text(), QStringLiteral("Stop && Play")); // shown as "Stop & Play"
        QCOMPARE(box->headerText(), QStringLiteral("Test Microphone Recording... (Max 10s)"));
        QCOMPARE(f.script->streamConfigs.size(), 1);
        // The test records at 16000 Hz from the stored device, mic-2.
        QCOMPARE(f.script->streamConfigs.first().sampleRate, 16000);
        QCOMPARE(f.script->streamConfigs.first().device->id, QStringLiteral("mic-2"));

        // The visualizer shows the test recorder's levels.
        QVERIFY(box->visualizer());
        QCOMPARE(box->visualizer()->size(), QSize(300, 40));
        QVERIFY(!box->visualizer()->hasVoice());
        // A -20 dB level is enough for the visualizer to show voice.
        f.recorder().sendAmplitude(Amplitude{-20, -20});
        f.settle();
        QVERIFY(box->visualizer()->hasVoice());

        f.recorder().sendChunk(QByteArray(3200, '\x10')); // heard at the scripted -20 dB
        f.settle();
        if (byButton) {
            // The button path stops the test before the 10 s limit.
            f.clock.advance(9s);
            QTest::mouseClick(box->button(), Qt::LeftButton);
        } else {
            // At 9999 ms the test is still running. One more millisecond reaches exactly 10 s and
            // stops it.
            f.clock.advance(9999ms);
            f.settle();
            QCOMPARE(box->state(), MicrophoneTestBox::State::Testing);
            f.clock.advance(1ms);
        }
        f.settle();
        QCOMPARE(box->state(), MicrophoneTestBox::State::Idle);
        // The visualizer is removed when the test stops.
        QVERIFY(!box->visualizer());
        QCOMPARE(f.script->stops, 1);
        QCOMPARE(f.playerLog->played.size(), 1);
        QCOMPARE(f.playerLog->types, QStringList{"wav"});
        QCOMPARE(f.playerLog->played.first().left(4), QByteArray("RIFF"));
        // A 44-byte header comes before the sound, so the bytes from offset 44 must be exactly the
        // chunk that was sent.
        QCOMPARE(f.playerLog->played.first().mid(44), QByteArray(3200, '\x10'));
        // A further 20 s brings no second stop and no second playback, so no timer from the
        // stopped test fires.
        f.clock.advance(20s);
        f.settle();
        QCOMPARE(f.script->stops, 1);
        QCOMPARE(f.playerLog->played.size(), 1);
        QVERIFY(f.escaped.isEmpty());
    }

    // Without an input device or without permission the test stays idle and says so.
    void microphoneTestRefused_data()
    {
        QTest::addColumn<bool>("noDevice");
        QTest::addColumn<QString>("message");
        QTest::newRow("no input device") << true << "No microphone found. Connect a microphone and try again.";
        QTest::newRow("no permission") << false << "Kelvo has no access to the microphone. Allow it and try again.";
    }

    void microphoneTestRefused()
    {
        QFETCH(bool, noDevice);
        QFETCH(QString, message);
        test::SettingsDialogFixture f;
        // No listed devices and no permission are each refused before a stream opens.
        if (noDevice)
            f.script->devices.clear();
        else
            f.script->permission = false;
        MicrophoneTestBox *box = openMicrophoneTest(f);
        QTest::mouseClick(box->button(), Qt::LeftButton);
        f.settle();
        QCOMPARE(box->state(), MicrophoneTestBox::State::Idle);
        QCOMPARE(box->button()->text(), QStringLiteral("Start Test"));
        QVERIFY(box->button()->isEnabled());
        QVERIFY(f.script->streamConfigs.isEmpty());
        // The same message goes to a snack bar and to the box's hint.
        QCOMPARE(f.snackbars.shown, QStringList{message});
        QCOMPARE(box->hintText(), message);
        // 11 s later there is still no stop and no playback, so the refused test started no timer.
        f.clock.advance(11s);
        f.settle();
        QCOMPARE(f.script->stops, 0);
        QVERIFY(f.playerLog->played.isEmpty());
    }

    // A second "Start Test" while the first one starts is ignored: one stream, one timer.
    void secondStartIsIgnored()
    {
        test::SettingsDialogFixture f;
        MicrophoneTestBox *box = openMicrophoneTest(f);
        f.playerLog->stopGate = std::make_shared<OneShotEvent>(); // the start waits on the player
        box->startTest();
        f.settle();
        // While the start waits on the player, the box is in Starting with its button disabled.
        QCOMPARE(box->state(), MicrophoneTestBox::State::Starting);
        QVERIFY(!box->button()->isEnabled());
        // Neither a direct startTest nor a click does anything while the box is Starting.
        box->startTest();
        QTest::mouseClick(box->button(), Qt::LeftButton);
        f.playerLog->stopGate->fire();
        f.settle();
        QCOMPARE(box->state(), MicrophoneTestBox::State::Testing);
        // A start while the box is Testing is ignored as well, so exactly one stream opens.
        box->startTest();
        f.settle();
        QCOMPARE(f.script->streamConfigs.size(), 1);
        // A single timer gives a single stop.
        f.clock.advance(10s);
        f.settle();
        QCOMPARE(f.script->stops, 1);
        QVERIFY(f.escaped.isEmpty());
    }

    // Another tab, or the dialog closing, while a test runs: the recording is stopped and its
    // sound discarded; the player is released.
    void leavingStopsTheTest_data()
    {
        QTest::addColumn<bool>("closeDialog");
        QTest::newRow("another tab") << false;
        QTest::newRow("dialog closed") << true;
    }

    void leavingStopsTheTest()
    {
        QFETCH(bool, closeDialog);
        test::SettingsDialogFixture f;
        MicrophoneTestBox *box = openMicrophoneTest(f);
        box->startTest();
        f.settle();
        f.recorder().sendChunk(QByteArray(320, '\x10'));
        f.settle();
        if (closeDialog)
            f.dialog->reject();
        else
            f.dialog->choose(0);
        f.settle();
        QCOMPARE(f.script->stops, 1);
        QVERIFY(f.playerLog->played.isEmpty());
        // The recorded chunk is never played. The player is disposed once.
        QCOMPARE(f.playerLog->disposals, 1);
        QCOMPARE(bool(f.dialog), !closeDialog);
        // After 10 s there is no second stop, so the test's timer died with it.
        f.clock.advance(10s);
        f.settle();
        QCOMPARE(f.script->stops, 1);
        QVERIFY(f.escaped.isEmpty());
    }

    void aboutVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("shown");
        QTest::newRow("read") << "1.4.2" << false << "1.4.2";
        // An empty version and an unreadable version both show "0.3.4" instead.
        QTest::newRow("empty") << "" << false << "0.3.4";
        QTest::newRow("unreadable") << "" << true << "0.3.4";
    }

    void aboutVersion()
    {
        QFETCH(QString, version);
        QFETCH(bool, fails);
        QFETCH(QString, shown);
        test::SettingsDialogFixture f;
        f.version = version;
        f.versionFails = fails;
        f.open();
        f.dialog->choose(3);
        f.settle();
        // The global qualifier is needed because the local QString shown hides the template shown.
        auto *about = ::shown<AboutView>(f);
        QVERIFY(about);
        QVERIFY(!about->isReadingVersion());
        QCOMPARE(about->versionText(), shown);
    }

    // The web-host row closes the dialog, then opens the host's start page 200 ms later, when
    // it can be opened.
    void aboutLink_data()
    {
        QTest::addColumn<bool>("openable");
        QTest::newRow("opens") << true;
        QTest::newRow("cannot open") << false;
    }

    void aboutLink()
    {
        QFETCH(bool, openable);
        test::SettingsDialogFixture f;
        f.browser.openable = openable;
        f.open();
        f.dialog->choose(3);
        f.settle();
        WrapListTile *tile = shown<AboutView>(f)->webHostTile();
        const AboutSettings &about = BuildSettings::current().about;
        QCOMPARE(tile->title(), about.webHostName);
        // The subtitle is built from the host name in the build settings.
        QCOMPARE(tile->subtitle(), QStringLiteral("Visit ") + about.webHostName + QStringLiteral(" to view policies or report issues"));
        QTest::mouseClick(tile, Qt::LeftButton);
        f.settle();
        // The dialog closes at once, before the page opens.
        QVERIFY(!f.dialog);
        // At 199 ms nothing has opened yet. The page opens at 200 ms, and only when the browser
        // can open it.
        f.clock.advance(199ms);
        f.settle();
        QVERIFY(f.browser.opened.isEmpty());
        f.clock.advance(1ms);
        f.settle();
        QCOMPARE(f.browser.opened, openable ? QList<QUrl>{about.webHostUrl} : QList<QUrl>{});
        QVERIFY(f.escaped.isEmpty());
    }

    void signOut_data()
    {
        QTest::addColumn<QString>("busy");
        QTest::newRow("idle") << "";
        QTest::newRow("recording") << "recording";
        QTest::newRow("start pending") << "pending";
        QTest::newRow("patient selected") << "patient";
    }

    // "Sign Out" closes the dialog and signs out, unless a session records, starts or holds a
    // patient: then it is refused with a snack bar.
    void signOut()
    {
        QFETCH(QString, busy);
        test::SettingsDialogFixture f;
        if (busy == QLatin1String("recording"))
            f.root->notifier(aiIsRecordingProvider).set(true);
        if (busy == QLatin1String("pending"))
            f.root->notifier(aiIsPendingProvider).set(true);
        if (busy == QLatin1String("patient"))
            f.root->notifier(aISelectedPatientIdProvider).setPatientId(QStringLiteral("patient-1"));
        f.open();
        f.dialog->choose(4);
        f.settle();
        auto *view = shown<SignOutView>(f);
        QVERIFY(view);
        QTest::mouseClick(view->signOutButton(), Qt::LeftButton);
        f.settle();
        // The dialog closes in every row. Sign-out happens only when idle.
        QVERIFY(!f.dialog);
        QCOMPARE(f.auth->signOuts, busy.isEmpty() ? 1 : 0);
        // A refusal shows SignOutView::kRefusedMessage once.
        QCOMPARE(f.snackbars.shown, busy.isEmpty() ? QStringList{} : QStringList{SignOutView::kRefusedMessage});
    }

    void cancelClosesWithoutSigningOut()
    {
        test::SettingsDialogFixture f;
        f.open();
        f.dialog->choose(4);
        f.settle();
        QTest::mouseClick(shown<SignOutView>(f)->cancelButton(), Qt::LeftButton);
        f.settle();
        // Cancel closes the dialog and the sign-out count stays 0.
        QVERIFY(!f.dialog);
        QCOMPARE(f.auth->signOuts, 0);
    }

    void developerModelName_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::newRow("offered") << "gemini-3.1-pro-preview" << 1;
        // A stored model that is not offered leaves the drop-down with no current item (-1).
        QTest::newRow("not offered") << "gpt-something" << -1;
    }

    void developerModelName()
    {
        QFETCH(QString, stored);
        QFETCH(int, index);
        test::SettingsDialogFixture f([&](UserModelFields &fields) {
            fields.isDeveloper = true;
            fields.modelName = stored;
        });
        f.open();
        f.dialog->choose(5);
        f.settle();
        auto *view = shown<DeveloperView>(f);
        QVERIFY(view);
        QCOMPARE(view->restartTile()->title(), QStringLiteral("Restart Application"));
        QCOMPARE(view->testErrorTile()->subtitle(), QStringLiteral("Throw a test error to verify logging"));
        OutlinedDropdown *models = view->modelDropdown();
        QCOMPARE(models->count(), 4);
        QCOMPARE(models->itemText(3), QStringLiteral("gemini-3.8-flash"));
        QCOMPARE(models->currentIndex(), index);
        // Activating index 2 writes "gemini-3.5-flash" to the profile.
        models->activated(2);
        f.settle();
        QVERIFY(!f.writes.isEmpty());
        QCOMPARE(f.writes.last().value(QStringLiteral("modelName")).toString(), QStringLiteral("gemini-3.5-flash"));
    }

    // Restart runs the restarter; the test error reaches the error hook; the cache's console
    // lines name patient ids and field names, never the values.
    void developerTools()
    {
        auto restarter = std::make_shared<CountingRestarter>();
        // The counting restarter is installed before the fixture, and cleared afterwards so later
        // tests do not reach it.
        AppRestarter::setInstance(restarter);
        test::SettingsDialogFixture f([](UserModelFields &fields) { fields.isDeveloper = true; });
        f.open();
        f.dialog->choose(5);
        f.settle();
        auto *view = shown<DeveloperView>(f);
        QTest::mouseClick(view->restartTile(), Qt::LeftButton);
        // There is no settle before this check, so the restart call runs inside the click.
        QCOMPARE(restarter->restarts, 1);
        QTest::mouseClick(view->testErrorTile(), Qt::LeftButton);
        f.settle();
        // The test error arrives as exactly one message on the fixture's error hook.
        QCOMPARE(f.escaped.size(), 1);
        QVERIFY(f.escaped.first().contains(QStringLiteral("This is a test error for Sentry")));
        AppRestarter::setInstance(nullptr);

        QMap<QString, firestore::Map> cache;
        cache.insert(QStringLiteral("p-1"), firestore::Map{{QStringLiteral("firstName"), firestore::Value(QStringLiteral("Grace"))},
                                                           {QStringLiteral("mrn"), firestore::Value(QStringLiteral("MRN-77"))}});
        const QStringList lines = DeveloperView::demographicsLines(cache);
        // The lines give the patient count, then each patient id with its field names. The values
        // "Grace" and "MRN-77" appear in no line.
        QCOMPARE(lines, (QStringList{"Patient demographics cache: 1 patients", "p-1: firstName, mrn"}));
    }

    // Return in a text row of the insertion sequence commits it and presses no button of the
    // dialog: not the last one clicked, as a dialog's default button would be.
    void returnInATextRowPressesNoButton()
    {
        test::SettingsDialogFixture f;
        f.open();
        f.dialog->choose(2);
        f.settle();
        NoteInsertionOrderManager *sequence = shown<NotePreferencesEditor>(f)->sequenceEditor();
        QTest::mouseClick(sequence->addEnterButton(), Qt::LeftButton);
        f.settle();
        QTest::mouseClick(sequence->addTextButton(), Qt::LeftButton);
        f.settle();
        // The row count is taken after both rows are added. Return must not change it.
        const qsizetype rows = sequence->items().size();
        QLineEdit *box = sequence->rows().last()->textField()->box();
        box->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(box, QStringLiteral("..hpi"));
        QTest::keyClick(box, Qt::Key_Return);
        f.settle();
        // The dialog is still open, so Return pressed none of its buttons.
        QVERIFY(f.dialog);
        QCOMPARE(sequence->items().size(), rows);
        // The committed text row is serialized as "text: ..hpi".
        QCOMPARE(sequence->items().last().toSerializedString(), QStringLiteral("text: ..hpi"));
        QStringList stored;
        for (const firestore::Value &token : f.writes.last().value(QStringLiteral("noteInsertionOrder")).toArray())
            stored.append(token.toString());
        // The stored tokens match the rows in count, and the last two are the added Enter and text
        // rows.
        QCOMPARE(stored.size(), rows);
        QCOMPARE(stored.mid(rows - 2), (QStringList{"enter", "text: ..hpi"}));
    }

    // A click on the window beside the dialog closes it and goes no further; so does the window
    // going compact, which takes the dialog away at once. Typed text is saved either way.
    void closingSavesTypedText_data()
    {
        QTest::addColumn<bool>("clickBeside");
        QTest::newRow("click beside") << true;
        QTest::newRow("window goes compact") << false;
    }

    void closingSavesTypedText()
    {
        QFETCH(bool, clickBeside);
        test::SettingsDialogFixture f;
        f.open();
        f.dialog->choose(2);
        f.settle();
        auto *editor = shown<NotePreferencesEditor>(f);
        QPlainTextEdit *box = editor->instructionFields().at(1)->box();
        box->setFocus();
        // Inserting text saves nothing yet. The only write comes from the dialog closing.
        box->insertPlainText(QStringLiteral("Pertinent negatives only"));
        f.settle();
        QVERIFY(f.writes.isEmpty());
        if (clickBeside) {
            // (5, 5) is a point of the window outside the dialog.
            QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            // The dialog must be the only route above the first one. Popping and removing it
            // stands in for the window going compact.
            QCOMPARE(RootNavigator::routesAboveFirst(), QList<QWidget *>{f.dialog.data()});
            RootNavigator::remove(RootNavigator::popAboveFirst());
        }
        f.settle();
        QVERIFY(!f.dialog);
        // Exactly one write carries the typed ROS text.
        QCOMPARE(f.writes.size(), 1);
        QCOMPARE(f.writes.first().value(QStringLiteral("rosPref")).toString(), QStringLiteral("Pertinent negatives only"));
    }
};

// QTEST_MAIN builds the application and runs the slots in declaration order, each data-driven test
// once per row.
QTEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
