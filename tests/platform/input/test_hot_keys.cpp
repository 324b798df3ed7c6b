// System-wide hot keys under a real X server, with XTest as the physician's keyboard and a
// second X connection as another application.
#include "platform/input/hot_key_service.h"
#include "platform/input/input_error.h"
#include "platform/input/linux/x11_hot_key_service.h"

#include "coro_wait.h"
#include "x11_display.h"
#include "xtest_keyboard.h"

#include <QApplication>
#include <QTest>

#include <map>

using namespace kelvo;
using test::XTestKeyboard;

namespace {

// Control comes before Shift; tap presses them in this order and releases them in reverse.
QList<xcb_keysym_t> modifierSymbols(const HotKeyDefinition &definition)
{
    QList<xcb_keysym_t> symbols;
    if (definition.control)
        symbols << test::controlLeftSymbol;
    if (definition.shift)
        symbols << test::shiftLeftSymbol;
    return symbols;
}

} // namespace

// m_keys is one XTest connection shared by every test, used to type keys and to query or change
// the server's keyboard.
class TestHotKeys : public QObject
{
    Q_OBJECT

    XTestKeyboard m_keys;

    // Presses the modifiers before the key and releases them after it, so the key event carries
    // exactly the definition's modifier state.
    void tap(const HotKeyDefinition &definition)
    {
        const QList<xcb_keysym_t> modifiers = modifierSymbols(definition);
        for (xcb_keysym_t modifier : modifiers)
            m_keys.press(modifier);
        m_keys.press(physicalKeySymbol(definition.key));
        m_keys.release(physicalKeySymbol(definition.key));
        for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
            m_keys.release(*modifier);
    }

    // The core modifier bits of the combination, used to grab it from another connection and see
    // whether the service still holds it.
    uint16_t modifierMask(const HotKeyDefinition &definition)
    {
        return (definition.control ? XCB_MOD_MASK_CONTROL : 0) | (definition.shift ? XCB_MOD_MASK_SHIFT : 0);
    }

private slots:
    // Every test types through m_keys, so nothing can run without a working XTest connection.
    void initTestCase()
    {
        QVERIFY(m_keys.valid());
    }

    void textForms_data()
    {
        QTest::addColumn<HotKeyDefinition>("definition");
        QTest::addColumn<QString>("text");
        QTest::newRow("F1") << HotKeyDefinition{PhysicalKey::F1} << "F1";
        QTest::newRow("F12") << HotKeyDefinition{PhysicalKey::F12} << "F12";
        QTest::newRow("multiply") << HotKeyDefinition{PhysicalKey::NumpadMultiply} << "Numpad Multiply";
        QTest::newRow("subtract") << HotKeyDefinition{PhysicalKey::NumpadSubtract} << "Numpad Subtract";
        QTest::newRow("divide") << HotKeyDefinition{PhysicalKey::NumpadDivide} << "Numpad Divide";
        QTest::newRow("control add") << HotKeyDefinition{PhysicalKey::NumpadAdd, true} << "Control+Numpad Add";
        QTest::newRow("shift F10") << HotKeyDefinition{PhysicalKey::F10, false, true} << "Shift+F10";
    }

    // Control is written as a "Control+" prefix and Shift as "Shift+", before the key's own name.
    void textForms()
    {
        QFETCH(HotKeyDefinition, definition);
        QFETCH(QString, text);
        QCOMPARE(hotKeyDefinitionText(definition), text);
    }

    // All sixteen keys, each alone, with Control and with Shift, registered at once: each press
    // runs its own callback and no other.
    void everyCombinationFiresOncePerPress()
    {
        // A fresh service per test; its grabs end when it goes out of scope.
        X11HotKeyService service;
        std::map<QString, int> presses;
        QList<HotKeyDefinition> definitions;
        // Three definitions per key: alone, with Control, with Shift.
        for (PhysicalKey key : allPhysicalKeys()) {
            definitions << HotKeyDefinition{key, false, false} << HotKeyDefinition{key, true, false}
                        << HotKeyDefinition{key, false, true};
        }
        for (const HotKeyDefinition &definition : definitions) {
            const QString name = hotKeyDefinitionText(definition);
            presses[name] = 0;
            // waitFor blocks until registration completes; each callback captures its own name by
            // value and counts under it.
            test::waitFor(service.registerHotKey(definition, [&presses, name] { ++presses[name]; }));
        }
        std::map<QString, int> expected = presses;
        // Two rounds check that a second press counts again; after each tap the whole map is
        // compared, so a callback firing for the wrong combination fails the test.
        for (int round = 1; round <= 2; ++round) {
            for (const HotKeyDefinition &definition : definitions) {
                const QString name = hotKeyDefinitionText(definition);
                tap(definition);
                expected[name] = round;
                QTRY_COMPARE_WITH_TIMEOUT(presses[name], round, 2000);
                QCOMPARE(presses, expected);
            }
        }
    }

