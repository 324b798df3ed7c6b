// The settings dialog over the Firestore emulator and the local cloud, with the local cloud's
// test physician signed in: every setting changed through the dialog's own widgets reaches where
// it is kept (the physician's profile document, or the preference file) and shows again in a
// dialog of a later sitting, which has a preference store of its own over the same file and a
// listener of its own on the profile. And typing in one instruction field while another field's
// save goes to the database and comes back loses nothing.
#include "settings_dialog_fixture.h"

#include "cloud_session_fixture.h"
#include "coro_wait.h"

#include "core/providers/local_settings.h"
#include "core/providers/note_preferences.h"
#include "core/providers/onboarding_completed.h"
#include "core/repositories/default_firestore.h"
#include "desktop/features/gates/location_selector.h"
#include "desktop/features/settings/dialog/application_settings_view.h"
#include "desktop/features/settings/dialog/developer_view.h"
#include "desktop/features/settings/dialog/microphone_section.h"
#include "desktop/features/settings/dialog/outlined_dropdown.h"
#include "desktop/features/settings/dialog/profile_view.h"
#include "desktop/features/settings/hot_keys/hot_key_config_widget.h"
#include "desktop/features/settings/hot_keys/hot_key_dropdown.h"
#include "desktop/features/settings/hot_keys/hot_key_key_option.h"
#include "desktop/features/settings/hot_keys/hot_key_preset_button.h"
#include "desktop/features/settings/note_preferences/note_insertion_order_manager.h"
#include "desktop/features/settings/note_preferences/note_order_row.h"
#include "desktop/features/settings/note_preferences/note_preferences_editor.h"
#include "desktop/features/settings/note_preferences/preference_text_field.h"
#include "desktop/features/settings/note_preferences/text_section_field.h"
#include "desktop/widgets/segmented_choice.h"
#include "platform/firebase/firestore/firestore.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace kelvo;

namespace {

enum Tab { ProfileTab = 0, SettingsTab = 1, NotePrefsTab = 2, DeveloperTab = 5 };

// One sitting at the settings: a root scope with a preference store of its own over the
// preference file, the signed-in physician's live profile, a recorder that lists two
// microphones, and the settings dialog opened over a window.
class Sitting
{
public:
    // The clock is held by reference and must outlive the sitting. The store is made over the
    // given file, so two sittings over one file share only what reaches the disk.
    Sitting(const QString &preferenceFile, ManualClock &clock)
        : m_clock(clock)
        , store(std::make_shared<QSettingsPreferenceStore>(preferenceFile))
    {
        // The two devices are set before the scope is built, so every recorder the factory makes
        // lists them, and index 1 of the device drop-down is "mic-2".
        script->devices = {{"mic-1", "Desk microphone"}, {"mic-2", "Headset"}};
        // The factory lambdas capture this to reach script and playerLog, so they depend on the
        // sitting staying alive. Members are destroyed in reverse order, so root is destroyed
        // before script and playerLog.
        root = std::make_unique<Scope>(QList<Override>{
            sharedPreferencesProvider.overrideWithValue(store),
            audioRecorderFactoryProvider.overrideWithValue(
                [this]() -> std::unique_ptr<AudioRecorder> { return std::make_unique<test::FakeAudioRecorder>(script); }),
            audioPlayerFactoryProvider.overrideWithValue(
                [this]() -> std::unique_ptr<AudioPlayer> { return std::make_unique<test::FakeAudioPlayer>(playerLog); }),
        });
        root->read(snackbarMessageProvider);
        // Snack bars the dialog shows are recorded in snackbars. The round trip and the typing
        // test both expect that list to stay empty.
        root->read(scaffoldMessengerKeyProvider)->install(&snackbars, &snackbarOwner);
        root->attachTo(&window);
        window.resize(900, 700);
        window.show();
        dialog = openSettingsDialog(&window);
        // The dialog is made the active window so that setFocus takes effect and the hasFocus
        // checks and key clicks reach the boxes.
        QApplication::setActiveWindow(dialog);
        dialog->activateWindow();
    }

