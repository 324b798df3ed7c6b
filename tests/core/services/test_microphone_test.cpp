// The microphone test over a fake recorder and a manual clock: which PCM chunks it keeps, in
// which order, the WAV it returns, and its holders.
#include "recording_fixture.h"
#include "coro_wait.h"

#include "core/providers/local_settings.h"
#include "core/providers/recording_state.h"
#include "platform/log/console_log.h"

#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

// 16000 samples per second × 2 bytes × 0.1 s = 3200 bytes.
constexpr int kChunkBytes = 3200; // 100 ms of 16 kHz mono 16-bit PCM

// Chunk `index` of a test: its bytes tell it apart from the others.
QByteArray chunk(int index, int bytes = kChunkBytes)
{
    // Every byte is 'A' + index % 50, so 50 consecutive chunks differ and chunk 50 repeats chunk
    // 0.
    return QByteArray(bytes, char('A' + index % 50));
}

// Maps a level code to the current dB reading; any code other than L, M or N, including S, gives
// -60.
double levelOf(QChar code)
{
    switch (code.toLatin1()) {
    case 'L':
        return -20; // speech
    case 'M':
        return -35; // quiet speech
    case 'N':
        return std::numeric_limits<double>::quiet_NaN();
    default:
        return -60; // room noise
    }
}

// Builds the level and mask strings used in the data rows.
QString repeat(const char *part, int times)
{
    return QString::fromLatin1(part).repeated(times);
}

} // namespace

// Each test builds its own RecordingFixture with a scripted recorder, a scope and a manual clock,
// so nothing carries over between tests.
class TestMicrophoneTest : public QObject
{
    Q_OBJECT

private:
    // Sends one chunk per code every 100 ms, letting the event loop turn between chunks (an
    // unobserved holder would be disposed there), then stops the test.
    static std::optional<QByteArray> runTest(test::RecordingFixture &f, const QString &levels)
    {
        // Starts without a chosen input device.
        auto service = f.scope->read(audioRecorderProvider);
        test::waitFor(service->start(std::nullopt));
        for (int i = 0; i < levels.size(); ++i) {
            // The level is set before the chunk is sent, so the reading for this chunk returns
            // this level, with -20 as the second value.
            f.script->amplitude = Amplitude{levelOf(levels.at(i)), -20};
            f.recorder().sendChunk(chunk(i));
            // Chunk i arrives at i × 100 ms on the manual clock, which is the time the 2 s silence
            // window is measured in.
            f.clock.advance(100ms);
            QCoreApplication::processEvents();
        }
        // Returns the WAV from stop, or nothing when no chunk was kept.
        return test::waitFor(service->stop());
    }

    // The shared_ptr keeps the service alive while the coroutine is suspended; *result is written
    // only when stop finishes, so an empty outer optional means the stop is still pending.
    static QCoro::Task<> stopInto(std::shared_ptr<AudioRecordService> service,
                                  std::optional<std::optional<QByteArray>> *result)
    {
        *result = co_await service->stop();
    }

