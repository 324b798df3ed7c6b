// How the local cloud's task processing copes when its audio programs are missing, hang or
// lack their model: the transcript lines say so, the processing goes on, the event loop keeps
// running, and no temporary file is left. (The real decoding and recognition are tested
// through the callable function, in test_local_cloud_functions.)

#include "recording_listener.h"

#include "coro_wait.h"
#include "sample_recordings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kelvo;
using namespace kelvo::localcloud;

class TestRecordingListener : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tools;
    QTemporaryDir m_temp; // the listener's temporary folder lives here (TMPDIR)
    QString m_hangingProgram;
    QByteArray m_recording;

private slots:
    void initTestCase()
    {
        QVERIFY(m_tools.isValid() && m_temp.isValid());
        m_recording = test::silentM4a(QDir(m_tools.path()), 1.0);
        QVERIFY2(!m_recording.isEmpty(), "ffmpeg failed to make the recording");
        // A program that takes any arguments and never finishes on its own.
        m_hangingProgram = m_tools.filePath(QStringLiteral("hangs"));
        QFile script(m_hangingProgram);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec sleep 60\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
    }

    void saysWhatFailed_data()
    {
        QTest::addColumn<QString>("ffmpeg");
        QTest::addColumn<QString>("pocketsphinx");
        QTest::addColumn<QString>("modelDir");
        QTest::addColumn<QString>("audioLine"); // empty: the decoded line
        QTest::addColumn<QString>("heardLine");
        const ListenerPrograms standard;
        const QString missing = QStringLiteral("/nonexistent/program");
        QTest::newRow("ffmpeg missing") << missing << standard.pocketsphinx << standard.modelDir
                                        << "Audio: not decoded (ffmpeg not found)" << "Heard: not transcribed (audio not decoded)";
        QTest::newRow("ffmpeg hangs") << "hangs" << standard.pocketsphinx << standard.modelDir
                                      << "Audio: not decoded (ffmpeg timed out after 1 s)" << "Heard: not transcribed (audio not decoded)";
        QTest::newRow("pocketsphinx missing") << standard.ffmpeg << missing << standard.modelDir << QString()
                                              << "Heard: not transcribed (pocketsphinx not found)";
        QTest::newRow("pocketsphinx hangs") << standard.ffmpeg << "hangs" << standard.modelDir << QString()
                                            << "Heard: not transcribed (pocketsphinx timed out after 1 s)";
        QTest::newRow("model missing") << standard.ffmpeg << standard.pocketsphinx << "/nonexistent/model" << QString()
                                       << "Heard: not transcribed (the English model is not installed)";
    }
    void saysWhatFailed()
    {
        QFETCH(QString, ffmpeg);
        QFETCH(QString, pocketsphinx);
        QFETCH(QString, modelDir);
        QFETCH(QString, audioLine);
        QFETCH(QString, heardLine);
        ListenerPrograms programs;
        programs.ffmpeg = ffmpeg == QLatin1String("hangs") ? m_hangingProgram : ffmpeg;
        programs.pocketsphinx = pocketsphinx == QLatin1String("hangs") ? m_hangingProgram : pocketsphinx;
        programs.modelDir = modelDir;
        // Short bounds only for the program that hangs: the real ones may start slowly on a busy machine.
        if (ffmpeg == QLatin1String("hangs"))
            programs.decodeTimeout = std::chrono::seconds(1);
        if (pocketsphinx == QLatin1String("hangs"))
            programs.recognizeTimeout = programs.recognizeTimeoutLimit = std::chrono::seconds(1);

        // The loop stays free while the programs run.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(50);
        QElapsedTimer elapsed;
        elapsed.start();
        const HeardRecording heard = test::waitFor(RecordingListener(programs).listen(m_recording));
        ticker.stop();

        if (audioLine.isEmpty())
            QVERIFY2(heard.audioLine.startsWith(QStringLiteral("Audio: 1.0")), qPrintable(heard.audioLine)); // AAC adds a frame or so
        else
            QCOMPARE(heard.audioLine, audioLine);
        QCOMPARE(heard.heardLine, heardLine);
        QVERIFY2(elapsed.elapsed() < 10000, "a hanging program was not stopped in time");
        QVERIFY2(ticks >= elapsed.elapsed() / 50 / 4, "the event loop was blocked");
        QCOMPARE(QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_MAIN(TestRecordingListener)
#include "test_recording_listener.moc"