    // Caps Lock and Num Lock change the modifier state of every key event; the combination
    // fires in each of their four states.
    void firesWhateverTheLockKeys()
    {
        constexpr xcb_keysym_t capsLock = 0xffe5;
        constexpr xcb_keysym_t numLock = 0xff7f;
        X11HotKeyService service;
        int presses = 0;
        const HotKeyDefinition definition{PhysicalKey::F4, true};
        test::waitFor(service.registerHotKey(definition, [&] { ++presses; }));
        // Each row toggles lock keys before the tap, so successive taps are made under different
        // Caps Lock and Num Lock states.
        const QList<QList<xcb_keysym_t>> toggles{{}, {capsLock}, {numLock, capsLock}, {capsLock}};
        for (const QList<xcb_keysym_t> &toggle : toggles) {
            for (xcb_keysym_t lock : toggle)
                m_keys.tap(lock);
            // Taken per row, so each tap must add its own press.
            const int before = presses;
            tap(definition);
            QTRY_COMPARE_WITH_TIMEOUT(presses, before + 1, 2000);
        }
        m_keys.tap(numLock); // both locks off again
    }

    // Held for about 1.5 s the key repeats many times; the callback runs once, and again at the
    // next press.
    void heldKeyFiresOnce_data()
    {
        QTest::addColumn<HotKeyDefinition>("definition");
        QTest::newRow("F7") << HotKeyDefinition{PhysicalKey::F7};
        QTest::newRow("Control+Numpad Add") << HotKeyDefinition{PhysicalKey::NumpadAdd, true};
    }

    void heldKeyFiresOnce()
    {
        QFETCH(HotKeyDefinition, definition);
        // The reply is allocated by xcb and released with std::free.
        xcb_get_keyboard_control_reply_t *control =
            xcb_get_keyboard_control_reply(m_keys.connection(), xcb_get_keyboard_control(m_keys.connection()), nullptr);
        QVERIFY(control);
        const bool repeats = control->global_auto_repeat;
        std::free(control);
        // Without auto-repeat a held key would give one press anyway, and the count of 1 would
        // prove nothing.
        QVERIFY2(repeats, "the server must repeat held keys for this test to mean anything");

        X11HotKeyService service;
        int presses = 0;
        test::waitFor(service.registerHotKey(definition, [&] { ++presses; }));
        const QList<xcb_keysym_t> modifiers = modifierSymbols(definition);
        for (xcb_keysym_t modifier : modifiers)
            m_keys.press(modifier);
        m_keys.press(physicalKeySymbol(definition.key));
        QTest::qWait(1500);
        m_keys.release(physicalKeySymbol(definition.key));
        for (xcb_keysym_t modifier : modifiers)
            m_keys.release(modifier);
        // Gives late repeat events time to arrive before checking that only one press counted.
        QTest::qWait(50);
        QCOMPARE(presses, 1);

        // A fresh press after release must fire again.
        tap(definition);
        QTRY_COMPARE_WITH_TIMEOUT(presses, 2, 2000);
    }

    // Another application holds Control+F5 (one lock state is enough): the registration fails,
    // names the key, and leaves none of its other grabs behind.
    void combinationHeldElsewhereIsAnError()
    {
        // A second X connection standing for another application; it grabs Control+F5 with no lock
        // bits.
        XTestKeyboard other;
        QVERIFY(other.valid());
        const xcb_keycode_t f5 = other.keycode(physicalKeySymbol(PhysicalKey::F5));
        QVERIFY(other.grab(f5, XCB_MOD_MASK_CONTROL));

        X11HotKeyService service;
        int presses = 0;
        const HotKeyDefinition definition{PhysicalKey::F5, true};
        try {
            test::waitFor(service.registerHotKey(definition, [&] { ++presses; }));
            QFAIL("registering a taken combination succeeded");
        } catch (const InputError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Control+F5 is already in use by another application"));
        }
        // Grabbing Control+Lock+F5 succeeds only if the failed registration released the grab it
        // may have made for that lock state.
        QVERIFY2(other.grab(f5, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK), "a grab of the failed registration was left behind");
        other.ungrab(f5, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK);

        // The same key with another modifier is free.
        test::waitFor(service.registerHotKey(HotKeyDefinition{PhysicalKey::F5, false, true}, [&] { ++presses; }));
        // Control+F5 still goes to the other connection's grab, and the Shift+F5 callback does not
        // match it, so nothing counts.
        tap(definition);
        QCOMPARE(presses, 0);
        other.ungrab(f5, XCB_MOD_MASK_CONTROL);
    }