    // Expected PCM body: chunk(i) for each 'k' in the mask, concatenated in order.
    static QByteArray keptChunks(const QString &mask)
    {
        QByteArray kept;
        for (int i = 0; i < mask.size(); ++i) {
            if (mask.at(i) == QLatin1Char('k'))
                kept += chunk(i);
        }
        return kept;
    }

private slots:
    void startsAStreamOfPcm()
    {
        test::RecordingFixture f;
        ConsoleLogCapture log;
        auto service = f.scope->read(audioRecorderProvider);
        // Reading the provider builds the service, which logs one line.
        QCOMPARE(log.lines(), QStringList{QStringLiteral("AudioRecordService building")});
        const InputDevice mic{QStringLiteral("mic-1"), QStringLiteral("Desk microphone")};
        test::waitFor(service->start(mic));
        // mid(1) skips the build line; starting must log these five lines in this order.
        QCOMPARE(log.lines().mid(1),
                 (QStringList{QStringLiteral("--- [REC] AudioRecordService starting ---"),
                              QStringLiteral("--- [REC] Confirm recorder state: false ---"),
                              QStringLiteral("--- [REC] Requesting startStream ---"),
                              QStringLiteral("--- [REC] Stream started: true ---"),
                              QStringLiteral("--- [REC] Stream listener connected ---")}));
        // The first stream request must ask for 16 kHz mono 16-bit PCM on the chosen microphone,
        // with gain control, echo cancellation and noise suppression all off.
        const RecordConfig config = f.script->streamConfigs.value(0);
        QCOMPARE(config.encoder, AudioEncoder::Pcm16bits);
        QCOMPARE(config.sampleRate, 16000);
        QCOMPARE(config.numChannels, 1);
        QCOMPARE(config.device, std::optional<InputDevice>(mic));
        QVERIFY(!config.autoGain && !config.echoCancel && !config.noiseSuppress);

        // After the log is cleared, 100 chunks of 3200 bytes give one line every 50 chunks: 50 ×
        // 3200 = 160000 and 100 × 3200 = 320000.
        log.clear();
        for (int i = 0; i < 100; ++i)
            f.recorder().sendChunk(chunk(i));
        QCOMPARE(log.lines(), (QStringList{QStringLiteral("--- [REC] Received 50 chunks (approx 160000 bytes) ---"),
                                           QStringLiteral("--- [REC] Received 50 chunks (approx 320000 bytes) ---")}));
        test::waitFor(service->stop());
    }

    // Which chunks are kept: sound, and silence for up to 2 s after it. Codes: L speech,
    // M quiet speech (-35 dB), S room noise (-60 dB), N an unreadable (NaN) level; one chunk
    // per 100 ms. Mask: k kept, . dropped.
    void keepsSoundAndShortSilence_data()
    {
        // threshold is the silence threshold in dB, hearingAtStart the detecting flag before the
        // test starts, and lines the expected gate log lines.
        QTest::addColumn<QString>("levels");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<bool>("hearingAtStart");
        QTest::addColumn<QStringList>("lines");

        const QString silence = QStringLiteral("--- [REC] Silence detected (Below -30.0 dB)");
        const QString sound = QStringLiteral("--- [REC] Sound detected (Above -30.0 dB)");
        // 50 noise chunks while hearing: the first 20 (2 s) are kept and the other 30 are dropped,
        // with one silence line.
        QTest::newRow("silent test keeps its first 2 s")
            << repeat("S", 50) << repeat("k", 20) + repeat(".", 30) << -30.0 << true << QStringList{silence};
        // 10 speech chunks, then 30 noise chunks, of which 20 are kept and 10 dropped, then 5
        // speech chunks that are kept; the log shows silence, then sound.
        QTest::newRow("speech, pause, speech")
            << repeat("L", 10) + repeat("S", 30) + repeat("L", 5)
            << repeat("k", 10) + repeat("k", 20) + repeat(".", 10) + repeat("k", 5) << -30.0 << true
            << QStringList{silence, sound};
        // Each cycle is 4 speech chunks and 10 noise chunks, so each pause lasts 1 s, under the 2
        // s window; all 56 chunks are kept and no gate line is logged.
        QTest::newRow("short pauses are kept whole")
            << repeat("LLLLSSSSSSSSSS", 4) << repeat("k", 56) << -30.0 << true << QStringList{};
        // Not hearing at first: the 10 leading noise chunks are dropped, then 3 speech chunks and
        // 20 noise chunks are kept, and the last 5 are dropped.
        QTest::newRow("leading silence dropped while not hearing")
            << repeat("S", 10) + repeat("L", 3) + repeat("S", 25)
            << repeat(".", 10) + repeat("k", 3) + repeat("k", 20) + repeat(".", 5) << -30.0 << false
            << QStringList{sound, silence};
        // NaN readings count as sound, so all 30 chunks are kept.
        QTest::newRow("unreadable level counts as sound") << repeat("N", 30) << repeat("k", 30) << -30.0 << true
                                                          << QStringList{};
        // With a -40 dB threshold, -35 dB counts as sound: all 25 M chunks are kept, then 20 of
        // the 25 noise chunks.
        QTest::newRow("threshold from the settings")
            << repeat("M", 25) + repeat("S", 25) << repeat("k", 45) + repeat(".", 5) << -40.0 << true
            << QStringList{QStringLiteral("--- [REC] Silence detected (Below -40.0 dB)")};
        // Under the default -30 dB, -35 dB counts as silence: 20 chunks are kept and 5 dropped.
        QTest::newRow("quiet speech under the default threshold")
            << repeat("M", 25) << repeat("k", 20) + repeat(".", 5) << -30.0 << true << QStringList{silence};
    }

