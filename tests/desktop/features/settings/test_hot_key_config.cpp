// The hot-key view over a real preference store: the presets, the disabled options, a stored
// name outside the options, the one-row and stacked fields at 500 and 499 wide, the eight
// action cards and their colours in both themes.
#include "core/providers/hot_key_settings.h"
#include "core/providers/preference_keys.h"
#include "desktop/features/settings/hot_keys/hot_key_action_list.h"
#include "desktop/features/settings/hot_keys/hot_key_card.h"
#include "desktop/features/settings/hot_keys/hot_key_colors.h"
#include "desktop/features/settings/hot_keys/hot_key_combo_view.h"
#include "desktop/features/settings/hot_keys/hot_key_config_widget.h"
#include "desktop/features/settings/hot_keys/hot_key_dropdown.h"
#include "desktop/features/settings/hot_keys/hot_key_key_option.h"
#include "desktop/features/settings/hot_keys/hot_key_preset_button.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "platform/system/qsettings_preference_store.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kelvo;

// Lets Brightness be used as a QTest data column in colors_data.
Q_DECLARE_METATYPE(kelvo::Brightness)

namespace {

// The view in a page of a root scope over a preference store holding `keys` (start, end,
// insert; an empty text stores nothing).
class Fixture
{
public:
    // keys map by position to start, end and insert. dir is declared before store, so it exists
    // when store's initializer asks it for a path.
    explicit Fixture(const QStringList &keys = {}, bool showHeader = true)
        : store(std::make_shared<QSettingsPreferenceStore>(dir.filePath(QStringLiteral("preferences.ini"))))
        , root({sharedPreferencesProvider.overrideWithValue(std::static_pointer_cast<PreferenceStore>(store))})
    {
        // In the same order as keys() reads them back.
        const char *names[] = {preferencekeys::startKey, preferencekeys::endKey, preferencekeys::insertKey};
        for (int i = 0; i < keys.size(); ++i) {
            if (!keys[i].isEmpty())
                store->setText(QString::fromLatin1(names[i]), keys[i]);
        }
        // The scope is attached to page before the view is created as page's child.
        root.attachTo(&page);
        view = new HotKeyConfigWidget(showHeader, &page);
        page.resize(640, 1000);
        // The height is taken from the size hint after the width is set to 640, inside a page 1000
        // tall.
        view->resize(640, view->sizeHint().height());
        frame();
    }

    static void frame()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Reads through the providers, so the values are the keys in force rather than the raw stored
    // text.
    QStringList keys() { return {root.read(startKeyProvider), root.read(endKeyProvider), root.read(insertKeyProvider)}; }

    QTemporaryDir dir;
    std::shared_ptr<QSettingsPreferenceStore> store;
    Scope root;
    QWidget page;
    HotKeyConfigWidget *view;
};

// Walks the options in list order, so the result can be compared directly with allBut.
QStringList enabledValues(const HotKeyDropdown *field)
{
    QStringList values;
    for (const HotKeyKeyOption &option : HotKeyKeyOption::all()) {
        if (field->isOptionEnabled(option.value))
            values << option.value;
    }
    return values;
}

// For example, allBut({"F11", "F10"}) gives the 16 option values without those two: 14 values in
// list order.
QStringList allBut(const QStringList &taken)
{
    QStringList values;
    for (const HotKeyKeyOption &option : HotKeyKeyOption::all()) {
        if (!taken.contains(option.value))
            values << option.value;
    }
    return values;
}

// Emits activated with the option's index, as a user's pick in the combo box would.
void choose(HotKeyDropdown *field, const QString &value)
{
    emit field->box()->activated(HotKeyKeyOption::indexOf(value));
}

} // namespace

class TestHotKeyConfig : public QObject
{
    Q_OBJECT

private slots:
    // Twelve function keys at indexes 0 to 11, then four keypad keys whose labels add " (Numpad)".
    void options()
    {
        const QList<HotKeyKeyOption> &options = HotKeyKeyOption::all();
        QCOMPARE(options.size(), 16);
        QCOMPARE(options.first().value, QStringLiteral("F1"));
        QCOMPARE(options[11].label, QStringLiteral("F12"));
        QCOMPARE(options[12].value, QStringLiteral("*"));
        QCOMPARE(options[12].label, QStringLiteral("* (Numpad)"));
        QCOMPARE(options[15].label, QStringLiteral("+ (Numpad)"));
    }

