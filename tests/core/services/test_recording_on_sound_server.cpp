// The recorder services on a real sound server: espeak-ng speech played into PulseAudio's null
// sink is the room the default input hears; the recordings go to a temporary root of the
// program's own that behaves like /tmp (sticky, writable by everybody).
#include "m4a_probe.h"
#include "sound_room.h"
#include "coro_wait.h"

#include "core/providers/recording_service_providers.h"
#include "core/providers/recording_state.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/services/recording_folder.h"
#include "platform/log/console_log.h"
#include "platform/system/qsettings_preference_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;

namespace {

int modeOf(const QString &path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Seconds of 100 ms windows of 16 kHz PCM whose peak is above -35 dBFS.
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

class TestRecordingOnSoundServer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::optional<QTemporaryDir> m_root; // the temporary folder the application sees
    QString m_speech;
    std::shared_ptr<QSettingsPreferenceStore> m_store;
    std::unique_ptr<Scope> m_scope;

    void playAndWait(const QString &wav) { QVERIFY(test::playIntoRoomAndWait(wav)); }

    // Records the speech through the task recorder; the path it hands back.
    std::optional<QString> recordSpeech()
    {
        auto service = m_scope->read(mobileAudioRecordServiceProvider);
        test::waitFor(service->start(std::nullopt));
        [&] { QVERIFY(m_scope->read(recordingStateProvider)); }();
        QTest::qWait(300);
        playAndWait(m_speech);
        QTest::qWait(300);
        return test::waitFor(service->stop());
    }

private slots:
    void initTestCase()
    {
        if (!test::soundServerRunning())
            QSKIP("no PulseAudio server (scripts/test starts one)");
        // A root like /tmp, sticky and writable by everybody, where a shared "kelvo_record" may be
        // anybody's; the machine's own /tmp/kelvo_record is never touched.
        m_root.emplace();
        QVERIFY(m_root->isValid());
        QVERIFY(::chmod(QFile::encodeName(m_root->path()).constData(), 01777) == 0);
        qputenv("TMPDIR", QFile::encodeName(m_root->path()));
        QCOMPARE(QDir::tempPath(), m_root->path());
        m_speech = test::speechWav(QDir(m_dir.path()), QStringLiteral("The patient has chest pain since this morning"));
        QVERIFY(!m_speech.isEmpty());
        m_store = std::make_shared<QSettingsPreferenceStore>(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_scope = std::make_unique<Scope>(QList<Override>{sharedPreferencesProvider.overrideWithValue(m_store)});
        test::waitFor(cleanupRecordingTempFiles());
    }

    void cleanupTestCase()
    {
        m_scope.reset();
        if (!m_speech.isEmpty())
            test::waitFor(cleanupRecordingTempFiles());
    }

    void recordsSpeechIntoAPrivateAacFile()
    {
        const std::optional<QString> path = recordSpeech();
        QVERIFY(path);
        const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("kelvo_record"));
        QCOMPARE(QFileInfo(*path).path(), folder);
        QVERIFY(QFileInfo(*path).fileName().startsWith(QStringLiteral("recording_")));
        QVERIFY(path->endsWith(QStringLiteral(".m4a")));
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(*path), 0600);
        QVERIFY(QFileInfo(*path).size() > 0);
        QVERIFY(!m_scope->read(recordingStateProvider));

        const auto file = test::probeAudioFile(*path);
        QVERIFY(file.opened);
        QCOMPARE(file.codec, QStringLiteral("aac"));
        QCOMPARE(file.profile, int(FF_PROFILE_AAC_LOW));
        QCOMPARE(file.sampleRate, 44100);
        QCOMPARE(file.channels, 1);
        QVERIFY2(file.loudSeconds > 1.0, qPrintable(QString::number(file.loudSeconds)));
    }