    ~Sitting()
    {
        // dialog is a QPointer, so it is null if the dialog closed itself, and the delete does
        // nothing then.
        delete dialog.data();
        // Events queued by the deletion run here, while the store, scope and window are still
        // alive. Those members are destroyed only after this body returns.
        test::settle();
    }

    // Waits until the profile tab shows the signed-in physician.
    bool profileShown()
    {
        // This holds only while the profile tab is the content. A loaded view with a blank name
        // still counts as not shown.
        return eventually([this] {
            auto *view = qobject_cast<ProfileView *>(dialog->content());
            return view && !view->isLoading() && !view->nameText().trimmed().isEmpty();
        });
    }

    template<typename View>
    View *open(int tab)
    {
        // After choose() the events are settled before the cast. The result is null when the
        // content is not a View, which is why open<QWidget> serves as a plain "a view is shown"
        // check.
        dialog->choose(tab);
        test::settle();
        return qobject_cast<View *>(dialog->content());
    }

    // Polls done against the manual clock, with 40000 as the limit given to waitUntil.
    bool eventually(const std::function<bool()> &done) { return test::waitUntil(done, m_clock, 40000); }

    // Moves the focus out of whatever box has it, to the dialog itself.
    void leaveBox()
    {
        // Without a focus policy the dialog could not take the focus. Taking it from a text box
        // ends that box's editing, which is what saves typed text in these cases.
        dialog->setFocusPolicy(Qt::StrongFocus);
        dialog->setFocus(Qt::MouseFocusReason);
        test::settle();
    }

    ManualClock &m_clock;
    std::shared_ptr<test::FakeAudioRecorder::Script> script = std::make_shared<test::FakeAudioRecorder::Script>();
    std::shared_ptr<test::FakeAudioPlayer::Log> playerLog = std::make_shared<test::FakeAudioPlayer::Log>();
    test::RecordingSnackbarHost snackbars;
    QObject snackbarOwner;
    std::shared_ptr<QSettingsPreferenceStore> store;
    std::unique_ptr<Scope> root;
    QWidget window;
    QPointer<SettingsDialog> dialog;
};

// Picks an option of a drop-down as a click in its list does.
void pick(QComboBox *box, int index)
{
    // A failed QVERIFY returns only from pick, not from its caller. That is why settingRoundTrips
    // checks QTest::currentTestFailed() after change.
    QVERIFY(index >= 0 && index < box->count());
    box->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, the signal a user's click emits. Emitting it
    // lets the widgets that react to user picks see the change.
    emit box->activated(index);
    test::settle();
}

void typeInto(QWidget *box, const QString &text)
{
    // The focus comes first so the key clicks go to this box.
    box->setFocus(Qt::MouseFocusReason);
    // Plain text boxes get the cursor at the end, so new text is added after what is there. For
    // example ", worse on exertion" goes after "Onset two hours ago". Line edits are left where
    // they are.
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        plain->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, text);
    test::settle();
}

QString listText(const firestore::Value &value)
{
    QStringList items;
    for (const firestore::Value &item : value.toArray())
        items.append(item.toString());
    // Flattens a stored array for comparison. For example ["ros", "tab"] becomes "ros|tab". Each
    // element is read with toString(), so an element holding a newline keeps it.
    return items.join(QLatin1Char('|'));
}

ApplicationSettingsView *settingsView(Sitting &s)
{
    return qobject_cast<ApplicationSettingsView *>(s.dialog->content());
}

NotePreferencesEditor *notesView(Sitting &s)
{
    return qobject_cast<NotePreferencesEditor *>(s.dialog->content());
}

