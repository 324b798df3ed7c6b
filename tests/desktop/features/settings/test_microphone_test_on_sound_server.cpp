// The settings' microphone test on a real sound server: espeak-ng speech played into
// PulseAudio's null sink is what the default input hears. The test records the spoken phrase,
// and "Stop & Play" plays it back into the same room, where a second listener hears it.
#include "core/providers/recording_service_providers.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/providers/snackbar_provider.h"
#include "desktop/features/settings/dialog/microphone_test_box.h"
#include "platform/system/qsettings_preference_store.h"

#include "recording_snackbar_host.h"
#include "sound_room.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace kelvo;

namespace {

// Seconds of 100 ms windows of 16 kHz mono PCM whose peak is above -35 dBFS.
double loudSeconds(const QByteArray &pcm)
{
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    double loud = 0;
    for (qsizetype start = 0; start + 1600 <= count; start += 1600) {
        int peak = 0;
        for (qsizetype i = start; i < start + 1600; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        if (peak > 0 && 20 * std::log10(peak / 32768.0) > -35)
            loud += 0.1;
    }
    return loud;
}

} // namespace

class TestMicrophoneTestOnSoundServer : public QObject
{
    Q_OBJECT

private slots:
    void recordsThePhraseAndPlaysItBack()
    {
        if (!test::soundServerRunning())
            QSKIP("no PulseAudio server (scripts/test starts one)");
        QTemporaryDir dir;
        const QString speech = test::speechWav(QDir(dir.path()), QStringLiteral("Testing the microphone one two three"));
        QVERIFY(!speech.isEmpty());

        auto store = std::make_shared<QSettingsPreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
        Scope root({sharedPreferencesProvider.overrideWithValue(store)});
        test::RecordingSnackbarHost snackbars;
        QObject snackbarOwner;
        root.read(snackbarMessageProvider);
        root.read(scaffoldMessengerKeyProvider)->install(&snackbars, &snackbarOwner);
        QWidget page;
        root.attachTo(&page);
        auto *box = new MicrophoneTestBox(&page);
        page.show();
        QCoreApplication::processEvents();

        box->startTest();
        QVERIFY(QTest::qWaitFor([&] { return box->state() != MicrophoneTestBox::State::Starting; }, 10000));
        QCOMPARE(box->state(), MicrophoneTestBox::State::Testing);
        QTest::qWait(200);
        QVERIFY(test::playIntoRoomAndWait(speech));
        QTest::qWait(300);

        // A second listener in the room, for the playback.
        QProcess listener;
        listener.start(QStringLiteral("parec"), {QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
                                                 QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=50")});
        QVERIFY(listener.waitForStarted(5000));
        QSignalSpy playing(box, &MicrophoneTestBox::playbackStarted);
        box->stopTest();
        QVERIFY(playing.wait(10000));
        QCOMPARE(box->state(), MicrophoneTestBox::State::Idle);
        QVERIFY(snackbars.shown.isEmpty());
        const qint64 kept = root.read(audioRecorderProvider)->capturedByteCount();
        QVERIFY2(kept > 32000, qPrintable(QString::number(kept))); // the phrase, more than a second of it
        QTest::qWait(4000);
        listener.terminate();
        QVERIFY(listener.waitForFinished(5000));
        const QByteArray heard = listener.readAllStandardOutput();
        QVERIFY2(loudSeconds(heard) > 1.0, qPrintable(QStringLiteral("heard %1 s loud of %2 s")
                                                          .arg(loudSeconds(heard))
                                                          .arg(heard.size() / 32000.0)));
        delete box;
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(TestMicrophoneTestOnSoundServer)
#include "test_microphone_test_on_sound_server.moc"
