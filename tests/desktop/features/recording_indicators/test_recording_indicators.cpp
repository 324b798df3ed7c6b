// The recording indicators on a manual clock: the visualizer's voice threshold and its 2 s
// hold, the levels it reads through the scope above it (a nested scope's override wins), the
// avatars following the recording flag, and the camera button's spinner and press.
#include "core/providers/ai_session_state.h"
#include "core/providers/recording_service_providers.h"
#include "core/providers/snackbar_provider.h"
#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "desktop/features/recording_indicators/camera_button.h"
#include "desktop/features/recording_indicators/large_recording_avatar.h"
#include "desktop/features/recording_indicators/recording_avatar.h"
#include "desktop/features/recording_indicators/recording_visualizer.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/waveform_bars.h"
#include "platform/async/detached_task.h"
#include "platform/async/manual_clock.h"
#include "platform/log/console_log.h"

#include "fake_ai_repository.h"
#include "recording_snackbar_host.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>
#include <stdexcept>

using namespace kelvo;
using namespace std::chrono_literals;
using kelvo::test::FakeAIRepository;

namespace {

// A root scope whose task recorder levels come from `taskLevels`, on a manual clock.
class Fixture
{
public:
    Fixture()
        : installed(clock)
        , repository(std::make_shared<FakeAIRepository>())
        , root({recorderAmplitudeProvider.overrideWith([this](Ref &) { return taskLevels.stream(); }),
                aiRepositoryProvider.overrideWithValue(std::shared_ptr<AIRepository>(repository))})
    {
        root.attachTo(&page);
        page.resize(320, 80);
        setAsyncErrorHook([this](const AsyncError &error) { escaped.append(error.message); });
    }
    ~Fixture() { setAsyncErrorHook({}); }

    static void reading(StreamController<Amplitude> &levels, double current)
    {
        levels.add(Amplitude{current, current});
    }

    ManualClock clock;
    ScopedClock installed;
    StreamController<Amplitude> taskLevels;
    std::shared_ptr<FakeAIRepository> repository;
    Scope root;
    QWidget page;
    QStringList escaped;
};

void frame()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

constexpr double kVoice = -20.0;
constexpr double kQuiet = -50.0;

} // namespace