// Where a setting is kept: the preference file's entries or the profile document's fields.
struct Kept
{
    // Returns the preference file's text for a key, or nullopt when the key is not there.
    std::function<std::optional<QString>(const QString &)> preference;
    firestore::Map profile;

    // A missing key reads as "<absent>", which never equals any expected value, so the check that
    // the setting differs before its change still holds when nothing is stored.
    QString pref(const QString &key) const { return preference(key).value_or(QStringLiteral("<absent>")); }
    QString field(const QString &key) const
    {
        if (!profile.contains(key))
            return QStringLiteral("<absent>");
        const firestore::Value value = profile.value(key);
        // Booleans are rendered as words, so the onboarding flag compares to "false".
        if (value.isBool())
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return value.toString();
    }
};

// One setting: the tab it is on, its change through the dialog's widgets, where it is then kept,
// and what the dialog of a later sitting shows.
struct SettingCase
{
    // Merged through the administrator connection before the first sitting, so the change starts
    // from known stored data.
    firestore::Map profileBefore; // merged into the profile before the first sitting
    // An index into the rail, using the Tab values above.
    int tab = SettingsTab;
    // True when the setting lives in the profile document. The first sitting then waits for the
    // document to show it. For preference-file settings the check happens only after that
    // sitting's store is gone.
    bool inProfile = true;
    std::function<void(Sitting &)> change;
    // Reads the setting from a Kept snapshot as one string, to compare with keptValue.
    std::function<QString(const Kept &)> kept;
    QString keptValue;
    // Reads what a later sitting's dialog shows, to compare with shownValue.
    std::function<QString(Sitting &)> shown;
    QString shownValue;
};

// The order matches the editor's instructionFields(): index 0 is History and index 1 is ROS, as
// typingWhileAnotherFieldSaves relies on.
const QStringList instructionKeys{"historyPref",    "rosPref",           "physicalExamPref",
                                  "proceduresPref", "reassessmentsPref", "assessmentAndPlanPref"};

SettingCase hotKeyCase(int which, const QString &key, const QString &value)
{
    // which selects the field: 0 is the start key, 1 the end key, and any other value the insert
    // key. The field is looked up again in each sitting, because each sitting builds its own view.
    const auto field = [which](Sitting &s) {
        HotKeyConfigWidget *keys = settingsView(s)->hotKeys();
        return which == 0 ? keys->startField() : which == 1 ? keys->endField() : keys->insertField();
    };
    SettingCase c;
    c.inProfile = false;
    // The option's index comes from HotKeyKeyOption::indexOf. A value it does not list gives an
    // index that pick's range check fails.
    c.change = [field, value](Sitting &s) { pick(field(s)->box(), HotKeyKeyOption::indexOf(value)); };
    c.kept = [key](const Kept &k) { return k.pref(key); };
    c.keptValue = value;
    c.shown = [field](Sitting &s) { return field(s)->shownValue(); };
    c.shownValue = value;
    return c;
}

SettingCase instructionCase(int section, const QString &text)
{
    SettingCase c;
    c.tab = NotePrefsTab;
    // The text is typed into the section's box, and leaving the box then saves it to the profile
    // field named in instructionKeys.
    c.change = [section, text](Sitting &s) {
        typeInto(notesView(s)->instructionFields().at(section)->box(), text);
        s.leaveBox();
    };
    c.kept = [section](const Kept &k) { return k.field(instructionKeys.at(section)); };
    c.keptValue = text;
    c.shown = [section](Sitting &s) { return notesView(s)->instructionFields().at(section)->text(); };
    c.shownValue = text;
    return c;
}

