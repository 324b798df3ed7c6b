// The task recorder over a fake recorder: the file it records into, the path its stop hands
// back, the permission and start-failure paths, and the private recording folder.
#include "recording_fixture.h"
#include "coro_wait.h"

#include "core/providers/recording_state.h"
#include "core/services/recording_folder.h"
#include "platform/log/console_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

// lstat does not follow a symlink, so the result is the mode of the link itself. Masking with
// 07777 keeps the permission bits plus setuid, setgid and sticky. The result is -1 when the path
// does not exist.
int modeOf(const QString &path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// An empty content still creates a zero-byte file, which is how the zero-byte and empty-other rows
// below are built.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestTaskRecorder : public QObject
{
    Q_OBJECT

private slots:
    // Starting must make the recording folder, record through the fake recorder exactly once, and
    // turn the recording state on until stop.
    void recordsIntoAPrivateFileNamedByTheTime()
    {
        test::RecordingFixture f;
        ConsoleLogCapture log;
        auto service = f.scope->read(mobileAudioRecordServiceProvider);
        const InputDevice mic{QStringLiteral("mic-1"), QStringLiteral("Desk microphone")};
        test::waitFor(service->start(mic));

        // With no runtime folder set up, the folder sits inside the fixture's temporary path. The
        // file name carries the fixture clock's value.
        const QString folder = QDir(f.tmp.path()).filePath(QStringLiteral("kelvo_record"));
        const QString expected = QDir(folder).filePath(QStringLiteral("recording_1712345678901.m4a"));
        QCOMPARE(f.script->paths, QStringList{expected});
        // Mode 0700 means only the owner can enter, read or write the folder.
        QCOMPARE(modeOf(folder), 0700);
        const RecordConfig config = f.script->fileConfigs.value(0);
        QCOMPARE(config.encoder, AudioEncoder::AacLc);
        QCOMPARE(config.bitRate, 128000);
        QCOMPARE(config.sampleRate, 44100);
        QCOMPARE(config.numChannels, 1);
        QCOMPARE(config.device, std::optional<InputDevice>(mic));
        QVERIFY(!config.autoGain && !config.echoCancel && !config.noiseSuppress);
        // The recording state provider reports true only between a successful start and the next
        // stop.
        QVERIFY(f.scope->read(recordingStateProvider));

        const auto path = test::waitFor(service->stop());
        QCOMPARE(path, std::optional<QString>(expected));
        QVERIFY(!f.scope->read(recordingStateProvider));
        QVERIFY(QFileInfo::exists(expected)); // nothing here deletes the file
        QCOMPARE(log.lines(), (QStringList{QStringLiteral("[REC] MobileAudioRecordService stop requested"),
                                           QStringLiteral("[REC] Valid audio file found at actual path: ") + expected}));
    }

    // Both recordings start at the same clock value, yet the second file name is one higher (…901
    // becomes …902). A new file therefore never reuses the name of an earlier one.
    void aNewRecordingNeverOverwritesAnother()
    {
        test::RecordingFixture f;
        auto service = f.scope->read(mobileAudioRecordServiceProvider);
        test::waitFor(service->start(std::nullopt));
        const auto first = test::waitFor(service->stop());
        test::waitFor(service->start(std::nullopt)); // same millisecond
        const auto second = test::waitFor(service->stop());
        QVERIFY(first && second);
        QVERIFY(*first != *second);
        QVERIFY(second->endsWith(QStringLiteral("recording_1712345678902.m4a")));
    }

    // Which file the stop hands back.
    void stopPicksTheFile_data()
    {
        QTest::addColumn<QString>("reported");    // "same", "other", "none"
        QTest::addColumn<QByteArray>("expectedContent");
        QTest::addColumn<QByteArray>("otherContent"); // content of the reported other file; "-": missing
        QTest::addColumn<bool>("stopThrows");
        QTest::addColumn<QString>("result");      // "expected", "other", "none"
        QTest::addColumn<QStringList>("lines");   // after "stop requested"; %E expected, %O other

        // The recorder reports the path it was given and that file holds data, so the expected
        // path is returned.
        QTest::newRow("reported file") << "same" << QByteArray("aac") << QByteArray("-") << false << "expected"
                                       << QStringList{"[REC] Valid audio file found at actual path: %E"};
        // The recorder reports a different, non-empty file. The mismatch is logged and that
        // reported file is returned instead of the expected one.
        QTest::newRow("reported other file wins") << "other" << QByteArray("aac") << QByteArray("aac") << false
                                                  << "other"
                                                  << QStringList{"[REC] Recording path mismatch: %O != %E",
                                                                 "[REC] Valid audio file found at actual path: %O"};
        // The reported other file exists but is empty, so the service falls back to the expected
        // path, which holds data.
        QTest::newRow("empty other file falls back") << "other" << QByteArray("aac") << QByteArray() << false
                                                     << "expected"
                                                     << QStringList{"[REC] Recording path mismatch: %O != %E",
                                                                    "[REC] Falling back to expected audio path: %E"};
        // A null reported path is logged as "null" in the mismatch line and leads to the same
        // fallback.
        QTest::newRow("no reported path falls back") << "none" << QByteArray("aac") << QByteArray("-") << false
                                                     << "expected"
                                                     << QStringList{"[REC] Recording path mismatch: null != %E",
                                                                    "[REC] Falling back to expected audio path: %E"};
        // A throwing stop is logged and then treated like a null report, so the expected file is
        // still returned.
        QTest::newRow("failed stop falls back") << "same" << QByteArray("aac") << QByteArray("-") << true << "expected"
                                                << QStringList{"[REC] Error stopping recorder: The disk is full",
                                                               "[REC] Recording path mismatch: null != %E",
                                                               "[REC] Falling back to expected audio path: %E"};
        // The only file is zero bytes long, so no path is returned, even though the recorder
        // reported the right one.
        QTest::newRow("zero-byte file") << "same" << QByteArray() << QByteArray("-") << false << "none"
                                        << QStringList{"[REC] Recording stopped but no non-empty audio file exists "
                                                       "(actual: %E, expected: %E)"};
        // Neither file is written, so there is nothing to fall back to and the result is no path.
        QTest::newRow("missing files") << "other" << QByteArray("-") << QByteArray("-") << false << "none"
                                       << QStringList{"[REC] Recording path mismatch: %O != %E",
                                                      "[REC] Recording stopped but no non-empty audio file exists "
                                                      "(actual: %O, expected: %E)"};
    }

    void stopPicksTheFile()
    {
        QFETCH(QString, reported);
        QFETCH(QByteArray, expectedContent);
        QFETCH(QByteArray, otherContent);
        QFETCH(bool, stopThrows);
        QFETCH(QString, result);
        QFETCH(QStringList, lines);

        test::RecordingFixture f;
        const QString other = QDir(f.tmp.path()).filePath(QStringLiteral("elsewhere.m4a"));
        // The "-" marker means no other file is created at all, which is different from creating
        // an empty one.
        if (otherContent != "-")
            writeFile(other, otherContent);
        // The fake recorder writes the expected file only when content is given. An empty
        // QByteArray still writes a file, but it is zero bytes long.
        f.script->writeFile = expectedContent != "-";
        f.script->fileContent = expectedContent;
        f.script->stopThrows = stopThrows;
        // For "same", reportedPath keeps the fixture default. The "reported file" row shows that
        // this default reports the path the recorder was given.
        if (reported == QLatin1String("other"))
            f.script->reportedPath = std::optional<QString>(other);
        else if (reported == QLatin1String("none"))
            f.script->reportedPath = std::optional<QString>();

        auto service = f.scope->read(mobileAudioRecordServiceProvider);
        test::waitFor(service->start(std::nullopt));
        // The expected path is read back from what the fake recorder received, because it depends
        // on the clock and on the folder chosen.
        const QString expected = f.script->paths.value(0);
        // The log capture starts after start(), so only the lines written by stop are compared.
        ConsoleLogCapture log;
        const auto path = test::waitFor(service->stop());

        const std::optional<QString> want = result == QLatin1String("expected") ? std::optional<QString>(expected)
                                            : result == QLatin1String("other")  ? std::optional<QString>(other)
                                                                                : std::nullopt;
        QCOMPARE(path, want);
        QStringList wantLines{QStringLiteral("[REC] MobileAudioRecordService stop requested")};
        // Each line is copied by value, so replace() edits the copy and leaves the fetched data
        // unchanged.
        for (QString line : lines)
            wantLines << line.replace(QStringLiteral("%E"), expected).replace(QStringLiteral("%O"), other);
        QCOMPARE(log.lines(), wantLines);
        // Whatever stop returns, recording is off afterwards and the service no longer holds an
        // expected path.
        QVERIFY(!f.scope->read(recordingStateProvider));
        QVERIFY(!service->expectedPath());
    }

    // Without permission, start finishes without throwing, but the recorder is never asked for a
    // file and the recording state stays off.
    void withoutPermissionNothingIsRecorded()
    {
        test::RecordingFixture f;
        f.script->permission = false;
        ConsoleLogCapture log;
        auto service = f.scope->read(mobileAudioRecordServiceProvider);
        test::waitFor(service->start(std::nullopt));
        QVERIFY(f.script->paths.isEmpty());
        QVERIFY(!f.scope->read(recordingStateProvider));
        // No snackbar host is installed: the messenger prints the message.
        QVERIFY(log.contains(QStringLiteral("[SnackbarMessenger] ScaffoldMessengerState is null, message: "
                                            "No recording permission")));

        // The log is cleared so the comparison covers only what stop prints.
        log.clear();
        QCOMPARE(test::waitFor(service->stop()), std::optional<QString>());
        QCOMPARE(log.lines(), (QStringList{QStringLiteral("[REC] MobileAudioRecordService stop requested"),
                                           QStringLiteral("[REC] Not currently recording, nothing to stop")}));
    }

    // The pipeline retries a failed start once after 500 ms: the service must be clean for it.
    void aFailedStartCanBeRetried()
    {
        test::RecordingFixture f;
        // Exactly one start attempt fails, so the next call to start succeeds.
        f.script->startFailures = 1;
        ConsoleLogCapture log;
        auto service = f.scope->read(mobileAudioRecordServiceProvider);
        // A failed start must throw AudioError and leave no state or expected path behind,
        // otherwise the retry would find a half-started service.
        QVERIFY_THROWS_EXCEPTION(AudioError, test::waitFor(service->start(std::nullopt)));
        QCOMPARE(log.lines(), QStringList{QStringLiteral("[REC] Failed to start recorder: The input device is busy")});
        QVERIFY(!f.scope->read(recordingStateProvider));
        QVERIFY(!service->expectedPath());

        // After the 500 ms advance the retry file name is 1712345678901 + 500 = 1712345679401.
        f.clock.advance(500ms);
        test::waitFor(service->start(std::nullopt));
        QVERIFY(f.scope->read(recordingStateProvider));
        const auto path = test::waitFor(service->stop());
        QVERIFY(path && path->endsWith(QStringLiteral("recording_1712345679401.m4a")));
    }

    // A start that fails while a recording runs leaves that recording in place.
    void aFailedStartKeepsTheRunningRecording()
    {
        // The second start has no scripted failure and still throws. Stop then returns the first
        // recording's file.
        test::RecordingFixture f;
        auto service = f.scope->read(mobileAudioRecordServiceProvider);
        test::waitFor(service->start(std::nullopt));
        const QString running = f.script->paths.value(0);
        // The clock is moved on so that a second start would produce a different file name from
        // the running one.
        f.clock.advance(1s);
        QVERIFY_THROWS_EXCEPTION(AudioError, test::waitFor(service->start(std::nullopt)));
        QVERIFY(f.scope->read(recordingStateProvider));
        QCOMPARE(test::waitFor(service->stop()), std::optional<QString>(running));
    }

    void aDeviceLostMidRecordingStillYieldsTheFile()
    {
        test::RecordingFixture f;
        ConsoleLogCapture log;
        auto service = f.scope->read(mobileAudioRecordServiceProvider);
        test::waitFor(service->start(std::nullopt));
        // fail() makes the fake recorder report an error in the middle of a recording. The service
        // logs it, and a later stop still returns the recorded file.
        f.recorder().fail(QStringLiteral("Recording stopped: the input device stopped delivering sound"));
        QVERIFY(log.contains(
            QStringLiteral("[REC] Recorder failed: Recording stopped: the input device stopped delivering sound")));
        QCOMPARE(test::waitFor(service->stop()), std::optional<QString>(f.script->paths.value(0)));
    }

    // The microphone list is handed through unchanged from the fake recorder. Amplitude readings
    // reach both the provider and a direct stream in the order they are sent.
    void microphonesAndAmplitudeStream()
    {
        test::RecordingFixture f;
        auto service = f.scope->read(mobileAudioRecordServiceProvider);
        QCOMPARE(test::waitFor(service->getMicrophones()), f.script->devices);

        QList<double> first, second;
        Subscription a = f.scope->listen(recorderAmplitudeProvider, [&](const AsyncValue<Amplitude> &value) {
            if (value.hasValue())
                first.append(value.value().current);
        });
        Subscription b = service->onAmplitudeChanged(100ms).listen([&](const Amplitude &value) {
            second.append(value.current);
        });
        // The provider has no value until the recorder sends its first reading.
        QVERIFY(!f.scope->read(recorderAmplitudeProvider).hasValue()); // waiting for the first reading
        // The interval asked of onAmplitudeChanged is passed on to the recorder unchanged.
        QCOMPARE(f.script->amplitudeInterval, 100ms);
        f.recorder().sendAmplitude({-42, -12});
        f.recorder().sendAmplitude({-30, -12});
        QCOMPARE(first, (QList<double>{-42, -30}));
        QCOMPARE(second, (QList<double>{-42, -30}));
    }

    // The recording folder holds patients' voices: a shared temporary folder's "kelvo_record"
    // is used only when it is a private folder of the user.
    void folderMustBePrivate_data()
    {
        QTest::addColumn<QString>("existing"); // what "kelvo_record" is in the temporary folder
        QTest::addColumn<bool>("runtime");     // a private runtime folder is set
        QTest::addColumn<QString>("used");     // "temp", "runtime", "fresh"

        // Each row gives what already sits at the shared name, whether a runtime folder exists,
        // and which folder must be used. A missing or owned folder is reused with its mode set to
        // 0700. A link or a plain file sends recording to the runtime folder, or to a freshly made
        // folder when there is none.
        QTest::newRow("missing") << "none" << true << "temp";
        QTest::newRow("own, too open") << "open" << true << "temp";
        QTest::newRow("link") << "link" << true << "runtime";
        QTest::newRow("link, no runtime folder") << "link" << false << "fresh";
        QTest::newRow("a file") << "file" << true << "runtime";
        // Only root can chown a folder to another user, so this row is added only when the test
        // runs as root.
        if (::geteuid() == 0)
            QTest::newRow("another owner") << "foreign" << true << "runtime";
    }

    void folderMustBePrivate()
    {
        QFETCH(QString, existing);
        QFETCH(bool, runtime);
        QFETCH(QString, used);

        test::RecordingFixture f;
        QTemporaryDir elsewhere;
        QTemporaryDir runtimeDir;
        QVERIFY(QFile::setPermissions(f.tmp.path(), QFileDevice::Permissions(0x7777))); // like /tmp (not sticky)
        const QString shared = QDir(f.tmp.path()).filePath(QStringLiteral("kelvo_record"));
        if (existing == QLatin1String("open")) {
            QVERIFY(QDir().mkdir(shared));
            QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0755) == 0);
        } else if (existing == QLatin1String("link")) {
            // The link points into another temporary folder, which must still be empty at the end.
            QVERIFY(QFile::link(elsewhere.path(), shared));
        } else if (existing == QLatin1String("file")) {
            writeFile(shared, "x");
        } else if (existing == QLatin1String("foreign")) {
            QVERIFY(QDir().mkdir(shared));
            QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);
            // The folder is given to another owner with a user and group id different from the
            // test's own.
            QVERIFY(::chown(QFile::encodeName(shared).constData(), 65534, 65534) == 0);
        }
        if (runtime) {
            // The runtime folder is made private and announced through XDG_RUNTIME_DIR, which is
            // where the service looks for it.
            QVERIFY(::chmod(QFile::encodeName(runtimeDir.path()).constData(), 0700) == 0);
            qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
        }

        auto service = f.scope->read(mobileAudioRecordServiceProvider);
        test::waitFor(service->start(std::nullopt));
        const QString file = f.script->paths.value(0);
        const QString folder = QFileInfo(file).path();
        if (used == QLatin1String("temp"))
            QCOMPARE(folder, shared);
        else if (used == QLatin1String("runtime"))
            QCOMPARE(folder, QDir(runtimeDir.path()).filePath(QStringLiteral("kelvo_record")));
        else
            QVERIFY2(QFileInfo(folder).fileName().startsWith(QStringLiteral("kelvo_record-")), qPrintable(folder));
        // Whichever folder is chosen must end up with mode 0700, including the reused folder that
        // started at 0755.
        QCOMPARE(modeOf(folder), 0700);
        QVERIFY(QDir(elsewhere.path()).isEmpty()); // nothing went through the link
        QCOMPARE(test::waitFor(service->stop()), std::optional<QString>(file));

        // The clean-up removes the folder that was used and leaves alone what is not ours.
        ConsoleLogCapture log;
        // Cleanup removes the folder that was actually used and logs one line naming it.
        test::waitFor(cleanupRecordingTempFiles());
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(log.lines(), QStringList{QStringLiteral("[REC] Cleaned up ") + folder});
        // Entries at the shared name that were links, files or owned by someone else must still be
        // there after cleanup.
        if (existing == QLatin1String("link") || existing == QLatin1String("foreign") ||
            existing == QLatin1String("file"))
            QVERIFY(QFileInfo(shared).isSymLink() || QFileInfo::exists(shared));
    }

    // Cleanup deletes the recording folder and everything inside it. Symlinks inside it are
    // removed without touching what they point to, whether they point to a folder or a file.
    void cleanupNeverFollowsALink()
    {
        test::RecordingFixture f;
        QTemporaryDir outside;
        writeFile(QDir(outside.path()).filePath(QStringLiteral("keep.txt")), "keep");
        // ensureRecordingFolder returns the same folder that start would record into, here created
        // directly without a recording.
        const QString folder = ensureRecordingFolder();
        QVERIFY(QDir(folder).mkdir(QStringLiteral("inner")));
        writeFile(QDir(folder).filePath(QStringLiteral("recording_1.m4a")), "aac");
        QVERIFY(QFile::link(outside.path(), QDir(folder).filePath(QStringLiteral("inner/out"))));
        QVERIFY(QFile::link(QDir(outside.path()).filePath(QStringLiteral("keep.txt")),
                            QDir(folder).filePath(QStringLiteral("file-link"))));

        ConsoleLogCapture log;
        test::waitFor(cleanupRecordingTempFiles());
        QCOMPARE(log.lines(), QStringList{QStringLiteral("[REC] Cleaned up ") + folder});
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFileInfo::exists(QDir(outside.path()).filePath(QStringLiteral("keep.txt"))));

        // Nothing left: nothing printed.
        log.clear();
        // When there is no recording folder left, a second cleanup succeeds and prints nothing.
        test::waitFor(cleanupRecordingTempFiles());
        QVERIFY(log.lines().isEmpty());
    }

    // Making the temporary folder read-only stops the recording folder from being created, so
    // start throws AudioError and recording stays off.
    void aFolderThatCannotBeMadeFailsTheStart()
    {
        // Root ignores the 0500 mode, so the folder could still be made and the test would not
        // hold.
        if (::geteuid() == 0)
            QSKIP("root may write anywhere");
        test::RecordingFixture f;
        QVERIFY(::chmod(QFile::encodeName(f.tmp.path()).constData(), 0500) == 0);
        auto service = f.scope->read(mobileAudioRecordServiceProvider);
        QVERIFY_THROWS_EXCEPTION(AudioError, test::waitFor(service->start(std::nullopt)));
        QVERIFY(!f.scope->read(recordingStateProvider));
        ::chmod(QFile::encodeName(f.tmp.path()).constData(), 0700);
    }
};

// The recorder tests need only a core application object, with no GUI.
QTEST_GUILESS_MAIN(TestTaskRecorder)
#include "test_task_recorder.moc"