    void keepsSoundAndShortSilence()
    {
        QFETCH(QString, levels);
        QFETCH(QString, mask);
        QFETCH(double, threshold);
        QFETCH(bool, hearingAtStart);
        QFETCH(QStringList, lines);

        test::RecordingFixture f;
        // The threshold is set before the service is built; the detecting flag is set only after
        // reading the provider has built it, and the event loop turns before capture starts.
        f.scope->notifier(silenceThresholdProvider).set(threshold);
        f.scope->read(audioRecorderProvider);
        f.scope->notifier(recorderDetectingProvider).set(hearingAtStart);
        QCoreApplication::processEvents();
        // Capture starts after setup, so only lines from the test run are compared.
        ConsoleLogCapture log;
        const std::optional<QByteArray> wav = runTest(f, levels);

        const QByteArray kept = keptChunks(mask);
        // No kept chunk must mean no WAV; otherwise the WAV is the 44-byte header followed by the
        // kept bytes.
        QCOMPARE(wav.has_value(), !kept.isEmpty());
        QCOMPARE(wav->size(), 44 + kept.size());
        QVERIFY(wav->mid(44) == kept);
        // The captured byte count must equal the kept PCM bytes, not the bytes sent.
        QCOMPARE(f.scope->read(audioRecorderProvider)->capturedByteCount(), qint64(kept.size()));
        // Only lines containing "detected" are gate lines.
        QStringList gateLines;
        for (const QString &line : log.lines()) {
            if (line.contains(QStringLiteral("detected")))
                gateLines << line;
        }
        QCOMPARE(gateLines, lines);
        QVERIFY(!f.scope->read(recorderDetectingProvider)); // the stop leaves it false
    }

