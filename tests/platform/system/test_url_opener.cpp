// The desktop URL opener: web addresses only, through the browser the desktop has.
#include "platform/system/linux/desktop_url_opener.h"

#include "coro_wait.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelvo;

class TestUrlOpener : public QObject
{
    Q_OBJECT

    QTemporaryDir m_bin;
    // PATH as the test found it, put back in cleanup.
    QByteArray m_path;

    // A stand-in browser on PATH that notes what it was given.
    void installBrowser(const QString &name)
    {
        QFile script(m_bin.filePath(name));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Writes each argument it receives on its own line into opened.txt, overwriting earlier
        // runs.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + m_bin.filePath(QStringLiteral("opened.txt")).toLocal8Bit() + "'\n");
        script.close();
        // Owner-executable, so a search of PATH finds and runs it.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private slots:
    void init()
    {
        m_path = qgetenv("PATH");
        // PATH holds only this folder, so only browsers installed by the test can be found.
        // BROWSER is cleared so it does not take precedence.
        qputenv("PATH", m_bin.path().toLocal8Bit());
        qunsetenv("BROWSER");
        // Removes the previous test's browser and output, so each test starts with no browser.
        QFile::remove(m_bin.filePath(QStringLiteral("xdg-open")));
        QFile::remove(m_bin.filePath(QStringLiteral("opened.txt")));
    }

    void cleanup() { qputenv("PATH", m_path); }

    void canOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("canOpen");
        QTest::newRow("https") << "https://portal.kelvo.example/portal" << true;
        QTest::newRow("http on loopback") << "http://127.0.0.1:8080/portal" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("a program's scheme") << "x-apple.systempreferences:com.apple.preference.security" << false;
        // An https address without a host is refused like the other schemes.
        QTest::newRow("no host") << "https:///portal" << false;
        QTest::newRow("empty") << "" << false;
    }

    void canOpen()
    {
        QFETCH(QString, address);
        QFETCH(bool, canOpen);
        // canOpen also requires a browser to exist, so one is installed for every row.
        installBrowser(QStringLiteral("xdg-open"));
        QCOMPARE(DesktopUrlOpener().canOpen(QUrl(address)), canOpen);
    }

    void opensInTheDesktopsBrowser()
    {
        installBrowser(QStringLiteral("xdg-open"));
        DesktopUrlOpener opener;
        // The space in the query must reach the browser percent-encoded, as %20.
        const QUrl address(QStringLiteral("https://portal.kelvo.example/portal?next=a b"));
        QVERIFY(test::waitFor(opener.open(address)));
        QFile opened(m_bin.filePath(QStringLiteral("opened.txt")));
        // The browser runs as its own process, so its output file may appear only after open has
        // finished.
        QTRY_VERIFY(opened.exists() && opened.size() > 0);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(opened.readAll(), QByteArray("https://portal.kelvo.example/portal?next=a%20b\n"));
    }

    void withoutABrowserNothingOpens()
    {
        DesktopUrlOpener opener;
        const QUrl address(QStringLiteral("https://portal.kelvo.example/portal"));
        // With no program to start, canOpen is false and open reports failure.
        QVERIFY(!opener.canOpen(address));
        QVERIFY(!test::waitFor(opener.open(address)));
    }

    void browserVariableComesFirst()
    {
        installBrowser(QStringLiteral("xdg-open"));
        installBrowser(QStringLiteral("my-browser"));
        qputenv("BROWSER", "my-browser");
        // A BROWSER value naming a program is resolved to its full path on PATH.
        QCOMPARE(DesktopUrlOpener::browserProgram(), m_bin.filePath(QStringLiteral("my-browser")));
        qputenv("BROWSER", "my-browser %s");
        // A value with more than a program name is not taken, and the lookup falls back to
        // xdg-open.
        QCOMPARE(DesktopUrlOpener::browserProgram(), m_bin.filePath(QStringLiteral("xdg-open")));
        qunsetenv("BROWSER");
    }
};

QTEST_MAIN(TestUrlOpener)
#include "test_url_opener.moc"
