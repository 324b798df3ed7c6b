// The hot-key and local settings over a real preference store file.

#include "core/models/hot_key.h"
#include "core/providers/hot_key_settings.h"
#include "core/providers/local_settings.h"
#include "core/providers/preference_keys.h"
#include "platform/system/qsettings_preference_store.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kelvo;

namespace {

using Entries = QList<std::pair<QString, QVariant>>; // a QVariant of bool, double or QString

// Checks how the hot-key, microphone, silence-threshold and theme settings read from and write to
// an INI preference store that lives in a fresh temporary directory for each test. Each test
// builds a QSettingsPreferenceStore on m_path and may seed it through write. It then hands the
// store to a root Scope by overriding sharedPreferencesProvider, and reads or sets values through
// the setting providers. init runs before every test, so each one starts without a file, and each
// *_data slot feeds rows to the test of the same name by column name. Some tests open a second
// store on the same path to show that values outlive the store and scope that wrote them.
void write(PreferenceStore &store, const Entries &entries)
{
    // Each entry is routed by its QVariant's runtime type: a bool goes to setFlag, a double to
    // setReal, and anything else to setText. This includes a QString such as "yes", so the
    // numpad-flag-as-text row really stores text under the flag's key.
    for (const auto &[key, value] : entries) {
        if (value.typeId() == QMetaType::Bool)
            store.setFlag(key, value.toBool());
        else if (value.typeId() == QMetaType::Double)
            store.setReal(key, value.toDouble());
        else
            store.setText(key, value.toString());
    }
}

} // namespace

// Qt Test runs each private slot as a test and calls init before every one; each *_data slot fills
// the table that its same-named test fetches from.
class TestLocalSettings : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Assigning a new QTemporaryDir destroys the previous one, which removes its directory, so
        // no test sees a file left by an earlier test.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The path stays fixed for the whole test, which is what lets the persistence tests open a
        // second store on the same file.
        m_path = m_dir->filePath(QStringLiteral("preferences.ini"));
    }

    void hotKeyDefaults_data();
    void hotKeyDefaults();
    void hotKeyNameRule_data();
    void hotKeyNameRule();
    void themeModeReading_data();
    void themeModeReading();
    void freshMachine();
    void settingsPersist();
    void noMicrophoneRemovesTheKey();
    void settersNotifyOnlyOnChange();
    void unknownNameSetIsStoredButReadsAsTheDefault();
    void storeMustBeSupplied();

private:
    // Held through a pointer so that init can replace it with a new directory for every test.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestLocalSettings::hotKeyDefaults_data()
{
    QTest::addColumn<Entries>("stored");
    QTest::addColumn<QStringList>("keys"); // start, end, insert
    QTest::addColumn<bool>("numpad");

    // Keys come from the preferencekeys constants, so the rows write exactly the names the
    // providers read.
    const QString numpad = QString::fromLatin1(preferencekeys::numpadEnabled);
    const QString start = QString::fromLatin1(preferencekeys::startKey);
    const QString insert = QString::fromLatin1(preferencekeys::insertKey);
    // With nothing stored, the function-key defaults apply: F12 for start, F11 for end, F10 for
    // insert, and the keypad is off.
    QTest::newRow("nothing stored") << Entries{} << QStringList{"F12", "F11", "F10"} << false;
    QTest::newRow("numpad off") << Entries{{numpad, false}} << QStringList{"F12", "F11", "F10"} << false;
    // Turning the keypad on changes every default to a keypad key: * for start, - for end and /
    // for insert.
    QTest::newRow("numpad on") << Entries{{numpad, true}} << QStringList{"*", "-", "/"} << true;
    // A valid stored name overrides only its own key; the other two keys keep their keypad
    // defaults.
    QTest::newRow("stored start key wins over keypad default")
        << Entries{{numpad, true}, {start, QStringLiteral("F1")}} << QStringList{"F1", "-", "/"} << true;
    QTest::newRow("stored insert key wins over function default")
        << Entries{{insert, QStringLiteral("+")}} << QStringList{"F12", "F11", "+"} << false;
    // write sends the text "yes" through setText, and the numpad flag then reads as off, the same
    // as when nothing is stored.
    QTest::newRow("numpad flag stored as text reads off")
        << Entries{{numpad, QStringLiteral("yes")}} << QStringList{"F12", "F11", "F10"} << false;
    // A stored name that is no hot key reads as that key's own default, never another key's.
    const QString end = QString::fromLatin1(preferencekeys::endKey);
    // Escape is not a hot-key name, so end falls back to its own F11 and not to the F12 that
    // hotKeyFromName returns for unknown text.
    QTest::newRow("unknown end key reads as F11, not Start's F12")
        << Entries{{end, QStringLiteral("Escape")}} << QStringList{"F12", "F11", "F10"} << false;
    // Wrong case, an empty text and F13 are all unknown names, so each key reads its own keypad
    // default.
    QTest::newRow("unknown keys on the keypad read as their keypad defaults")
        << Entries{{numpad, true}, {start, QStringLiteral("f12")}, {end, QString()}, {insert, QStringLiteral("F13")}}
        << QStringList{"*", "-", "/"} << true;
    // A 5000-character start key is unknown and reads F12, while end holds a stored F12, so two
    // keys can read the same name.
    QTest::newRow("unknown start key beside a stored end key")
        << Entries{{start, QString(5000, QLatin1Char('x'))}, {end, QStringLiteral("F12")}} << QStringList{"F12", "F12", "F10"} << false;
}