    // Speech, a long pause, speech: the pause is cut to the 2 s silence window.
    void microphoneTestKeepsSpeechAndDropsSilence()
    {
        auto service = m_scope->read(audioRecorderProvider);
        QElapsedTimer wall;
        wall.start();
        test::waitFor(service->start(std::nullopt));
        QTest::qWait(200);
        playAndWait(m_speech);
        QTest::qWait(5000);
        playAndWait(m_speech);
        QTest::qWait(300);
        const std::optional<QByteArray> wav = test::waitFor(service->stop());
        const double wallSeconds = wall.elapsed() / 1000.0;

        QVERIFY(wav);
        QCOMPARE(wav->left(4), QByteArray("RIFF"));
        const quint32 dataSize = qFromLittleEndian<quint32>(wav->constData() + 40);
        QCOMPARE(qsizetype(dataSize) + 44, wav->size());
        const QByteArray pcm = wav->mid(44);
        const double keptSeconds = pcm.size() / 32000.0;
        const double speechSeconds = loudSeconds(pcm);
        const QString detail = QStringLiteral("wall %1 s, kept %2 s, loud %3 s").arg(wallSeconds).arg(keptSeconds).arg(speechSeconds);
        // Both sentences were heard.
        QVERIFY2(speechSeconds > 2.0, qPrintable(detail));
        // About 3 s of the 5 s pause (and the leading silence beyond 2 s) are gone.
        QVERIFY2(keptSeconds < wallSeconds - 2.0, qPrintable(detail));
        // What is kept is mostly speech and the silence just after it.
        QVERIFY2(keptSeconds < speechSeconds + 2.0 * 3 + 1.0, qPrintable(detail));
        QVERIFY(!m_scope->read(recorderDetectingProvider));
    }

    void cleanupRemovesTheFolder()
    {
        const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("kelvo_record"));
        QVERIFY(QFileInfo(folder).isDir());
        ConsoleLogCapture log;
        test::waitFor(cleanupRecordingTempFiles());
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(log.contains(QStringLiteral("[REC] Cleaned up ") + folder));
    }

    // A "kelvo_record" in the shared temporary folder that is a link or somebody else's is not
    // used: the recording goes to a private folder instead, and the clean-up leaves it alone.
    void sharedFolderThatIsNotPrivateIsNotUsed_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("link") << true;
        if (::geteuid() == 0)
            QTest::newRow("another owner") << false;
    }

    void sharedFolderThatIsNotPrivateIsNotUsed()
    {
        QFETCH(bool, link);
        const QString shared = QDir(QDir::tempPath()).filePath(QStringLiteral("kelvo_record"));
        QVERIFY(!QFileInfo::exists(shared) && !QFileInfo(shared).isSymLink());
        QTemporaryDir decoy;
        QVERIFY(::chmod(QFile::encodeName(decoy.path()).constData(), 0777) == 0);
        if (link) {
            QVERIFY(QFile::link(decoy.path(), shared));
        } else {
            QVERIFY(QDir().mkdir(shared));
            QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);
            QVERIFY(::chown(QFile::encodeName(shared).constData(), 65534, 65534) == 0);
        }
        const auto removeShared = qScopeGuard([&] {
            if (link)
                QFile::remove(shared);
            else
                QDir(shared).removeRecursively();
        });

        const std::optional<QString> path = recordSpeech();
        QVERIFY(path);
        const QString folder = QFileInfo(*path).path();
        QVERIFY2(folder != shared, qPrintable(folder));
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(*path), 0600);
        QVERIFY(test::probeAudioFile(*path).opened);
        QVERIFY(QDir(decoy.path()).isEmpty());
        QVERIFY(QDir(shared).isEmpty());

        test::waitFor(cleanupRecordingTempFiles());
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFileInfo(shared).isSymLink() || QFileInfo(shared).isDir());
    }
};

QTEST_GUILESS_MAIN(TestRecordingOnSoundServer)
#include "test_recording_on_sound_server.moc"
