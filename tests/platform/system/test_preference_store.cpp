// The local preference store over an INI file: typed reads, the in-memory copy, the file.

#include "platform/log/console_log.h"
#include "platform/system/qsettings_preference_store.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kelvo;

class TestPreferenceStore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("config/preferences.ini")); // the folder does not exist yet
    }

    // What is written reads back at once, and the same after the store is opened again.
    void valuesSurviveReopening()
    {
        {
            QSettingsPreferenceStore store(m_path);
            QVERIFY(!store.contains(QStringLiteral("startKey")));
            store.setText(QStringLiteral("startKey"), QStringLiteral("*"));
            store.setText(QStringLiteral("empty"), QString());
            store.setText(QStringLiteral("tricky"), QStringLiteral("a, b; @c \"d\" = e"));
            store.setFlag(QStringLiteral("numpadEnabled"), true);
            store.setFlag(QStringLiteral("off"), false);
            store.setReal(QStringLiteral("silenceThreshold"), -42.123456789012345);
            store.setReal(QStringLiteral("whole"), -30.0);
            store.setText(QStringLiteral("gone"), QStringLiteral("x"));
            store.remove(QStringLiteral("gone"));

            QCOMPARE(store.text(QStringLiteral("startKey")), std::optional<QString>(QStringLiteral("*")));
            QCOMPARE(store.flag(QStringLiteral("numpadEnabled")), std::optional<bool>(true));
            QCOMPARE(store.real(QStringLiteral("silenceThreshold")), std::optional<double>(-42.123456789012345));
            QVERIFY(!store.contains(QStringLiteral("gone")));
        }
        const QSettingsPreferenceStore reopened(m_path);
        QCOMPARE(reopened.text(QStringLiteral("startKey")), std::optional<QString>(QStringLiteral("*")));
        QCOMPARE(reopened.text(QStringLiteral("empty")), std::optional<QString>(QString()));
        QCOMPARE(reopened.text(QStringLiteral("tricky")), std::optional<QString>(QStringLiteral("a, b; @c \"d\" = e")));
        QCOMPARE(reopened.flag(QStringLiteral("numpadEnabled")), std::optional<bool>(true));
        QCOMPARE(reopened.flag(QStringLiteral("off")), std::optional<bool>(false));
        QCOMPARE(reopened.real(QStringLiteral("silenceThreshold")), std::optional<double>(-42.123456789012345));
        QCOMPARE(reopened.real(QStringLiteral("whole")), std::optional<double>(-30.0));
        QVERIFY(!reopened.contains(QStringLiteral("gone")));
    }

    // Many writes in a row: the file ends with the last of them.
    void lastWriteWins()
    {
        QSettingsPreferenceStore store(m_path);
        for (int i = 0; i < 200; ++i)
            store.setReal(QStringLiteral("silenceThreshold"), -double(i));
        store.waitForWrites();
        const QSettings file(m_path, QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("silenceThreshold")).toString(), QStringLiteral("-199"));
    }

    // A key read as another kind than it holds reads as absent, before and after a restart.
    void otherKindReadsAbsent()
    {
        {
            QSettingsPreferenceStore store(m_path);
            store.setText(QStringLiteral("numpadEnabled"), QStringLiteral("yes"));
            store.setText(QStringLiteral("silenceThreshold"), QStringLiteral("loud"));
            store.setFlag(QStringLiteral("flag"), true);
            QCOMPARE(store.flag(QStringLiteral("numpadEnabled")), std::nullopt);
            QCOMPARE(store.real(QStringLiteral("silenceThreshold")), std::nullopt);
            QCOMPARE(store.real(QStringLiteral("flag")), std::nullopt);
        }
        const QSettingsPreferenceStore reopened(m_path);
        QCOMPARE(reopened.flag(QStringLiteral("numpadEnabled")), std::nullopt);
        QCOMPARE(reopened.real(QStringLiteral("silenceThreshold")), std::nullopt);
        QCOMPARE(reopened.real(QStringLiteral("flag")), std::nullopt);
        QCOMPARE(reopened.flag(QStringLiteral("flag")), std::optional<bool>(true));
    }

    // A file written by hand, with a list value the store never writes, still opens.
    void foreignFileOpens()
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nstartKey=F5\nlist=a, b\nthemeMode=dark\n");
        file.close();
        const QSettingsPreferenceStore store(m_path);
        QCOMPARE(store.text(QStringLiteral("startKey")), std::optional<QString>(QStringLiteral("F5")));
        QCOMPARE(store.text(QStringLiteral("themeMode")), std::optional<QString>(QStringLiteral("dark")));
        QVERIFY(!store.contains(QStringLiteral("list")));
    }

    // A file that cannot be written (here its folder is a file, which stops root too) keeps the
    // values in memory and is said once on the console, however many writes fail.
    void unwritableFileIsSaidOnce()
    {
        QFile blocker(m_dir->filePath(QStringLiteral("config")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ConsoleLogCapture console;
        QSettingsPreferenceStore store(m_path);
        store.setText(QStringLiteral("startKey"), QStringLiteral("F5"));
        store.waitForWrites();
        store.setText(QStringLiteral("endKey"), QStringLiteral("F6"));
        store.waitForWrites();
        QCoreApplication::processEvents();
        const QString said = QStringLiteral("Preferences could not be saved to ") + m_path
                             + QStringLiteral("; the settings of this session are kept until the application ends.");
        QCOMPARE(console.lines(), QStringList{said});
        QCOMPARE(store.text(QStringLiteral("endKey")), std::optional<QString>(QStringLiteral("F6")));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "test_preference_store.moc"
