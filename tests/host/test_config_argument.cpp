// The real program reads the configuration its arguments name ("--config PATH" and
// "--config=PATH", over KELVO_CONFIG), and a configuration that cannot be read ends it at once
// with the reason. Which configuration is in force shows in where the program reads the update
// feed, its first request at start.
#include "stop_process.h"

#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An update feed on loopback that counts its readers.
class CountingFeed
{
public:
    // Registers the route before listening, so a request that arrives as soon as the port opens is
    // still counted.
    CountingFeed()
    {
        // Each request for /appcast.xml adds one to the count and gets a minimal RSS body. The
        // tests only look at the count, so the body just needs to be a valid answer.
        m_server.route(QStringLiteral("/appcast.xml"), [this] {
            ++requests;
            return QHttpServerResponse(QByteArrayLiteral("application/xml"), QByteArrayLiteral("<rss/>"));
        });
        // Port 0 lets the system choose a free loopback port. Two feeds in one test therefore get
        // different ports and different URLs. The port that listen returns is kept for url().
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    // Distinct ports give each feed its own URL, so whichever feed the program reads shows which
    // configuration it loaded.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(m_port); }

    // Public so the tests can read it in their wait conditions and final checks.
    int requests = 0;

private:
    QHttpServer m_server;
    quint16 m_port = 0;
};

// The local configuration with the feed at `feedUrl`, written to `path`.
bool writeSettings(const QString &path, const QString &feedUrl)
{
    // Starts from the project's own local configuration under KELVO_SOURCE_DIR, so the written
    // file differs from it only in feedUrl. If that file cannot be opened, returning false makes
    // the caller's QVERIFY fail.
    QFile builtIn(qEnvironmentVariable("KELVO_SOURCE_DIR") + QStringLiteral("/config/local.json"));
    if (!builtIn.open(QIODevice::ReadOnly))
        return false;
    // Text that is not JSON gives a null document whose object() is empty, so the file written
    // below would then hold feedUrl alone.
    QJsonObject settings = QJsonDocument::fromJson(builtIn.readAll()).object();
    settings.insert(QStringLiteral("feedUrl"), feedUrl);
    QFile file(path);
    // Success needs both the open and a write of at least one byte. QFile's destructor closes and
    // flushes the file on return.
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(settings).toJson()) > 0;
}

} // namespace

// m_home is one temporary folder shared by every test function. It holds the written
// configurations and the XDG folders, so environment.json is written again by each test that needs
// it.
class TestConfigArgument : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // The program with `arguments`, with folders of its own and KELVO_CONFIG at `environmentConfig`.
    void start(QProcess &program, const QStringList &arguments, const QString &environmentConfig)
    {
        // Starts from the system environment so everything else the program needs stays in place.
        // Only the XDG folders and KELVO_CONFIG are replaced.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *variable : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            // For example, XDG_CONFIG_HOME becomes <m_home>/xdg_config_home.
            const QString folder = m_home.filePath(QString::fromLatin1(variable).toLower());
            QDir().mkpath(folder);
            // Owner-only access (0700), the mode the XDG base directory rules require of
            // XDG_RUNTIME_DIR. It is applied to all five folders alike.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            environment.insert(QString::fromLatin1(variable), folder);
        }
        // KELVO_CONFIG always names a readable configuration with its own feed. A read of the
        // chosen feed can then only come from the argument.
        environment.insert(QStringLiteral("KELVO_CONFIG"), environmentConfig);
        program.setProcessEnvironment(environment);
        // Merges stderr into stdout so readAll() returns the program's whole output for the
        // failure messages.
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(qEnvironmentVariable("KELVO_BINARY_DIR") + QStringLiteral("/src/host/kelvo"), arguments);
    }

private slots:
    // One row per spelling: false passes the flag and the path as two arguments, true passes one
    // "--config=PATH" argument.
    void argumentWinsOverTheEnvironment_data()
    {
        QTest::addColumn<bool>("joined");
        QTest::newRow("--config PATH") << false;
        QTest::newRow("--config=PATH") << true;
    }
    void argumentWinsOverTheEnvironment()
    {
        QFETCH(bool, joined);
        CountingFeed chosen;
        CountingFeed environmentFeed;
        const QString chosenPath = m_home.filePath(QStringLiteral("chosen.json"));
        const QString environmentPath = m_home.filePath(QStringLiteral("environment.json"));
        QVERIFY(writeSettings(chosenPath, chosen.url()));
        QVERIFY(writeSettings(environmentPath, environmentFeed.url()));

        QProcess program;
        start(program, joined ? QStringList{QStringLiteral("--config=") + chosenPath} : QStringList{QStringLiteral("--config"), chosenPath},
              environmentPath);
        QVERIFY(program.waitForStarted());
        // Waits up to 30 s for the first read of the chosen feed. It also stops as soon as the
        // program exits, so a crash fails quickly instead of running out the timeout.
        const bool read = QTest::qWaitFor([&] { return chosen.requests > 0 || program.state() == QProcess::NotRunning; }, 30000);
        // The program is stopped before any check, so a failing check returns with the program
        // already ended.
        kelvo::test::stopProcess(program);
        // Exactly one read is required. On failure the program's merged output is shown as the
        // message.
        QVERIFY2(read && chosen.requests == 1, program.readAll().constData());
        // No read of the environment's feed, not even after the chosen one was read.
        QCOMPARE(environmentFeed.requests, 0);
    }

    void unreadableConfigurationEndsTheProgram()
    {
        CountingFeed environmentFeed;
        const QString environmentPath = m_home.filePath(QStringLiteral("environment.json"));
        QVERIFY(writeSettings(environmentPath, environmentFeed.url()));
        QProcess program;
        // The path cannot exist, while KELVO_CONFIG still names a readable file. The program must
        // not fall back to that file.
        start(program, {QStringLiteral("--config"), QStringLiteral("/nonexistent/kelvo-settings.json")}, environmentPath);
        QVERIFY(program.waitForFinished(30000));
        // A normal exit with status 2 means the program ended itself on purpose rather than
        // crashing or being killed.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 2);
        const QString output = QString::fromUtf8(program.readAll());
        // The message must quote the path exactly as it was given on the command line.
        QVERIFY2(output.contains(QStringLiteral("Kelvo cannot start: settings: cannot read the configuration "
                                                "\"/nonexistent/kelvo-settings.json\"")),
                 qPrintable(output));
        QCOMPARE(environmentFeed.requests, 0);
    }
};

QTEST_MAIN(TestConfigArgument)
#include "test_config_argument.moc"