void TestLocalSettings::hotKeyDefaults()
{
    QFETCH(Entries, stored);
    QFETCH(QStringList, keys);
    QFETCH(bool, numpad);

    // The store is seeded before the Scope exists, so the providers' first reads already see the
    // row's values.
    auto store = std::make_shared<QSettingsPreferenceStore>(m_path);
    write(*store, stored);
    // Overriding sharedPreferencesProvider is how every setting provider reaches this store;
    // without it a read throws, as storeMustBeSupplied shows.
    Scope root({sharedPreferencesProvider.overrideWithValue(store)});
    QCOMPARE(root.read(startKeyProvider), keys[0]);
    QCOMPARE(root.read(endKeyProvider), keys[1]);
    QCOMPARE(root.read(insertKeyProvider), keys[2]);
    QCOMPARE(root.read(numpadEnabledProvider), numpad);
}

void TestLocalSettings::hotKeyNameRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<HotKey>("key");

    QTest::newRow("F1") << "F1" << HotKey::F1;
    QTest::newRow("F10") << "F10" << HotKey::F10;
    QTest::newRow("F12") << "F12" << HotKey::F12;
    QTest::newRow("*") << "*" << HotKey::NumpadMultiply;
    QTest::newRow("-") << "-" << HotKey::NumpadSubtract;
    QTest::newRow("/") << "/" << HotKey::NumpadDivide;
    QTest::newRow("+") << "+" << HotKey::NumpadAdd;
    // Matching is exact and case sensitive: f1, F13, F0, a leading space, an empty text and Enter
    // all map to F12.
    QTest::newRow("lower case") << "f1" << HotKey::F12;
    QTest::newRow("F13") << "F13" << HotKey::F12;
    QTest::newRow("F0") << "F0" << HotKey::F12;
    QTest::newRow("padded") << " F1" << HotKey::F12;
    QTest::newRow("empty") << "" << HotKey::F12;
    QTest::newRow("other key") << "Enter" << HotKey::F12;
}

// Any text that is not one of the sixteen names means F12; the names round-trip.
void TestLocalSettings::hotKeyNameRule()
{
    QFETCH(QString, name);
    QFETCH(HotKey, key);
    QCOMPARE(hotKeyFromName(name), key);

    // The round-trip loop covers every value from allHotKeys, so each key's name must map back to
    // that same key.
    QCOMPARE(hotKeyNames().size(), 16);
    for (HotKey each : allHotKeys())
        QCOMPARE(hotKeyFromName(hotKeyName(each)), each);
}