    // A key the keyboard map cannot produce is an error that names it.
    void keyMissingFromTheMapIsAnError()
    {
        // A keycode of 0 would mean the map has no F9 at all.
        const xcb_keycode_t f9 = m_keys.keycode(physicalKeySymbol(PhysicalKey::F9));
        QVERIFY(f9);
        xcb_connection_t *connection = m_keys.connection();
        // Saves the keysyms of the F9 keycode so the map can be put back afterwards.
        xcb_get_keyboard_mapping_reply_t *mapping =
            xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, f9, 1), nullptr);
        QVERIFY(mapping);
        const int perKey = mapping->keysyms_per_keycode;
        const std::vector<xcb_keysym_t> saved(xcb_get_keyboard_mapping_keysyms(mapping),
                                              xcb_get_keyboard_mapping_keysyms(mapping) + perKey);
        std::free(mapping);
        const std::vector<xcb_keysym_t> none(perKey, XCB_NO_SYMBOL);
        // Replaces every keysym of that keycode with NoSymbol, so the map can no longer produce
        // F9.
        xcb_change_keyboard_mapping(connection, 1, f9, uint8_t(perKey), none.data());
        m_keys.keyboard().sync();
        QTest::qWait(100); // the server tells every client of the new map

        X11HotKeyService service;
        QString message;
        try {
            test::waitFor(service.registerHotKey(HotKeyDefinition{PhysicalKey::F9, false, true}, [] {}));
        } catch (const InputError &error) {
            message = QString::fromUtf8(error.what());
        }
        // Restored before the QCOMPARE, which returns on failure, so later tests keep a complete
        // map.
        xcb_change_keyboard_mapping(connection, 1, f9, uint8_t(perKey), saved.data());
        m_keys.keyboard().sync();
        QTest::qWait(100);
        QCOMPARE(message, QStringLiteral("Shift+F9: the keyboard map has no key F9"));
        // With the map restored the same registration succeeds.
        test::waitFor(service.registerHotKey(HotKeyDefinition{PhysicalKey::F9, false, true}, [] {}));
    }

    // Unregistering stops the callback and hands the combination back to other applications;
    // a combination registered twice stays until both registrations end.
    void unregisteredCombinationNoLongerFires()
    {
        X11HotKeyService service;
        const HotKeyDefinition definition{PhysicalKey::NumpadDivide, false, true};
        int first = 0;
        int second = 0;
        // Registering one combination twice yields two distinct handles.
        const HotKeyHandle firstHandle = test::waitFor(service.registerHotKey(definition, [&] { ++first; }));
        const HotKeyHandle secondHandle = test::waitFor(service.registerHotKey(definition, [&] { ++second; }));
        QVERIFY(firstHandle != secondHandle);
        // One tap runs both callbacks.
        tap(definition);
        QTRY_COMPARE_WITH_TIMEOUT(first, 1, 2000);
        QCOMPARE(second, 1);

        service.unregisterHotKey(firstHandle);
        tap(definition);
        QTRY_COMPARE_WITH_TIMEOUT(second, 2, 2000);
        QCOMPARE(first, 1);
        XTestKeyboard other;
        const xcb_keycode_t divide = other.keycode(physicalKeySymbol(definition.key));
        // The grab fails while the second registration still holds the combination.
        QVERIFY2(!other.grab(divide, modifierMask(definition)), "released while still registered once");

        service.unregisterHotKey(secondHandle);
        service.unregisterHotKey(secondHandle); // unknown by now: nothing happens
        tap(definition);
        // Nothing is expected to arrive, so this waits a fixed time instead of polling.
        QTest::qWait(200);
        QCOMPARE(first, 1);
        QCOMPARE(second, 2);
        // Once both registrations end, another application can grab the combination.
        QVERIFY2(other.grab(divide, modifierMask(definition)), "the grab was not released");
        other.ungrab(divide, modifierMask(definition));
    }
};

KELVO_X11_TEST_MAIN(TestHotKeys)
#include "test_hot_keys.moc"