QMap<QString, SettingCase> settingCases()
{
    QMap<QString, SettingCase> cases;

    SettingCase theme;
    theme.inProfile = false;
    // Segment 2 is the third of the three theme segments. It is stored as "dark" and shown with
    // the label "Dark".
    theme.change = [](Sitting &s) { QTest::mouseClick(settingsView(s)->themeChoice()->segment(2), Qt::LeftButton); };
    theme.kept = [](const Kept &k) { return k.pref(QStringLiteral("themeMode")); };
    theme.keptValue = QStringLiteral("dark");
    // Shows the label of whichever segment is selected.
    theme.shown = [](Sitting &s) { return settingsView(s)->themeChoice()->segment(settingsView(s)->themeChoice()->selectedIndex())->text(); };
    theme.shownValue = QStringLiteral("Dark");
    cases.insert(QStringLiteral("theme"), theme);

    cases.insert(QStringLiteral("start key"), hotKeyCase(0, QStringLiteral("startKey"), QStringLiteral("F5")));
    cases.insert(QStringLiteral("end key"), hotKeyCase(1, QStringLiteral("endKey"), QStringLiteral("+")));
    cases.insert(QStringLiteral("insert key"), hotKeyCase(2, QStringLiteral("insertKey"), QStringLiteral("F2")));

    SettingCase numpad;
    numpad.inProfile = false;
    // The preset sets all three keys at once. kept therefore joins start, end and insert with
    // spaces, giving "* - /".
    numpad.change = [](Sitting &s) { QTest::mouseClick(settingsView(s)->hotKeys()->numpadLayoutPreset(), Qt::LeftButton); };
    numpad.kept = [](const Kept &k) {
        return QStringList{k.pref("startKey"), k.pref("endKey"), k.pref("insertKey")}.join(QLatin1Char(' '));
    };
    numpad.keptValue = QStringLiteral("* - /");
    numpad.shown = [](Sitting &s) {
        HotKeyConfigWidget *keys = settingsView(s)->hotKeys();
        // The preset's selected state is appended, so a later sitting must both show the three
        // keys and mark the preset as chosen.
        return QStringList{keys->startField()->shownValue(), keys->endField()->shownValue(), keys->insertField()->shownValue(),
                           keys->numpadLayoutPreset()->isSelected() ? "numpad preset" : "no preset"}
            .join(QLatin1Char(' '));
    };
    numpad.shownValue = QStringLiteral("* - / numpad preset");
    cases.insert(QStringLiteral("numpad preset"), numpad);

    SettingCase microphone;
    microphone.inProfile = false;
    microphone.change = [](Sitting &s) {
        MicrophoneSection *section = settingsView(s)->microphone();
        // Index 1 would not yet be the second device while the list is still loading.
        QVERIFY(s.eventually([section] { return !section->isLoadingDevices(); }));
        pick(section->deviceDropdown(), 1);
    };
    microphone.kept = [](const Kept &k) { return k.pref(QStringLiteral("selectedMicrophoneId")); };
    microphone.keptValue = QStringLiteral("mic-2");
    microphone.shown = [](Sitting &s) {
        MicrophoneSection *section = settingsView(s)->microphone();
        // An empty string while the devices load keeps the later sitting's eventually() polling
        // until the list is in.
        return section->isLoadingDevices() ? QString() : section->deviceDropdown()->shownValue();
    };
    microphone.shownValue = QStringLiteral("mic-2");
    cases.insert(QStringLiteral("microphone"), microphone);

    SettingCase threshold;
    threshold.inProfile = false;
    threshold.change = [](Sitting &s) {
        QSlider *slider = settingsView(s)->microphone()->thresholdSlider();
        slider->setFocus();
        // The slider starts at -30 and has a step of 1, so three presses of Left give -33. That is
        // stored as "-33" and shown as "-33.0 dB".
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(slider, Qt::Key_Left);
        test::settle();
    };
    threshold.kept = [](const Kept &k) { return k.pref(QStringLiteral("silenceThreshold")); };
    threshold.keptValue = QStringLiteral("-33");
    threshold.shown = [](Sitting &s) {
        MicrophoneSection *section = settingsView(s)->microphone();
        return QString::number(section->thresholdSlider()->value()) + QLatin1Char(' ') + section->thresholdText();
    };
    threshold.shownValue = QStringLiteral("-33 -33.0 dB");
    cases.insert(QStringLiteral("silence threshold"), threshold);

    SettingCase location;
    location.change = [](Sitting &s) {
        QComboBox *box = settingsView(s)->locationSelector()->dropdown();
        // The option is found by its data, the int value of Locations::canada, not by its
        // position.
        pick(box, box->findData(QVariant::fromValue(int(Locations::canada))));
    };
    // Choosing a location also writes a model name, so both fields are checked in one string.
    location.kept = [](const Kept &k) { return k.field("location") + QLatin1Char(' ') + k.field("modelName"); };
    location.keptValue = QStringLiteral("northamerica-northeast1 gemini-3.5-flash");
    location.shown = [](Sitting &s) {
        const std::optional<Locations> shown = settingsView(s)->locationSelector()->shownLocation();
        return shown ? locationLabel(*shown) : QString();
    };
    location.shownValue = locationLabel(Locations::canada);
    cases.insert(QStringLiteral("practice location"), location);

    SettingCase tutorial;
    tutorial.change = [](Sitting &s) { QTest::mouseClick(settingsView(s)->tutorialButton(), Qt::LeftButton); };
    tutorial.kept = [](const Kept &k) { return k.field(QStringLiteral("onBoardingCompleted")); };
    tutorial.keptValue = QStringLiteral("false");
    // No screen of the dialog shows the flag: the router reads it from its holder.
    tutorial.shown = [](Sitting &s) {
        // A listener is held across the read. It is dropped when keep goes out of scope at the
        // return.
        Subscription keep = s.root->listen(onBoardingCompletedProvider, [](bool) {});
        return s.root->read(onBoardingCompletedProvider) ? QStringLiteral("onboarded") : QStringLiteral("tutorial");
    };
    tutorial.shownValue = QStringLiteral("tutorial");
    cases.insert(QStringLiteral("tutorial"), tutorial);

    SettingCase model;
    model.tab = DeveloperTab;
    // The developer tab is listed because init() sets isDeveloper. Index 1 of the model drop-down
    // is "gemini-3.1-pro-preview".
    model.change = [](Sitting &s) {
        auto *view = qobject_cast<DeveloperView *>(s.dialog->content());
        pick(view->modelDropdown(), 1);
    };
    model.kept = [](const Kept &k) { return k.field(QStringLiteral("modelName")); };
    model.keptValue = QStringLiteral("gemini-3.1-pro-preview");
    model.shown = [](Sitting &s) {
        auto *view = qobject_cast<DeveloperView *>(s.dialog->content());
        // Returns an empty string until the developer view is the content, so the later sitting
        // keeps polling.
        return view ? view->modelDropdown()->currentText() : QString();
    };
    model.shownValue = QStringLiteral("gemini-3.1-pro-preview");
    cases.insert(QStringLiteral("model name"), model);

    const QStringList texts{"Chief complaint first", "Pertinent negatives only", "Document the airway",
                            "Name the procedure note template", "Time every reassessment", "Disposition last"};
    // One case per instruction section, named "instruction " followed by its field key, with a
    // text of its own.
    for (int section = 0; section < instructionKeys.size(); ++section)
        cases.insert(QStringLiteral("instruction ") + instructionKeys.at(section), instructionCase(section, texts.at(section)));

    SettingCase example;
    example.tab = NotePrefsTab;
    example.change = [](Sitting &s) {
        QPlainTextEdit *box = notesView(s)->exampleFields().at(0)->box();
        typeInto(box, QStringLiteral("HPI: 54M with chest pain."));
        // In a plain text box, Return adds a newline, and the text is saved only when the box is
        // left. Both lines are stored as one element of exampleNotes.
        QTest::keyClick(box, Qt::Key_Return); // a new line, no save
        typeInto(box, QStringLiteral("Plan: ECG."));
        s.leaveBox();
    };
    example.kept = [](const Kept &k) { return listText(k.profile.value(QStringLiteral("exampleNotes"))); };
    example.keptValue = QStringLiteral("HPI: 54M with chest pain.\nPlan: ECG.");
    example.shown = [](Sitting &s) {
        const QList<PreferenceTextField *> fields = notesView(s)->exampleFields();
        // The second example box is included so that nothing spills into it. It is expected to be
        // empty, which gives the trailing "|".
        return fields.at(0)->text() + QLatin1Char('|') + fields.at(1)->text();
    };
    example.shownValue = QStringLiteral("HPI: 54M with chest pain.\nPlan: ECG.|");
    cases.insert(QStringLiteral("example note"), example);

    // Adding an Enter row and then a text row appends two tokens to the default order. The text
    // row holding "..hpi" is serialized as "text: ..hpi".
    const QString sequence = (QStringList(defaultNoteInsertionOrder()) << "enter" << "text: ..hpi").join(QLatin1Char('|'));
    SettingCase order;
    order.tab = NotePrefsTab;
    order.change = [](Sitting &s) {
        NoteInsertionOrderManager *manager = notesView(s)->sequenceEditor();
        QTest::mouseClick(manager->addEnterButton(), Qt::LeftButton);
        // A settle after each click lets the new row exist before the next step. The text field is
        // taken from the last row.
        test::settle();
        QTest::mouseClick(manager->addTextButton(), Qt::LeftButton);
        test::settle();
        TextSectionField *field = manager->rows().last()->textField();
        QVERIFY(field);
        QLineEdit *box = field->box();
        typeInto(box, QStringLiteral("..hpi"));
        // Return in the text row commits it, which is what stores the sequence.
        QTest::keyClick(box, Qt::Key_Return);
        test::settle();
    };
    order.kept = [](const Kept &k) { return listText(k.profile.value(QStringLiteral("noteInsertionOrder"))); };
    order.keptValue = sequence;
    order.shown = [](Sitting &s) {
        QStringList tokens;
        for (const NoteOrderItem &item : notesView(s)->sequenceEditor()->items())
            tokens.append(item.toSerializedString());
        return tokens.join(QLatin1Char('|'));
    };
    order.shownValue = sequence;
    cases.insert(QStringLiteral("insertion sequence"), order);

    SettingCase reset;
    // The sequence starts stored with three tokens, so the reset has something to change back.
    reset.profileBefore = {{QStringLiteral("noteInsertionOrder"), firestore::Array{"ros", "tab", "text:.x"}}};
    reset.tab = NotePrefsTab;
    reset.change = [](Sitting &s) {
        NoteInsertionOrderManager *manager = notesView(s)->sequenceEditor();
        // The reset is pressed only once the editor shows the three stored tokens. Pressing it
        // earlier could race with the profile arriving.
        QVERIFY(s.eventually([manager] { return manager->items().size() == 3; }));
        QTest::mouseClick(manager->resetButton(), Qt::LeftButton);
        test::settle();
    };
    // The reset is read and shown through the same paths as the insertion sequence, and is
    // expected to equal the default order.
    reset.kept = order.kept;
    reset.keptValue = defaultNoteInsertionOrder().join(QLatin1Char('|'));
    reset.shown = order.shown;
    reset.shownValue = reset.keptValue;
    cases.insert(QStringLiteral("insertion sequence reset"), reset);

    // Emptying the first of two stored notes removes it: the second moves up into the first box.
    SettingCase removal;
    removal.profileBefore = {{QStringLiteral("exampleNotes"), firestore::Array{"First note", "Second note"}}};
    removal.tab = NotePrefsTab;
    removal.change = [](Sitting &s) {
        QPlainTextEdit *box = notesView(s)->exampleFields().at(0)->box();
        // The stored notes reach the box asynchronously. Deleting before they arrive would act on
        // an empty box.
        QVERIFY(s.eventually([box] { return box->toPlainText() == QStringLiteral("First note"); }));
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        // Selecting all and then Delete empties the first box, and leaving it saves the shortened
        // list.
        QTest::keyClick(box, Qt::Key_Delete);
        s.leaveBox();
    };
    removal.kept = example.kept;
    removal.keptValue = QStringLiteral("Second note");
    removal.shown = example.shown;
    removal.shownValue = QStringLiteral("Second note|");
    cases.insert(QStringLiteral("example note removed"), removal);

    return cases;
}

} // namespace

