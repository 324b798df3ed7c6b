// Pictures of the recording indicators, the hot-key view and the note preferences tab in their
// states, in the light and the dark theme, on a display of the program's own:
// build/screenshots/features-<piece>-<light|dark>.png. Time stands still on a manual clock.
#include "core/providers/ai_session_state.h"
#include "core/providers/hot_key_settings.h"
#include "core/providers/note_preferences.h"
#include "core/providers/preference_keys.h"
#include "core/providers/recording_service_providers.h"
#include "core/providers/user_stream_provider.h"
#include "core/theme/theme_color.h"
#include "desktop/features/recording_indicators/camera_button.h"
#include "desktop/features/recording_indicators/large_recording_avatar.h"
#include "desktop/features/recording_indicators/recording_avatar.h"
#include "desktop/features/recording_indicators/recording_visualizer.h"
#include "desktop/features/settings/hot_keys/hot_key_config_widget.h"
#include "desktop/features/settings/hot_keys/hot_key_dropdown.h"
#include "desktop/features/settings/hot_keys/hot_key_preset_button.h"
#include "desktop/features/settings/note_preferences/note_insertion_order_manager.h"
#include "desktop/features/settings/note_preferences/note_order_row.h"
#include "desktop/features/settings/note_preferences/note_preferences_editor.h"
#include "desktop/features/settings/note_preferences/preference_text_field.h"
#include "desktop/features/settings/note_preferences/text_section_field.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/plain_label.h"
#include "platform/async/manual_clock.h"
#include "platform/system/qsettings_preference_store.h"

#include "physician_profile.h"
#include "screen_pictures.h"
#include "x11_display.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <memory>

using namespace kelvo;
using namespace std::chrono_literals;

// Lets Brightness travel through QTest data columns, which QFETCH needs.
Q_DECLARE_METATYPE(kelvo::Brightness)

namespace {

// Gives the theme part of the file names. Every value except Light maps to "dark".
QString brightnessName(Brightness brightness)
{
    return brightness == Brightness::Light ? QStringLiteral("light") : QStringLiteral("dark");
}

// A centred caption placed under each indicator in the grid.
PlainLabel *caption(const QString &text)
{
    auto *label = new PlainLabel(text);
    label->setTextStyle(12, 500);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A page in the theme's screen colour.
std::unique_ptr<QWidget> makePage(QSize size)
{
    auto page = std::make_unique<QWidget>();
    // Makes the page paint its palette's window colour, so the picture shows the theme's
    // background.
    page->setAutoFillBackground(true);
    page->resize(size);
    return page;
}

// A page of `scope` with `content` at its top.
std::unique_ptr<QWidget> pageWith(QWidget *content, QSize size, Scope &scope, int margin = 24)
{
    // The scope is attached before the content is added, so the widgets inside find their
    // providers in it. The trailing stretch keeps the content at the top, and the margin defaults
    // to 24.
    auto page = makePage(size);
    scope.attachTo(page.get());
    auto *layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
    layout->addStretch();
    return page;
}

// A nested scope whose profile is `user` (writes go nowhere), with its own note preferences.
QList<Override> profileOverrides(const UserModel &user)
{
    // The user stream always yields `user`, and the profile writer finishes at once without
    // writing. Each preference provider is scoped, so every nested scope keeps its own copy and
    // edits never reach its parent or a sibling.
    return {userStreamProvider.overrideWith([user](Ref &) { return Stream<UserModel>::value(user); }),
            profileWriterProvider.overrideWithValue(ProfileWriter([](QString, firestore::Map) -> QCoro::Task<> { co_return; })),
            historyPrefProvider.scoped(), rosPrefProvider.scoped(), physicalExamPrefProvider.scoped(),
            proceduresPrefProvider.scoped(), reassessmentsPrefProvider.scoped(), assessmentAndPlanPrefProvider.scoped(),
            exampleNotesPrefProvider.scoped(), noteInsertionOrderPrefProvider.scoped()};
}

// One recording state: a nested scope whose recording flag and levels are its own.
struct RecordingCell
{
    // The levels override captures `this`. Because `levels` is declared before `scope`, it is
    // built before the scope and destroyed after it.
    RecordingCell(Scope &root, QWidget *host, bool recording, bool pending)
        : scope(root, {aiIsRecordingProvider.scoped(), aiIsPendingProvider.scoped(),
                       recorderAmplitudeProvider.overrideWith([this](Ref &) { return levels.stream(); })})
    {
        scope.attachTo(host);
        // Both flags are set only in this cell's scope, so neighbouring cells keep their own
        // states.
        scope.notifier(aiIsRecordingProvider).set(recording);
        scope.notifier(aiIsPendingProvider).set(pending);
    }

    // A stretch of speech-like levels, ending voiced or quiet.
    void speak(bool voiceAtTheEnd)
    {
        // There are 80 readings. The product of the two sines lies in [-1, 1], so the levels fall
        // between -64 and -20; at i = 0 the product is 0 and the level is -42.
        for (int i = 0; i < 80; ++i) {
            const double level = -42.0 + 22.0 * std::sin(i * 0.55) * std::sin(i * 0.13 + 0.4);
            levels.add(Amplitude{level, level});
        }
        // The last reading decides the end state: -18 ends voiced and -52 ends quiet.
        const double last = voiceAtTheEnd ? -18.0 : -52.0;
        levels.add(Amplitude{last, last});
    }

    StreamController<Amplitude> levels;
    Scope scope;
};

} // namespace

class TestFeaturePictures : public QObject
{
    Q_OBJECT

private:
    // The ScopedClock is built on this clock and declared after it, so it goes first when the test
    // object is destroyed.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ScopedClock> m_installed;
    std::unique_ptr<test::ScreenPictures> m_pictures;
    QTemporaryDir m_dir;