    // Each row gives the stored keys and whether each preset should show as selected. The empty
    // list stores nothing, so the defaults F12, F11, F10 match the small preset. The same keys in
    // another order match neither preset.
    void presets_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("small");
        QTest::addColumn<bool>("numpad");
        QTest::newRow("nothing stored: the function keys") << QStringList{} << true << false;
        QTest::newRow("F12, F11, F10") << QStringList{"F12", "F11", "F10"} << true << false;
        QTest::newRow("*, -, /") << QStringList{"*", "-", "/"} << false << true;
        QTest::newRow("mixed") << QStringList{"F12", "F11", "/"} << false << false;
        QTest::newRow("function keys in another order") << QStringList{"F10", "F11", "F12"} << false << false;
        QTest::newRow("keypad keys in another order") << QStringList{"-", "*", "/"} << false << false;
    }

    // A preset shows as selected exactly when the three keys are its keys; pressing one sets
    // start, end and insert, also when it is already selected.
    void presets()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, small);
        QFETCH(bool, numpad);
        Fixture f(keys);
        HotKeyPresetButton *smallPreset = f.view->smallLayoutPreset();
        HotKeyPresetButton *numpadPreset = f.view->numpadLayoutPreset();
        QCOMPARE(smallPreset->text(), QStringLiteral("Default Small Layout (F12, F11, F10)"));
        QCOMPARE(numpadPreset->text(), QStringLiteral("Default Numpad Layout (*, -, /)"));
        QCOMPARE(smallPreset->isSelected(), small);
        QCOMPARE(numpadPreset->isSelected(), numpad);
        QCOMPARE(smallPreset->shownIconName(), small ? QStringLiteral("check_circle") : QStringLiteral("keyboard"));
        QCOMPARE(numpadPreset->shownIconName(), numpad ? QStringLiteral("check_circle") : QStringLiteral("dialpad"));
        QVERIFY(smallPreset->isEnabled() && numpadPreset->isEnabled());

        numpadPreset->click();
        Fixture::frame();
        QCOMPARE(f.keys(), (QStringList{"*", "-", "/"}));
        // The choice is also written to the store under the literal key name.
        QCOMPARE(f.store->text(QStringLiteral("startKey")), std::optional<QString>(QStringLiteral("*")));
        QVERIFY(numpadPreset->isSelected());
        QVERIFY(!smallPreset->isSelected());
        // A second click on the selected preset leaves the three keys unchanged.
        numpadPreset->click();
        QCOMPARE(f.keys(), (QStringList{"*", "-", "/"}));
        smallPreset->click();
        Fixture::frame();
        QCOMPARE(f.keys(), (QStringList{"F12", "F11", "F10"}));
        QVERIFY(smallPreset->isSelected());
    }

    // Each field disables the other two keys; choosing one of them changes nothing, any other
    // option sets the key and the view follows at once.
    void disabledOptions()
    {
        Fixture f({"F12", "F11", "F10"});
        QCOMPARE(f.view->startField()->label(), QStringLiteral("Start Key"));
        QCOMPARE(f.view->endField()->label(), QStringLiteral("End / Stop Key"));
        QCOMPARE(f.view->insertField()->label(), QStringLiteral("Insert Note Key"));
        // Each field leaves out only the keys of the other two fields; its own key stays enabled.
        QCOMPARE(enabledValues(f.view->startField()), allBut({"F11", "F10"}));
        QCOMPARE(enabledValues(f.view->endField()), allBut({"F12", "F10"}));
        QCOMPARE(enabledValues(f.view->insertField()), allBut({"F12", "F11"}));
        QCOMPARE(f.view->startField()->shownValue(), QStringLiteral("F12"));

        // F11 is End's key and is disabled in Start, so this pick is ignored and Start still shows
        // F12.
        choose(f.view->startField(), QStringLiteral("F11"));
        Fixture::frame();
        QCOMPARE(f.keys(), (QStringList{"F12", "F11", "F10"}));
        QCOMPARE(f.view->startField()->shownValue(), QStringLiteral("F12"));

        choose(f.view->startField(), QStringLiteral("+"));
        Fixture::frame();
        QCOMPARE(f.keys(), (QStringList{"+", "F11", "F10"}));
        QCOMPARE(f.view->startField()->shownValue(), QStringLiteral("+"));
        // End now excludes the new start key + and Insert's F10.
        QCOMPARE(enabledValues(f.view->endField()), allBut({"+", "F10"}));
        QVERIFY(!f.view->smallLayoutPreset()->isSelected());
        // Card 0 shows the start key alone, and card 1 shows Ctrl + start key.
        QCOMPARE(f.view->cards().first()->combo()->shownTexts(), QStringList{"+"});
        QCOMPARE(f.view->cards()[1]->combo()->shownTexts(), (QStringList{"Ctrl", "+", "+"}));
    }

    // A stored name that is no hot key is not in force: the view shows the key that is, Start's
    // own default, in its field and on the cards; another key can then be chosen.
    void storedNameOutsideTheOptions()
    {
        // Home is not among the 16 options, so Start falls back to F12. With F11 and F10, that
        // makes the small preset selected.
        Fixture f({"Home", "F11", "F10"});
        QCOMPARE(f.view->startField()->shownValue(), QStringLiteral("F12"));
        QCOMPARE(f.view->startField()->box()->currentText(), QStringLiteral("F12"));
        QCOMPARE(f.view->cards().first()->combo()->shownTexts(), QStringList{"F12"});
        // Card 2 is Shift + start key.
        QCOMPARE(f.view->cards()[2]->combo()->shownTexts(), (QStringList{"Shift", "+", "F12"}));
        QVERIFY(f.view->smallLayoutPreset()->isSelected());
        choose(f.view->startField(), QStringLiteral("F1"));
        Fixture::frame();
        QCOMPARE(f.keys(), (QStringList{"F1", "F11", "F10"}));
    }

    // 500 is the lowest width that keeps one row; 499 already stacks.
    void width_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneRow");
        QTest::newRow("499: stacked") << 499 << false;
        QTest::newRow("500: one row") << 500 << true;
        QTest::newRow("wide: one row") << 700 << true;
        QTest::newRow("narrow: stacked") << 320 << false;
    }

    // At 500 or more the three fields share one row with equal widths and 12 between them;
    // below that they are stacked, each followed by 10.
    void width()
    {
        QFETCH(int, width);
        QFETCH(bool, oneRow);
        Fixture f;
        // The view becomes its own window, and owned deletes it because page no longer does. owned
        // is declared after f, so the view is deleted before the fixture.
        f.view->setParent(nullptr);
        f.root.attachTo(f.view); // its own window, as wide as the test says
        std::unique_ptr<HotKeyConfigWidget> owned(f.view);
        f.view->resize(width, 900);
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view));
        // heightForWidth can be zero or less when the widget has no height-for-width, and then 900
        // is kept.
        f.view->resize(width, f.view->heightForWidth(width) > 0 ? f.view->heightForWidth(width) : 900);
        Fixture::frame();
        QCOMPARE(f.view->fieldsInOneRow(), oneRow);
        const QRect start = f.view->startField()->geometry();
        const QRect end = f.view->endField()->geometry();
        const QRect insert = f.view->insertField()->geometry();
        if (oneRow) {
            QCOMPARE(end.y(), start.y());
            QCOMPARE(insert.y(), start.y());
            // A difference of one pixel is allowed because the width need not split evenly. At
            // 500, 500 − 24 = 476, which is not a multiple of 3.
            QVERIFY(qAbs(end.width() - start.width()) <= 1 && qAbs(insert.width() - start.width()) <= 1);
            // QRect::right() is left + width − 1, so left − right − 1 is the empty gap in pixels.
            QCOMPARE(end.left() - start.right() - 1, 12);
            QCOMPARE(insert.left() - end.right() - 1, 12);
        } else {
            QCOMPARE(end.x(), start.x());
            // When stacked, each field spans the whole width of the view.
            QCOMPARE(end.width(), width);
            QCOMPARE(end.top() - start.bottom() - 1, 10);
            QCOMPARE(insert.top() - end.bottom() - 1, 10);
        }
    }

    // The header only in the settings; the eight cards in the order the keys are registered.
    void headerAndCards()
    {
        Fixture withHeader({"*", "-", "/"});
        QVERIFY(withHeader.view->findChildren<PlainLabel *>().size() > 0);
        bool titled = false;
        for (const PlainLabel *label : withHeader.view->findChildren<PlainLabel *>())
            titled = titled || label->text() == QStringLiteral("Keyboard Shortcuts & Hotkeys");
        QVERIFY(titled);
        // No keys stored, and showHeader is false.
        Fixture withoutHeader({}, false);
        for (const PlainLabel *label : withoutHeader.view->findChildren<PlainLabel *>())
            QVERIFY(label->text() != QStringLiteral("Keyboard Shortcuts & Hotkeys"));

        const QList<HotKeyCard *> cards = withHeader.view->cards();
        QCOMPARE(cards.size(), 8);
        const QStringList titles{"Start / Send Picture",       "Start on Current Patient", "Start Audio-Only Recording",
                                 "Finish / Stop Recording",    "Cancel / Force Stop",      "Identify Patient Only",
                                 "Insert Note into ED Template", "Paste Whole Note"};
        // Start and End each have a bare, a Ctrl and a Shift card; Insert has a bare and a Ctrl
        // card. The combo view puts "+" between keys.
        const QList<QStringList> combos{{"*"}, {"Ctrl", "+", "*"}, {"Shift", "+", "*"}, {"-"},
                                        {"Ctrl", "+", "-"}, {"Shift", "+", "-"}, {"/"}, {"Ctrl", "+", "/"}};
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(cards[i]->titleLabel()->text(), titles[i]);
            QCOMPARE(cards[i]->combo()->shownTexts(), combos[i]);
            // The message prints the missing icon name.
            QVERIFY2(materialicon::exists(cards[i]->info().iconName), qPrintable(cards[i]->info().iconName));
        }
        QCOMPARE(cards[3]->descriptionLabel()->text(),
                 QStringLiteral("Stop recording and submit audio & screenshots for AI documentation"));
        // Card 4 is Cancel / Force Stop.
        QCOMPARE(cards[4]->info().color, hotkeyswatch::red);
    }

    // getActions takes the keys in the order end, insert, start.
    void actionListArguments()
    {
        const QList<HotKeyActionInfo> actions = HotKeyActionList::getActions("E", "I", "S");
        QCOMPARE(actions[0].keys, QStringList{"S"});
        QCOMPARE(actions[3].keys, QStringList{"E"});
        QCOMPARE(actions[6].keys, QStringList{"I"});
        // The action list holds the keys without the "+" that the combo view shows between them.
        QCOMPARE(actions[7].keys, (QStringList{"Ctrl", "I"}));
    }

    void colors_data()
    {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<QColor>("text");
        // The alpha expected for the fill; the rgb is checked against blue itself.
        QTest::addColumn<double>("fill");
        QTest::addColumn<double>("border");
        QTest::addColumn<double>("badgeFill");
        QTest::addColumn<double>("badgeBorder");
        // Blue 0x2196F3: its 800 shade in light; 45 % of the way to white in dark.
        QTest::newRow("light") << Brightness::Light << QColor(0x15, 0x65, 0xC0) << 0.10 << 0.25 << 0.12 << 0.30;
        // Dark raises each alpha by 0.10 to 0.15 over light.
        QTest::newRow("dark") << Brightness::Dark << QColor(0x85, 0xC5, 0xF8) << 0.20 << 0.40 << 0.22 << 0.45;
    }

    void colors()
    {
        QFETCH(Brightness, brightness);
        QFETCH(QColor, text);
        QFETCH(double, fill);
        QFETCH(double, border);
        QFETCH(double, badgeFill);
        QFETCH(double, badgeBorder);
        const HotKeyColors colors = HotKeyColors::of(hotkeyswatch::blue, brightness);
        QCOMPARE(colors.text, text);
        QCOMPARE(colors.fill.rgb(), hotkeyswatch::blue.color.rgb());
        // The tolerance allows for alpha being held in 8 bits: 0.10 × 255 = 25.5, stored as 25 or
        // 26, which is 0.098 or 0.102.
        QVERIFY(qAbs(colors.fill.alphaF() - fill) < 0.005);
        QVERIFY(qAbs(colors.border.alphaF() - border) < 0.005);
        QVERIFY(qAbs(colors.badgeFill.alphaF() - badgeFill) < 0.005);
        QVERIFY(qAbs(colors.badgeBorder.alphaF() - badgeBorder) < 0.005);
    }
};

// QApplication is included, so QTEST_MAIN creates a widget-capable application for these tests.
QTEST_MAIN(TestHotKeyConfig)
#include "test_hot_key_config.moc"