class TestSettingsCloud : public QObject, public test::CloudSessionFixture
{
    Q_OBJECT

    std::optional<firestore::Firestore> m_admin;
    // Messages of async errors that reach the error hook. Every test expects the list to be empty
    // at its end.
    QStringList m_escaped;

    // Reads the physician's document users/<uid> through the administrator connection on each
    // call, so every read is fresh.
    firestore::Map profile()
    {
        return test::waitFor(m_admin->doc(QStringLiteral("users/") + cloud().uid()).get(), 30000, &clock()).data();
    }

private slots:
    void initTestCase()
    {
        // Returns early, without an administrator connection, when no cloud session starts.
        if (!startCloudSession())
            return;
        // The "owner" token makes this connection act as the Firestore emulator's owner, which is
        // not held to the security rules. That is how it can set fields the physician cannot.
        m_admin.emplace(firestoreSettings(BuildSettings::current().firebase,
                                          std::make_shared<firestore::StaticTokenSource>(QStringLiteral("owner"))));
        setAsyncErrorHook([this](const AsyncError &error) { m_escaped << error.message; });
    }

    void init()
    {
        QString output;
        // The output of a failed reseed becomes the failure message.
        QVERIFY2(cloud().reseed(&output), qPrintable(output));
        // The developer tab is listed for developer accounts only; only an administrator sets it.
        test::waitFor(m_admin->doc(QStringLiteral("users/") + cloud().uid())
                          .set(firestore::Map{{QStringLiteral("isDeveloper"), true}}, firestore::SetOptions::merge()),
                      30000, &clock());
        // Cleared for each test, so errors from one test are not charged to the next.
        m_escaped.clear();
    }