    // Level readings may complete out of order; the chunks are still kept in arrival order
    // and gated in that order.
    void chunksKeepTheirArrivalOrder()
    {
        test::RecordingFixture f;
        auto service = f.scope->read(audioRecorderProvider);
        f.scope->notifier(recorderDetectingProvider).set(false);
        // With deferred readings, each chunk's level reading stays pending until its done signal
        // fires.
        f.script->deferReadings = true;
        test::waitFor(service->start(std::nullopt));

        // Speech and noise alternate, and the test starts while not hearing.
        const QList<double> levels{-20, -60, -20, -60};
        for (int i = 0; i < levels.size(); ++i) {
            f.script->amplitude = Amplitude{levels[i], -20};
            f.recorder().sendChunk(chunk(i));
        }
        auto &pending = f.recorder().pendingReadings();
        // There is one pending reading per sent chunk.
        QCOMPARE(int(pending.size()), 4);
        // The readings complete last first.
        for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
            (*it)->done.fire();
            QCoreApplication::processEvents();
        }
        // Drops the fired readings before stopping.
        pending.clear();
        const auto wav = test::waitFor(service->stop());
        QVERIFY(wav);
        // The first chunk is heard, so the quiet ones after it fall in the silence window.
        QVERIFY(wav->mid(44) == chunk(0) + chunk(1) + chunk(2) + chunk(3));
    }

    // A stop waits for readings still under way: nothing captured before it is lost.
    void stopHandlesChunksStillBeingRead()
    {
        test::RecordingFixture f;
        auto service = f.scope->read(audioRecorderProvider);
        // The two chunks' readings stay pending, so stop has readings to wait for.
        f.script->deferReadings = true;
        test::waitFor(service->start(std::nullopt));
        f.recorder().sendChunk(chunk(0));
        f.recorder().sendChunk(chunk(1));

        std::optional<std::optional<QByteArray>> result;
        QCoro::Task<> stopping = stopInto(service, &result);
        // One turn of the event loop leaves result empty, which shows the stop is waiting.
        QCoreApplication::processEvents();
        QVERIFY(!result);
        for (const auto &reading : f.recorder().pendingReadings())
            reading->done.fire();
        // QTRY_VERIFY keeps turning the event loop until the stop finishes.
        QTRY_VERIFY(result.has_value());
        // The stop must return a WAV holding both chunks in order.
        QVERIFY(*result && (*result)->mid(44) == chunk(0) + chunk(1));
    }

    // A stop cancels the silence timer but keeps holding it: the next test starts no timer
    // until it first hears sound, so its silence is kept while the flag is up.
    void aHeldSilenceTimerCarriesOver()
    {
        test::RecordingFixture f;
        f.scope->read(audioRecorderProvider);
        // The first run, speech then noise, leaves the silence timer held after its stop.
        runTest(f, QStringLiteral("LLSS"));
        f.scope->notifier(recorderDetectingProvider).set(true);
        // 40 noise chunks are 4 s, twice the window, yet all of them must be kept.
        const auto wav = runTest(f, repeat("S", 40));
        QVERIFY(wav);
        // 44 + 40 × 3200 = 128044 bytes.
        QCOMPARE(wav->size(), 44 + 40 * kChunkBytes);
    }

    void wavHeader_data()
    {
        QTest::addColumn<int>("dataSize");
        // Sizes cover one 2-byte sample, one second (32000 bytes) and an odd byte count.
        QTest::newRow("one sample") << 2;
        QTest::newRow("one second") << 32000;
        QTest::newRow("odd size") << 70001;
    }

    // The 44-byte header: little-endian fields at fixed offsets.
    void wavHeader()
    {
        QFETCH(int, dataSize);
        test::RecordingFixture f;
        auto service = f.scope->read(audioRecorderProvider);
        test::waitFor(service->start(std::nullopt));
        // A single chunk of dataSize bytes makes the PCM body exactly that size.
        f.recorder().sendChunk(chunk(0, dataSize));
        const auto wav = test::waitFor(service->stop());
        QVERIFY(wav);
        QCOMPARE(wav->size(), 44 + dataSize);

        struct Field
        {
            int offset;
            int size;
            quint32 value;
        };
        // Offset, width and expected value for each header field; for example, with 32000 data
        // bytes the RIFF size is 32036, and the byte rate is 16000 × 2 = 32000.
        const QList<Field> fields{
            {0, 4, 0x46464952},                 // "RIFF"
            {4, 4, quint32(dataSize + 36)},
            {8, 4, 0x45564157},                 // "WAVE"
            {12, 4, 0x20746d66},                // "fmt "
            {16, 4, 16},
            {20, 2, 1},                         // PCM
            {22, 2, 1},                         // channels
            {24, 4, 16000},
            {28, 4, 32000},
            {32, 2, 2},
            {34, 2, 16},
            {36, 4, 0x61746164},                // "data"
            {40, 4, quint32(dataSize)},
        };
        for (const Field &field : fields) {
            const auto *at = reinterpret_cast<const uchar *>(wav->constData()) + field.offset;
            // Two-byte fields are read as quint16 and widened, so every field compares as quint32.
            const quint32 value = field.size == 4 ? qFromLittleEndian<quint32>(at) : qFromLittleEndian<quint16>(at);
            QCOMPARE(value, field.value);
        }
        QCOMPARE(wav->left(4), QByteArray("RIFF"));
        QCOMPARE(wav->mid(36, 4), QByteArray("data"));
    }

    void nothingKeptGivesNone_data()
    {
        QTest::addColumn<bool>("permission");
        QTest::addColumn<QString>("levels");
        QTest::addColumn<bool>("hearingAtStart");
        // Nothing is kept when no chunk arrives, when only noise arrives while not hearing, or
        // when recording permission is refused.
        QTest::newRow("no chunk") << true << QString() << true;
        QTest::newRow("only silence while not hearing") << true << repeat("S", 10) << false;
        QTest::newRow("no permission") << false << repeat("L", 3) << true;
    }

    void nothingKeptGivesNone()
    {
        QFETCH(bool, permission);
        QFETCH(QString, levels);
        QFETCH(bool, hearingAtStart);
        test::RecordingFixture f;
        f.script->permission = permission;
        f.scope->read(audioRecorderProvider);
        f.scope->notifier(recorderDetectingProvider).set(hearingAtStart);
        ConsoleLogCapture log;
        // Without permission, start reports false.
        if (!permission)
            QCOMPARE(test::waitFor(f.scope->read(audioRecorderProvider)->start(std::nullopt)), false);
        // runTest starts again, and stop must still return no WAV.
        QCOMPARE(runTest(f, levels), std::optional<QByteArray>());
        if (!permission) {
            // Without permission nothing is logged and no stream is requested.
            QVERIFY(log.lines().isEmpty());
            QVERIFY(f.script->streamConfigs.isEmpty());
        }
    }

    // The test recorder's level readings reach the listeners of its level stream, at the
    // indicator's interval; a started test says so.
    void levelStream()
    {
        test::RecordingFixture f;
        auto service = f.scope->read(audioRecorderProvider);
        QList<double> levels;
        // Listening with a 100 ms interval must pass that interval to the recorder, and each
        // reading the recorder sends reaches the listener in order.
        Subscription s = service->onAmplitudeChanged(100ms).listen([&](const Amplitude &a) { levels.append(a.current); });
        QCOMPARE(f.script->amplitudeInterval, 100ms);
        QCOMPARE(test::waitFor(service->start(std::nullopt)), true);
        f.recorder().sendAmplitude(Amplitude{-25, -25});
        f.recorder().sendAmplitude(Amplitude{-45, -25});
        QCOMPARE(levels, (QList<double>{-25, -45}));
        test::waitFor(service->stop());
    }

    void aLostDeviceKeepsWhatWasHeard()
    {
        test::RecordingFixture f;
        auto service = f.scope->read(audioRecorderProvider);
        test::waitFor(service->start(std::nullopt));
        f.recorder().sendChunk(chunk(0));
        // The log is captured only after the first chunk, so the failure line is the only line.
        ConsoleLogCapture log;
        f.recorder().fail(QStringLiteral("Recording stopped: the input device failed"));
        QCOMPARE(log.lines(),
                 QStringList{QStringLiteral("--- [REC] ERROR in byte stream: Recording stopped: the input device failed")});
        // After the device fails, stop still returns the chunk heard before the failure.
        const auto wav = test::waitFor(service->stop());
        QVERIFY(wav && wav->mid(44) == chunk(0));
    }

    void microphonesAndDisposal()
    {
        // The fixture lives on the heap so its scope can be reset while the script is still read.
        auto f = std::make_unique<test::RecordingFixture>();
        std::optional<QList<InputDevice>> listed;
        Subscription s = f->scope->listen(
            microphonesProvider,
            [&](const AsyncValue<QList<InputDevice>> &value) {
                // Keeps the list once the asynchronous value holds one.
                if (value.hasValue())
                    listed = value.value();
            },
            true);
        QTRY_VERIFY(listed.has_value());
        QCOMPARE(*listed, f->script->devices);
        // The subscription is cancelled before the scope is dropped.
        s.cancel();
        // The script is copied out so it outlives the scope; resetting the scope must dispose the
        // microphone source exactly once.
        const auto script = f->script;
        f->scope.reset();
        QTRY_COMPARE(script->disposals, 1);
    }
};

QTEST_GUILESS_MAIN(TestMicrophoneTest)
#include "test_microphone_test.moc"