// The setter keeps the text it is given, as stored texts are kept; the key in force is the
// action's own default until a hot-key name is set.
void TestLocalSettings::unknownNameSetIsStoredButReadsAsTheDefault()
{
    auto store = std::make_shared<QSettingsPreferenceStore>(m_path);
    Scope root({sharedPreferencesProvider.overrideWithValue(store)});
    // Insert is not a hot-key name, yet it is still written to the store as given.
    root.notifier(insertKeyProvider).set(QStringLiteral("Insert"));
    QCOMPARE(store->text(QString::fromLatin1(preferencekeys::insertKey)), std::optional<QString>(QStringLiteral("Insert")));
    // The read maps the unknown name to Insert's own default F10, not to the F12 that
    // hotKeyFromName gives.
    QCOMPARE(root.read(insertKeyProvider), QStringLiteral("F10"));
    root.notifier(insertKeyProvider).set(QStringLiteral("F3"));
    // Once a valid name is set, the read returns that name.
    QCOMPARE(root.read(insertKeyProvider), QStringLiteral("F3"));
}

void TestLocalSettings::themeModeReading_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<ThemeMode>("mode");

    // A missing key reads as System.
    QTest::newRow("absent") << std::optional<QString>() << ThemeMode::System;
    QTest::newRow("light") << std::optional<QString>("light") << ThemeMode::Light;
    QTest::newRow("dark") << std::optional<QString>("dark") << ThemeMode::Dark;
    QTest::newRow("system") << std::optional<QString>("system") << ThemeMode::System;
    // Only the exact lower-case words light, dark and system are recognised, so Dark and LIGHT
    // both read as System.
    QTest::newRow("other case") << std::optional<QString>("Dark") << ThemeMode::System;
    QTest::newRow("upper case") << std::optional<QString>("LIGHT") << ThemeMode::System;
    // An empty stored text is present but unknown, and it also reads as System.
    QTest::newRow("empty") << std::optional<QString>(QString()) << ThemeMode::System;
}

void TestLocalSettings::themeModeReading()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(ThemeMode, mode);

    auto store = std::make_shared<QSettingsPreferenceStore>(m_path);
    // The absent row writes nothing, so the key is missing rather than empty.
    if (stored)
        store->setText(QString::fromLatin1(preferencekeys::themeMode), *stored);
    Scope root({sharedPreferencesProvider.overrideWithValue(store)});
    QCOMPARE(root.read(appThemeModeProvider), mode);
}

void TestLocalSettings::freshMachine()
{
    auto store = std::make_shared<QSettingsPreferenceStore>(m_path);
    Scope root({sharedPreferencesProvider.overrideWithValue(store)});
    // An empty file gives no microphone, a threshold of -30.0 and the System theme.
    QCOMPARE(root.read(selectedMicrophoneIdProvider), std::nullopt);
    QCOMPARE(root.read(silenceThresholdProvider), -30.0);
    QCOMPARE(root.read(appThemeModeProvider), ThemeMode::System);
}