    void cleanupTestCase()
    {
        // The hook captures this, so it is removed before the test object and the connection go.
        setAsyncErrorHook({});
        m_admin.reset();
    }

    void settingRoundTrips_data()
    {
        QTest::addColumn<QString>("setting");
        // One data row per case. QMap keys come out in sorted order.
        for (const QString &name : settingCases().keys())
            QTest::newRow(qPrintable(name)) << name;
    }

    // Changed through the dialog, kept where the setting lives, and shown again by a dialog of a
    // later sitting that reads the preference file and the profile afresh.
    void settingRoundTrips()
    {
        QFETCH(QString, setting);
        // The cases are rebuilt here. Only the named one is used.
        const SettingCase c = settingCases().value(setting);
        if (!c.profileBefore.isEmpty()) {
            test::waitFor(m_admin->doc(QStringLiteral("users/") + cloud().uid()).set(c.profileBefore, firestore::SetOptions::merge()),
                          30000, &clock());
        }
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("preferences.ini"));
        // Each call builds a new store over the file and reads the profile again. It therefore
        // sees only what is on disk and in the database, not any sitting's memory.
        const auto kept = [&] {
            auto store = std::make_shared<QSettingsPreferenceStore>(file);
            return Kept{[store](const QString &key) { return store->text(key); }, profile()};
        };
        const QString before = c.kept(kept());
        // The setting must not already hold its expected value. Otherwise the round trip would
        // pass without the change doing anything.
        QVERIFY2(before != c.keptValue, qPrintable(before));