    void picture(const QString &piece, Brightness brightness, QWidget *page, const std::function<void()> &prepare = {},
                 const test::ScreenPictures::Compose &compose = {})
    {
        // QVERIFY inside this helper returns only from the helper, but the failure still marks the
        // calling test.
        QVERIFY(m_pictures->write(piece, brightness, page, prepare, 400ms, compose));
    }

private slots:
    void initTestCase()
    {
        m_clock = std::make_unique<ManualClock>();
        m_installed = std::make_unique<ScopedClock>(*m_clock);
        m_pictures = std::make_unique<test::ScreenPictures>(QStringLiteral("features"), *m_clock);
    }

    void cleanupTestCase()
    {
        // Restores the light theme so that anything running afterwards starts from it.
        applyTheme(buildAppTheme(Brightness::Light));
        // Nine pictures for each theme row: recording indicators, three hot-key views, note
        // preferences, the sequence menu, the emptied sequence and the two after-theme-change
        // views.
        QCOMPARE(m_pictures->written(), 2 * 9);
    }

    void pieces_data()
    {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }

    void pieces()
    {
        QFETCH(Brightness, brightness);
        // The theme is applied before any widget of this row is built, so each one starts in it.
        applyTheme(buildAppTheme(brightness));

        { // The recording indicators in each of their states.
            // Declared before the page and the cells, so it outlives every nested cell scope and
            // widget that uses it.
            Scope root;
            auto page = makePage(QSize(620, 330));
            auto *grid = new QGridLayout(page.get());
            grid->setContentsMargins(24, 24, 24, 24);
            grid->setHorizontalSpacing(28);
            grid->setVerticalSpacing(10);
            std::vector<std::unique_ptr<RecordingCell>> cells;
            // The cell's scope is attached to the host before the widget is placed in it. Each
            // call returns the cell, so the prepare step can feed its levels.
            const auto cell = [&](QWidget *widget, bool recording, bool pending, int row, int column,
                                  const QString &label) {
                auto *host = new QWidget;
                auto *layout = new QVBoxLayout(host);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(8);
                cells.push_back(std::make_unique<RecordingCell>(root, host, recording, pending));
                layout->addWidget(widget, 0, Qt::AlignHCenter);
                layout->addWidget(caption(label));
                grid->addWidget(host, row, column, Qt::AlignTop);
                return cells.back().get();
            };
            cell(new CameraButton, false, false, 0, 0, QStringLiteral("camera"));
            // The pending flag is what turns the camera into a spinner.
            cell(new CameraButton, false, true, 0, 1, QStringLiteral("camera, busy"));
            cell(new RecordingAvatar, false, false, 0, 2, QStringLiteral("avatar"));
            RecordingCell *quiet = cell(new RecordingAvatar, true, false, 0, 3, QStringLiteral("recording, quiet"));
            RecordingCell *voiced = cell(new RecordingAvatar, true, false, 0, 4, QStringLiteral("recording, voice"));
            auto *large = new LargeRecordingAvatar;
            large->setFixedSize(50, 50);
            cell(large, false, false, 1, 0, QStringLiteral("large"));
            auto *largeOn = new LargeRecordingAvatar;
            largeOn->setFixedSize(50, 50);
            RecordingCell *largeVoiced = cell(largeOn, true, false, 1, 1, QStringLiteral("large, voice"));
            auto *test = new RecordingVisualizer;
            test->setFixedSize(300, 40);
            RecordingCell *testVoiced = cell(test, false, false, 2, 0, QStringLiteral("microphone test, voice"));
            grid->addWidget(test->parentWidget(), 2, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
            auto *testQuiet = new RecordingVisualizer;
            testQuiet->setFixedSize(300, 40);
            RecordingCell *testSilent = cell(testQuiet, false, false, 3, 0, QStringLiteral("microphone test, quiet"));
            grid->addWidget(testQuiet->parentWidget(), 3, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
            grid->setRowStretch(4, 1);
            // Runs before the picture is taken, all on the manual clock.
            picture(QStringLiteral("recording-indicators"), brightness, page.get(), [&] {
                quiet->speak(false);
                m_clock->advance(2500ms); // quiet for longer than the hold
                // The voiced cells speak after the quiet cell has gone grey and again after a
                // further 2500 ms. Their last voice is therefore recent when the picture is taken,
                // while testSilent's readings are 5000 ms old.
                voiced->speak(true);
                largeVoiced->speak(true);
                testVoiced->speak(true);
                testSilent->speak(false);
                m_clock->advance(2500ms);
                testVoiced->speak(true);
                voiced->speak(true);
                largeVoiced->speak(true);
                // The quiet cell was built with pending false, and its scope keeps that value.
                QVERIFY(!quiet->scope.read(aiIsPendingProvider));
                QVERIFY(test->hasVoice());
                QVERIFY(!testQuiet->hasVoice());
                m_clock->advance(500ms); // the spinner's arc well grown
            });
        }

        // Each theme row gets its own ini file in the shared temporary directory, so the dark row
        // does not start from the keys the light row left.
        auto store = std::make_shared<QSettingsPreferenceStore>(m_dir.filePath(QStringLiteral("pictures-%1.ini").arg(brightnessName(brightness))));
        Scope settings({sharedPreferencesProvider.overrideWithValue(std::static_pointer_cast<PreferenceStore>(store))});

        { // The hot-key view as the settings show it, with the function keys.
            auto page = pageWith(new HotKeyConfigWidget(true), QSize(640, 900), settings, 20);
            picture(QStringLiteral("hot-keys"), brightness, page.get());
        }

        { // The keypad preset chosen, with the Start field's options open.
            auto *view = new HotKeyConfigWidget(true);
            auto page = pageWith(view, QSize(640, 900), settings, 20);
            QComboBox *box = view->startField()->box();
            picture(
                QStringLiteral("hot-keys-numpad-options"), brightness, page.get(),
                [&] {
                    view->numpadLayoutPreset()->click();
                    QCoreApplication::processEvents();
                    // The popup is opened only after the preset click has been processed. Because
                    // the popup is a window of its own, the compose step adds it to the shot.
                    box->showPopup();
                },
                [&](const QImage &shot) { return test::ScreenPictures::withPopup(shot, page.get(), box->view()->window()); });
            box->hidePopup();
            // Closing the popup and setting F12, F11 and F10 puts the Start, End and Insert keys
            // back on the function keys after the keypad preset changed them, so the next pictures
            // start from them.
            settings.notifier(startKeyProvider).set(QStringLiteral("F12"));
            settings.notifier(endKeyProvider).set(QStringLiteral("F11"));
            settings.notifier(insertKeyProvider).set(QStringLiteral("F10"));
        }

        { // Onboarding: no header, stacked fields below 500 wide, a key outside the presets.
            // F9 matches no preset, and F10 is put back after the picture.
            settings.notifier(insertKeyProvider).set(QStringLiteral("F9"));
            auto page = pageWith(new HotKeyConfigWidget(false), QSize(460, 1080), settings, 12);
            picture(QStringLiteral("hot-keys-onboarding-narrow"), brightness, page.get());
            settings.notifier(insertKeyProvider).set(QStringLiteral("F10"));
        }

        // A physician with a few preferences of their own.
        UserModelFields fields = test::approvedPhysician();
        // The first entry is a text entry; it is the row whose field the note preferences picture
        // focuses.
        fields.noteInsertionOrder = QStringList{"text:..edcourse", "history", "tab", "physicalExam", "tab", "enter",
                                                "vitals", "assessmentAndPlan"};
        fields.historyPref = QStringLiteral("Keep the HPI to three sentences; lead with the chief complaint.");
        fields.rosPref = QStringLiteral("Pertinent positives and negatives only.");
        fields.exampleNotes = QStringList{QStringLiteral(
            "CC: chest pain\nHPI: 54M with 2 h of substernal pressure radiating to the left arm, diaphoretic.\n"
            "Exam: anxious, RRR, lungs clear.\nA/P: ACS rule-out; serial troponins, ECG, aspirin.")};
        // Nested in `settings`, so the hot keys still come from that store while the profile and
        // note preferences come from `fields`.
        Scope notes(settings, profileOverrides(UserModel(fields)));

        { // The note preferences tab, all of it, with a text entry being typed in.
            auto *editor = new NotePreferencesEditor;
            auto page = pageWith(editor, QSize(660, 2150), notes);
            picture(QStringLiteral("note-preferences"), brightness, page.get(), [&] {
                // The page is activated so that the focused field shows its caret. `end(false)`
                // moves the caret to the end without selecting.
                page->activateWindow();
                QLineEdit *box = editor->sequenceEditor()->rows().first()->textField()->box();
                box->setFocus();
                box->end(false);
            });
        }

        { // The sequence editor with ROS and Procedures missing: the section menu open.
            auto *sequence = new NoteInsertionOrderManager;
            auto page = pageWith(sequence, QSize(660, 760), notes);
            QMenu *menu = nullptr;
            picture(
                QStringLiteral("note-sequence-menu"), brightness, page.get(),
                [&] {
                    sequence->addSectionButton()->click();
                    // The section menu opens as the active popup, which the compose step needs in
                    // order to add it to the shot.
                    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                    QVERIFY(menu);
                },
                [&](const QImage &shot) { return test::ScreenPictures::withPopup(shot, page.get(), menu); });
            // The menu is closed only if it was found, because a failed QVERIFY in the prepare
            // step leaves it null.
            if (menu)
                menu->close();
        }

        { // The sequence editor emptied.
            UserModelFields emptied = test::approvedPhysician();
            // The order starts with a single entry, so removing the first row leaves the editor
            // empty.
            emptied.noteInsertionOrder = QStringList{"tab"};
            Scope empty(settings, profileOverrides(UserModel(emptied)));
            auto *sequence = new NoteInsertionOrderManager;
            auto page = pageWith(sequence, QSize(660, 330), empty);
            picture(QStringLiteral("note-sequence-empty"), brightness, page.get(), [&] {
                QTest::mouseClick(sequence->rows().first()->removeButton(), Qt::LeftButton);
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                QVERIFY(sequence->rows().isEmpty());
            });
        }

        { // The theme changed while the hot-key view and the note preferences are shown: they follow.
            // Both pages are first built and shown in the opposite theme, and then switched back.
            // The pictures check that the child widgets follow the change.
            applyTheme(buildAppTheme(brightness == Brightness::Light ? Brightness::Dark : Brightness::Light));
            auto keysPage = pageWith(new HotKeyConfigWidget(true), QSize(640, 900), settings, 20);
            auto notesPage = pageWith(new NotePreferencesEditor, QSize(660, 2150), notes);
            QVERIFY(test::ScreenPictures::show(keysPage.get()));
            QVERIFY(test::ScreenPictures::show(notesPage.get()));
            QCoreApplication::processEvents();
            applyTheme(buildAppTheme(brightness));
            // The pages get the new palette explicitly, so only the children are left to follow
            // the theme on their own.
            keysPage->setPalette(activeTheme().palette);
            notesPage->setPalette(activeTheme().palette);
            picture(QStringLiteral("hot-keys-after-theme-change"), brightness, keysPage.get());
            picture(QStringLiteral("note-preferences-after-theme-change"), brightness, notesPage.get());
        }
    }
};

// The 2400-high display leaves room for the note preferences pages, which are 2150 high.
KELVO_X11_PICTURES_MAIN_SIZED(TestFeaturePictures, 1400, 2400)
#include "test_feature_pictures.moc"