// Each setter changes its holder and the store's in-memory copy at once; the values are there
// after the application starts again with the same file.
void TestLocalSettings::settingsPersist()
{
    {
        // This inner block ends the first store and scope before a second pair opens the same
        // file, the way a restart would.
        auto store = std::make_shared<QSettingsPreferenceStore>(m_path);
        Scope root({sharedPreferencesProvider.overrideWithValue(store)});
        root.notifier(startKeyProvider).set(QStringLiteral("*"));
        root.notifier(endKeyProvider).set(QStringLiteral("F2"));
        root.notifier(insertKeyProvider).set(QStringLiteral("Enter")); // not a hot-key name: kept as given
        root.notifier(selectedMicrophoneIdProvider).set(QStringLiteral("alsa_input.usb-mic"));
        root.notifier(silenceThresholdProvider).set(-42.5);
        root.notifier(appThemeModeProvider).set(ThemeMode::Dark);

        QCOMPARE(root.read(insertKeyProvider), QStringLiteral("F10")); // in force: Insert Note's own default
        // These store reads use the raw key names, which shows the setters wrote through while the
        // scope was still alive.
        QCOMPARE(store->text(QStringLiteral("startKey")), std::optional<QString>(QStringLiteral("*")));
        QCOMPARE(store->text(QStringLiteral("insertKey")), std::optional<QString>(QStringLiteral("Enter")));
        QCOMPARE(store->real(QStringLiteral("silenceThreshold")), std::optional<double>(-42.5));
        // The theme is stored as its lower-case word.
        QCOMPARE(store->text(QStringLiteral("themeMode")), std::optional<QString>(QStringLiteral("dark")));
    }
    // A new store on the same path must read back everything the first one set.
    auto store = std::make_shared<QSettingsPreferenceStore>(m_path);
    Scope root({sharedPreferencesProvider.overrideWithValue(store)});
    QCOMPARE(root.read(startKeyProvider), QStringLiteral("*"));
    QCOMPARE(root.read(endKeyProvider), QStringLiteral("F2"));
    // The unknown insert name was kept on disk, so it still reads as F10.
    QCOMPARE(root.read(insertKeyProvider), QStringLiteral("F10"));
    QCOMPARE(root.read(selectedMicrophoneIdProvider), std::optional<QString>(QStringLiteral("alsa_input.usb-mic")));
    QCOMPARE(root.read(silenceThresholdProvider), -42.5);
    QCOMPARE(root.read(appThemeModeProvider), ThemeMode::Dark);
}

void TestLocalSettings::noMicrophoneRemovesTheKey()
{
    {
        auto store = std::make_shared<QSettingsPreferenceStore>(m_path);
        Scope root({sharedPreferencesProvider.overrideWithValue(store)});
        root.notifier(selectedMicrophoneIdProvider).set(QStringLiteral("mic-1"));
        // Setting nullopt removes the key instead of storing an empty text.
        root.notifier(selectedMicrophoneIdProvider).set(std::nullopt);
        QCOMPARE(root.read(selectedMicrophoneIdProvider), std::nullopt);
        QVERIFY(!store->contains(QStringLiteral("selectedMicrophoneId")));
    }
    // A second store opened on the file confirms the removal reached the file and not only memory.
    const QSettingsPreferenceStore store(m_path);
    QVERIFY(!store.contains(QStringLiteral("selectedMicrophoneId")));
}

// Screens watching a setting see each change once, and nothing for a value that stays the same.
void TestLocalSettings::settersNotifyOnlyOnChange()
{
    auto store = std::make_shared<QSettingsPreferenceStore>(m_path);
    Scope root({sharedPreferencesProvider.overrideWithValue(store)});
    QStringList seen;
    // With the last argument true, the listener is called at once with the current value, which is
    // why the list starts with the default F12.
    const Subscription subscription = root.listen(startKeyProvider, [&](const QString &key) { seen << key; }, true);
    root.notifier(startKeyProvider).set(QStringLiteral("F5"));
    // The second F5 adds nothing to the list, so setting an equal value notifies no listener.
    root.notifier(startKeyProvider).set(QStringLiteral("F5"));
    root.notifier(startKeyProvider).set(QStringLiteral("*"));
    QCOMPARE(seen, (QStringList{"F12", "F5", "*"}));
}

void TestLocalSettings::storeMustBeSupplied()
{
    // A Scope with no overrides has no store to read from.
    Scope root;
    try {
        root.read(startKeyProvider);
        QFAIL("reading a setting without a store succeeded");
    } catch (const UnimplementedError &error) {
        // The error message names sharedPreferencesProvider, which points to the missing override.
        QVERIFY(QString::fromUtf8(error.what()).contains(QLatin1String("sharedPreferencesProvider")));
    }
    // Reading the store provider itself throws the same error type.
    QVERIFY_THROWS_EXCEPTION(UnimplementedError, root.read(sharedPreferencesProvider));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestLocalSettings)
#include "test_local_settings.moc"
