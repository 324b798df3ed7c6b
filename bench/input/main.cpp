// bench_input: the latency of the hot keys and of a paste into another application, on an X
// server of its own (Xvfb with openbox) with the stand-in record system as that application.
//   hotkey_to_callback_ms_median, hotkey_to_callback_ms_p99: from an XTest key press to the
//     press callback on the UI thread, over 200 presses;
//   paste_to_field_ms_median: from the clipboard write to the stand-in's time-stamped report
//     of the pasted text (write, Control+V, the stand-in's clipboard request and its edit),
//     over 50 pastes.
#include "platform/input/clipboard_writer.h"
#include "platform/input/hot_key_service.h"
#include "platform/input/key_synthesizer.h"
#include "platform/input/linux/xcb_keyboard.h"

#include "coro_wait.h"
#include "emr_standin.h"
#include "x11_display.h"
#include "xtest_keyboard.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kelvo;

namespace {

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const size_t index = size_t(std::ceil(fraction * double(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool benchHotKeys()
{
    const std::shared_ptr<HotKeyService> service = createHotKeyService();
    QElapsedTimer clock;
    clock.start();
    int presses = 0;
    qint64 calledAt = 0;
    QEventLoop *waiting = nullptr;
    test::waitFor(service->registerHotKey(HotKeyDefinition{PhysicalKey::F8}, [&] {
        calledAt = clock.nsecsElapsed();
        ++presses;
        if (waiting)
            waiting->quit();
    }));
    test::XTestKeyboard keys;
    const xcb_keycode_t f8 = keys.keycode(physicalKeySymbol(PhysicalKey::F8));
    std::vector<double> latencies;
    for (int i = 0; i < 200; ++i) {
        const int before = presses;
        const qint64 pressedAt = clock.nsecsElapsed();
        keys.pressKey(f8);
        // A real event loop, as the application runs one: it wakes at the press.
        QEventLoop loop;
        waiting = &loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        if (presses == before)
            loop.exec();
        waiting = nullptr;
        if (presses == before) {
            std::fprintf(stderr, "bench_input: press %d reached no callback\n", i + 1);
            return false;
        }
        latencies.push_back(double(calledAt - pressedAt) / 1e6);
        keys.releaseKey(f8);
    }
    std::printf("hotkey_to_callback_ms_median: %.2f\n", median(latencies));
    std::printf("hotkey_to_callback_ms_p99: %.2f\n", percentile(latencies, 0.99));
    return true;
}

bool benchPaste()
{
    test::EmrStandin emr;
    if (!emr.start()) {
        std::fprintf(stderr, "bench_input: %s\n", qPrintable(emr.errorString()));
        return false;
    }
    const std::shared_ptr<ClipboardWriter> clipboard = createClipboardWriter();
    const std::shared_ptr<KeySynthesizer> keys = createKeySynthesizer();
    const QString field = emr.focusedField();
    QString expected;
    std::vector<double> latencies;
    for (int i = 0; i < 50; ++i) {
        const QString text = QStringLiteral("Section %1 🩺\nNo acute distress. ").arg(i + 1);
        expected += text;
        const qint64 writtenAt = QDateTime::currentMSecsSinceEpoch();
        test::waitFor(clipboard->writeText(text));
        keys->sendPaste();
        if (!emr.waitForText(field, expected, 5000)) {
            std::fprintf(stderr, "bench_input: paste %d did not reach the field\n", i + 1);
            return false;
        }
        const test::EmrStandin::Report &report = emr.reports().last();
        latencies.push_back(double(report.time - writtenAt));
    }
    std::printf("paste_to_field_ms_median: %.1f\n", median(latencies));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    test::X11TestDisplay display;
    if (!display.start()) {
        std::fprintf(stderr, "bench_input: %s\n", qPrintable(display.errorString()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    if (!benchHotKeys() || !benchPaste())
        return 1;
    return 0;
}