class TestRecordingIndicators : public QObject
{
    Q_OBJECT

private slots:
    void threshold_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("voice");
        QTest::newRow("exactly -35 is silence") << -35.0 << false;
        QTest::newRow("just above -35") << -34.99 << true;
        QTest::newRow("full scale") << 0.0 << true;
        QTest::newRow("digital silence") << Amplitude::kSilence << false;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false;
    }

    // The first reading above -35 dBFS turns the grey indicator green at once; -35 itself and
    // a reading that is not a number do not.
    void threshold()
    {
        QFETCH(double, level);
        QFETCH(bool, voice);
        Fixture f;
        auto *visualizer = new RecordingVisualizer(&f.page);
        QVERIFY(!visualizer->hasVoice());
        QCOMPARE(visualizer->backgroundColor(), RecordingVisualizer::kSilenceColor);

        Fixture::reading(f.taskLevels, level);
        QCOMPARE(visualizer->hasVoice(), voice);
        QCOMPARE(visualizer->backgroundColor(), voice ? RecordingVisualizer::kVoiceColor : RecordingVisualizer::kSilenceColor);
        QCOMPARE(visualizer->bars()->barFractions().size(), 1);
    }

    // Readings that alternate above and below the threshold every 100 ms keep it green for as
    // long as they come, without a single grey moment.
    void alternatingReadingsStayGreen()
    {
        Fixture f;
        auto *visualizer = new RecordingVisualizer(&f.page);
        QSignalSpy changes(visualizer, &RecordingVisualizer::voiceChanged);
        for (int i = 0; i < 60; ++i) {
            Fixture::reading(f.taskLevels, i % 2 == 0 ? kVoice : kQuiet);
            QVERIFY(visualizer->hasVoice());
            f.clock.advance(100ms);
            QVERIFY(visualizer->hasVoice());
        }
        // A voice at least every 2 s keeps it green too: the quiet stretches never last 2 s.
        for (int i = 0; i < 4; ++i) {
            Fixture::reading(f.taskLevels, kVoice);
            f.clock.advance(50ms);
            Fixture::reading(f.taskLevels, kQuiet);
            f.clock.advance(1999ms);
            QVERIFY(visualizer->hasVoice());
        }
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().toBool(), true);
    }

    // After the last voiced reading it stays green while quiet readings keep coming, and turns
    // grey 2 s after the first of them; a voice then turns it green again.
    void greenTwoSecondsAfterTheLastVoice()
    {
        Fixture f;
        auto *visualizer = new RecordingVisualizer(&f.page);
        Fixture::reading(f.taskLevels, kVoice);
        f.clock.advance(100ms);
        // Quiet every 100 ms from here; the first one starts the 2 s.
        for (int i = 0; i < 20; ++i) {
            Fixture::reading(f.taskLevels, kQuiet);
            QVERIFY2(visualizer->hasVoice(), qPrintable(QString::number(i)));
            f.clock.advance(i == 19 ? 99ms : 100ms);
        }
        QVERIFY(visualizer->hasVoice()); // 1999 ms after the first quiet reading
        f.clock.advance(1ms);
        QVERIFY(!visualizer->hasVoice());
        QCOMPARE(visualizer->backgroundColor(), RecordingVisualizer::kSilenceColor);
        Fixture::reading(f.taskLevels, kQuiet);
        f.clock.advance(3s);
        QVERIFY(!visualizer->hasVoice());
        Fixture::reading(f.taskLevels, kVoice);
        QVERIFY(visualizer->hasVoice());
    }

    // A pending voice-off timer goes with the widget: nothing is left on the clock to fire.
    void pendingTimerCancelledWithTheWidget()
    {
        Fixture f;
        auto *visualizer = new RecordingVisualizer(&f.page);
        Fixture::reading(f.taskLevels, kVoice);
        Fixture::reading(f.taskLevels, kQuiet);
        f.clock.advance(500ms); // the bars have settled; only the voice-off timer is left
        QCOMPARE(f.clock.livePendingCount(), 1);
        delete visualizer;
        QCOMPARE(f.clock.livePendingCount(), 0);
        f.clock.advance(3s);
        frame();
        QCOMPARE(f.taskLevels.listenerCount(), 0); // and the levels are no longer read
        QVERIFY(f.escaped.isEmpty());
    }

    // The microphone test overrides the level holder in its own nested scope: a visualizer
    // below it shows the test recorder's levels, one outside it the task recorder's.
    void readsTheLevelsOfItsOwnScope()
    {
        Fixture f;
        StreamController<Amplitude> testLevels;
        QWidget testSection(&f.page);
        Scope microphoneTest(f.root, {recorderAmplitudeProvider.overrideWith([&](Ref &) { return testLevels.stream(); })});
        microphoneTest.attachTo(&testSection);
        auto *underTest = new RecordingVisualizer(&testSection);
        auto *session = new RecordingVisualizer(&f.page);

        Fixture::reading(testLevels, kVoice);
        QVERIFY(underTest->hasVoice());
        QVERIFY(!session->hasVoice());
        QCOMPARE(session->bars()->barFractions().size(), 0);

        Fixture::reading(f.taskLevels, -30.0);
        QVERIFY(session->hasVoice());
        QCOMPARE(session->bars()->barFractions(), QList<double>{WaveformBars::fractionOf(-30.0)});
        QCOMPARE(underTest->bars()->barFractions(), QList<double>{WaveformBars::fractionOf(kVoice)});

        delete underTest; // before its scope ends
    }

    // The avatars show a visualizer only while the session records, a fresh grey one for each
    // recording; otherwise their icons.
    void avatarsFollowTheRecording()
    {
        Fixture f;
        auto *avatar = new RecordingAvatar(&f.page);
        auto *large = new LargeRecordingAvatar(&f.page);
        large->resize(50, 50);
        frame();
        QVERIFY(!avatar->visualizer());
        QVERIFY(!large->visualizer());
        QCOMPARE(avatar->icon()->iconName(), QStringLiteral("mic"));
        QCOMPARE(large->icon()->iconName(), QStringLiteral("mic_off"));
        QCOMPARE(large->icon()->iconSize(), 48);
        QVERIFY(materialicon::exists(QStringLiteral("mic_off")));

        f.root.notifier(aiIsRecordingProvider).set(true);
        frame();
        QVERIFY(avatar->visualizer());
        QVERIFY(large->visualizer());
        QCOMPARE(large->visualizer()->geometry(), large->rect());
        Fixture::reading(f.taskLevels, kVoice);
        QVERIFY(avatar->visualizer()->hasVoice());
        QVERIFY(large->visualizer()->hasVoice());

        f.root.notifier(aiIsRecordingProvider).set(false);
        frame();
        QVERIFY(!avatar->visualizer());
        QVERIFY(!large->visualizer());
        f.root.notifier(aiIsRecordingProvider).set(true);
        frame();
        QVERIFY(!avatar->visualizer()->hasVoice());
    }

    // The camera turns into a spinner while the pipeline is busy and stays pressable; a press
    // is the Start key's, and its failure is printed and shown, never handed to the restart hook.
    void cameraButton()
    {
        Fixture f;
        test::RecordingSnackbarHost host;
        QObject hostOwner;
        f.root.read(snackbarMessageProvider);
        f.root.read(scaffoldMessengerKeyProvider)->install(&host, &hostOwner);
        auto *button = new CameraButton(&f.page);
        f.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));
        frame();
        QVERIFY(!button->showsSpinner());

        f.root.notifier(aiIsPendingProvider).set(true);
        frame();
        QVERIFY(button->showsSpinner());
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(f.repository->positivePresses, 1);

        f.root.notifier(aiIsPendingProvider).set(false);
        frame();
        QVERIFY(!button->showsSpinner());
        f.repository->failPress = true;
        ConsoleLogCapture console;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(f.repository->positivePresses, 2);
        QCOMPARE(host.shown, QStringList{QStringLiteral("Error: Failed to start recording.")});
        QVERIFY(console.contains(QStringLiteral("Camera button press failed: recorder unavailable")));
        QVERIFY(f.escaped.isEmpty());
    }
};

QTEST_MAIN(TestRecordingIndicators)
#include "test_recording_indicators.moc"
