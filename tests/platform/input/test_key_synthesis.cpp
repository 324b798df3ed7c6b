// Tab, Return and paste reach a text field of another process (the stand-in record system)
// under a real X server, with exactly their own modifiers also while the physician still
// holds Control or Shift; the pasted text is the clipboard's, byte for byte.
#include "platform/input/clipboard_writer.h"
#include "platform/input/hot_key_service.h"
#include "platform/input/key_synthesizer.h"

#include "coro_wait.h"
#include "emr_standin.h"
#include "x11_display.h"
#include "xtest_keyboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

using namespace kelvo;

class TestKeySynthesis : public QObject
{
    Q_OBJECT

private slots:
    void keysAndPasteReachTheFocusedField_data()
    {
        // The held modifier is a key symbol; zero means none is pressed.
        QTest::addColumn<quint32>("heldModifier");
        QTest::newRow("no modifier held") << quint32(0);
        QTest::newRow("Control held") << quint32(test::controlLeftSymbol);
        QTest::newRow("Shift held") << quint32(test::shiftLeftSymbol);
    }

    void keysAndPasteReachTheFocusedField()
    {
        QFETCH(quint32, heldModifier);
        test::EmrStandin emr;
        QVERIFY2(emr.start(), qPrintable(emr.errorString()));
        QCOMPARE(emr.focusedField(), QStringLiteral("hpi"));

        const std::shared_ptr<ClipboardWriter> clipboard = createClipboardWriter();
        const std::shared_ptr<KeySynthesizer> keys = createKeySynthesizer();
        test::XTestKeyboard physician;
        QVERIFY(physician.valid());
        // The key is held through the XTest keyboard, as a physician's finger would hold it,
        // before any key is synthesized.
        if (heldModifier)
            physician.press(heldModifier);

        // Emoji made of several code points, a tab, a blank line and leading spaces check that the
        // paste keeps the clipboard's text byte for byte.
        const QString history = QStringLiteral("Chest pain since this morning 🫀, worse on exertion.\n"
                                               "No fever.\n\n  Indented line — “quoted” 🩺👩🏽‍⚕️\tend");
        // Waiting for the write to finish keeps the paste from reading the clipboard's previous
        // contents.
        test::waitFor(clipboard->writeText(history));
        QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
        keys->sendPaste();
        // On failure, the message shows what the field actually holds.
        QVERIFY2(emr.waitForText(QStringLiteral("hpi"), history), qPrintable(emr.fieldText(QStringLiteral("hpi"))));

        keys->sendEnter();
        // The whole field is compared, so Return must add exactly one newline after the pasted
        // text.
        QVERIFY(emr.waitForText(QStringLiteral("hpi"), history + QLatin1Char('\n')));

        keys->sendTab();
        // Tab moves focus from the hpi field to the ros field.
        QVERIFY(emr.waitForFocus(QStringLiteral("ros")));

        const QString ros = QStringLiteral("Negative except as in HPI 😀\nLine two");
        test::waitFor(clipboard->writeText(ros));
        keys->sendPaste();
        // The second write replaces the first, so ros receives only its own text.
        QVERIFY(emr.waitForText(QStringLiteral("ros"), ros));

        // The held modifier is down again afterwards, as the physician left it.
        if (heldModifier) {
            // The synthesizer must leave the physician's modifier pressed as it found it.
            QVERIFY(physician.isDown(heldModifier));
            physician.release(heldModifier);
        }
        QCOMPARE(emr.keys(), (QStringList{QStringLiteral("hpi:Ctrl+V"), QStringLiteral("hpi:Return"),
                                          QStringLiteral("hpi:Tab"), QStringLiteral("ros:Ctrl+V")}));
        // The later paste into ros left hpi unchanged.
        QCOMPARE(emr.fieldText(QStringLiteral("hpi")), history + QLatin1Char('\n'));
    }

    // The physician may still hold the hot key when its handler types: the keys reach the
    // field, not the hot key's grab.
    void keysTypedWhileTheHotKeyIsHeldReachTheField()
    {
        test::EmrStandin emr;
        QVERIFY2(emr.start(), qPrintable(emr.errorString()));
        const std::shared_ptr<ClipboardWriter> clipboard = createClipboardWriter();
        const std::shared_ptr<KeySynthesizer> keys = createKeySynthesizer();
        const std::shared_ptr<HotKeyService> hotKeys = createHotKeyService();
        const QString note = QStringLiteral("Whole note ✓\nSecond line");
        int presses = 0;
        test::waitFor(hotKeys->registerHotKey(HotKeyDefinition{PhysicalKey::F10, true}, [&] { ++presses; }));

        test::XTestKeyboard physician;
        physician.press(test::controlLeftSymbol);
        physician.press(physicalKeySymbol(PhysicalKey::F10));
        // The handler must have run once before the paste, as it does when a hot key types for the
        // physician.
        QTRY_COMPARE_WITH_TIMEOUT(presses, 1, 2000);
        test::waitFor(clipboard->writeText(note));
        keys->sendPaste();
        keys->sendTab();
        // Both results are taken before the keys are released, so a failing QVERIFY cannot return
        // while F10 and Control are still held.
        const bool pasted = emr.waitForText(QStringLiteral("hpi"), note);
        const bool moved = emr.waitForFocus(QStringLiteral("ros"));
        physician.release(physicalKeySymbol(PhysicalKey::F10));
        physician.release(test::controlLeftSymbol);
        QVERIFY(pasted);
        QVERIFY(moved);
        // The synthesized keys did not trigger the hot key again.
        QCOMPARE(presses, 1);
    }

    // Each write replaces the clipboard's contents; the text comes back unchanged.
    void clipboardWriteReplacesTheContents()
    {
        const std::shared_ptr<ClipboardWriter> clipboard = createClipboardWriter();
        test::waitFor(clipboard->writeText(QStringLiteral("first")));
        test::waitFor(clipboard->writeText(QStringLiteral("second ✓")));
        QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second ✓"));
        // The writer offers the text as plain text only.
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->formats(), QStringList{QStringLiteral("text/plain")});
    }
};

KELVO_X11_TEST_MAIN(TestKeySynthesis)
#include "test_key_synthesis.moc"