        {
            Sitting first(file, clock());
            QVERIFY(first.profileShown());
            QVERIFY(first.open<QWidget>(c.tab));
            c.change(first);
            // A QVERIFY failing inside change returns only from change, so the test stops here.
            if (QTest::currentTestFailed())
                return;
            if (c.inProfile) {
                // Profile settings are written asynchronously, so the first sitting waits for the
                // document to show the value.
                QVERIFY(first.eventually([&] { return c.kept(kept()) == c.keptValue; }));
            }
            QCOMPARE(first.snackbars.shown, QStringList());
        }
        // The store of the first sitting is gone, its writes on disk.
        QCOMPARE(c.kept(kept()), c.keptValue);

        Sitting later(file, clock());
        QVERIFY(later.profileShown());
        QVERIFY(later.open<QWidget>(c.tab));
        // The result is ignored here. The QCOMPARE that follows reports the actual value if the
        // wait ran out.
        later.eventually([&] { return c.shown(later) == c.shownValue; });
        QCOMPARE(c.shown(later), c.shownValue);
        QCOMPARE(m_escaped, QStringList());
    }

    // The physician types in History, leaves ROS's typed text to be saved by moving into
    // History, and types on while the ROS save reaches the database and its echo comes back
    // through the live profile: History's text is whole, and both are stored.
    void typingWhileAnotherFieldSaves()
    {
        QTemporaryDir folder;
        Sitting sitting(folder.filePath(QStringLiteral("preferences.ini")), clock());
        QVERIFY(sitting.profileShown());
        auto *editor = sitting.open<NotePreferencesEditor>(NotePrefsTab);
        QVERIFY(editor);
        PreferenceTextField *history = editor->instructionFields().at(0);
        PreferenceTextField *ros = editor->instructionFields().at(1);
        // Keeps rosPrefProvider listened to, so the read below reflects the live profile.
        Subscription keepRos = sitting.root->listen(rosPrefProvider, [](const QString &) {});

        // Typing into History next moves the focus out of ROS, and that is what sends ROS's save.
        typeInto(ros->box(), QStringLiteral("Negative except as in HPI"));
        typeInto(history->box(), QStringLiteral("Onset two hours ago"));
        QVERIFY(history->box()->hasFocus());

        // ROS's save goes out and comes back through the listener while History has the focus.
        QVERIFY(sitting.eventually([&] {
            return profile().value(QStringLiteral("rosPref")).toString() == QStringLiteral("Negative except as in HPI")
                   && sitting.root->read(rosPrefProvider) == QStringLiteral("Negative except as in HPI");
        }));
        // After the echo has been processed, History must still hold its text and the focus.
        test::settle();
        QCOMPARE(history->text(), QStringLiteral("Onset two hours ago"));
        QVERIFY(history->box()->hasFocus());

        typeInto(history->box(), QStringLiteral(", worse on exertion"));
        QCOMPARE(history->text(), QStringLiteral("Onset two hours ago, worse on exertion"));
        QCOMPARE(ros->text(), QStringLiteral("Negative except as in HPI"));
        // Leaving History saves it. ROS must still be stored unchanged afterwards.
        sitting.leaveBox();
        QVERIFY(sitting.eventually([&] {
            return profile().value(QStringLiteral("historyPref")).toString() == QStringLiteral("Onset two hours ago, worse on exertion");
        }));
        QCOMPARE(profile().value(QStringLiteral("rosPref")).toString(), QStringLiteral("Negative except as in HPI"));
        QCOMPARE(history->text(), QStringLiteral("Onset two hours ago, worse on exertion"));
        QCOMPARE(sitting.snackbars.shown, QStringList());
        QCOMPARE(m_escaped, QStringList());
    }
};

// QTEST_MAIN builds the application and runs the slots in declaration order, each data-driven test
// once per row.
QTEST_MAIN(TestSettingsCloud)
#include "test_settings_cloud.moc"
