// The update feed as the start-up reads it: the appcast's enclosure and DSN, semantic-version
// precedence, and the bounded read of the feed over loopback.

#include "feed_server.h"

#include "coro_wait.h"
#include "process_memory.h"

#include "platform/async/manual_clock.h"
#include "platform/log/console_log.h"
#include "platform/updater/appcast.h"
#include "platform/updater/semantic_version.h"
#include "platform/updater/update_feed.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QStringEncoder>
#include <QtTest>

using namespace kelvo;
using namespace std::chrono_literals;
using test::appcastWith;
using test::enclosure;

using OptionalText = std::optional<QString>;
// Tests the feed reading used at start-up. readAppcast and parseAppcast take the chosen
// enclosure's version and url and the first DSN from the XML, SemanticVersion parses and orders
// versions, isUpdateRequired combines the two, and fetchDsnAndLatestVersion fetches a feed over
// loopback. A fetch returns a FeedResult with optional dsn and latestVersion; a failure returns
// the empty FeedResult, and some failures write one line that ConsoleLogCapture collects. Feeds
// built to strain the reader are streamed by a server that writes as the connection drains, and
// each row checks the time taken, the growth of peak memory and that no other address is
// requested. OptionalText is registered so it can be a test data column.
Q_DECLARE_METATYPE(OptionalText)

namespace {

// The expected DSN. dsnElement wraps it in a newline and spaces, so a match shows that the reader
// trims the element's text.
const QString dsn = QStringLiteral("https://0123456789abcdef0123456789abcdef@reports.example.org/1");

QString dsnElement(const QString &text = dsn)
{
    return QStringLiteral("<dsnAddress>\n   %1  \n</dsnAddress>").arg(text);
}

// The title before the enclosures keeps the enclosure from being the item's first child.
QString item(const QString &enclosures)
{
    return QStringLiteral("<item><title>Kelvo</title>") + enclosures + QStringLiteral("</item>");
}

// A value the feed does not give. It differs from OptionalText(""), which the empty DSN rows
// expect as a present value.
const OptionalText absent;

// How much a refused feed may add to the process's peak memory: the 1 MiB the reader may take in,
// its copies in the network's buffers and the test server's, and its decoding (about 5 MB at
// most, measured).
constexpr qint64 kAllowedGrowthKb = 8 * 1024;

// Sent ahead of the hostile feeds so their encoding is declared.
const QByteArray xmlDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// The feed up to its first item, which offers 9.0.0 for Linux.
QByteArray feedStart()
{
    // Puts a readable Linux version before any later content, so a refusal further on must discard
    // what was already read and return the empty result.
    return "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
        + item(enclosure("linux", "9.0.0")).toUtf8();
}

const QByteArray feedEnd = "</channel></rss>";

// The classic: ten levels of entities, each ten of the one below.
QByteArray billionLaughs()
{
    // l0 is two characters and each level holds ten references to the one below, so l9 expands to
    // 2 × 10^9 characters from about 600 bytes of declarations.
    QByteArray declarations = "<!ENTITY l0 \"ha\">";
    for (int level = 1; level <= 9; ++level) {
        declarations += "<!ENTITY l" + QByteArray::number(level) + " \"";
        for (int i = 0; i < 10; ++i)
            declarations += "&l" + QByteArray::number(level - 1) + ";";
        declarations += "\">";
    }
    return "<!DOCTYPE rss [" + declarations + "]>";
}

} // namespace

class TestUpdateFeed : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;

private slots:
    // The network, its threads and the reader's worker are warm before anything is measured.
    void initTestCase()
    {
        test::FeedServer server;
        server.body = appcastWith(item(enclosure("linux", "1.0.0")));
        QCOMPARE(test::waitFor(fetchDsnAndLatestVersion(server.url(), m_network)).latestVersion, OptionalText("1.0.0"));
    }

    // The enclosure is chosen as the first for the system (the Part's "macos" rule, and "linux"
    // on Linux), else the first of the document.
    void readsAppcast_data()
    {
        // channel is the channel content, os the system passed to readAppcast, and the last three
        // columns hold the chosen enclosure's version and url and the DSN.
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("os");
        QTest::addColumn<OptionalText>("version");
        QTest::addColumn<OptionalText>("expectedDsn");
        QTest::addColumn<QString>("url");

        const QString macFirst = item(enclosure("macos", "2.0.0", "https://kelvo.ai/mac.dmg")
                                      + enclosure("windows", "1.5.0", "https://kelvo.ai/win.exe"));
        const QString macLater = item(enclosure("windows", "1.5.0", "https://kelvo.ai/win.exe"))
            + item(enclosure("macos", "2.0.0", "https://kelvo.ai/mac.dmg"));
        const QString othersOnly = item(enclosure("windows", "1.5.0") + enclosure("android", "1.6.0"));
        const QString linuxFirst = item(enclosure("linux", "3.0.0", "https://kelvo.ai/linux") + enclosure("macos", "2.0.0"));
        const QString linuxLater = item(enclosure("macos", "2.0.0") + enclosure("windows", "1.5.0")
                                        + enclosure("linux", "3.0.0", "https://kelvo.ai/linux"));

        QTest::newRow("macos first, on macos") << dsnElement() + macFirst << "macos" << OptionalText("2.0.0") << OptionalText(dsn)
                                               << "https://kelvo.ai/mac.dmg";
        QTest::newRow("macos later, on macos") << macLater + dsnElement() << "macos" << OptionalText("2.0.0") << OptionalText(dsn)
                                               << "https://kelvo.ai/mac.dmg";
        // On linux, macos is not the system's rule, so the document's first enclosure wins:
        // windows 1.5.0 from the earlier item.
        QTest::newRow("macos later, on linux: the first") << macLater << "linux" << OptionalText("1.5.0") << absent
                                                          << "https://kelvo.ai/win.exe";
        // With no enclosure for either system, the first one, windows 1.5.0, is chosen; it was
        // given no url, so the expected url is empty.
        QTest::newRow("only other systems, on macos") << othersOnly << "macos" << OptionalText("1.5.0") << absent << "";
        QTest::newRow("only other systems, on linux") << othersOnly << "linux" << OptionalText("1.5.0") << absent << "";
        QTest::newRow("linux first, on linux") << linuxFirst << "linux" << OptionalText("3.0.0") << absent << "https://kelvo.ai/linux";
        QTest::newRow("linux later, on linux") << linuxLater << "linux" << OptionalText("3.0.0") << absent << "https://kelvo.ai/linux";
        // On macos, the macos enclosure is chosen even though linux comes later; it was given no
        // url.
        QTest::newRow("linux later, on macos") << linuxLater << "macos" << OptionalText("2.0.0") << absent << "";
        // The linux enclosure is still chosen without a version, so the version is absent and
        // macos 2.0.0 is not taken instead; the DSN is read anyway.
        QTest::newRow("chosen enclosure without version") << dsnElement() + item(enclosure("linux", "") + enclosure("macos", "2.0.0"))
                                                          << "linux" << absent << OptionalText(dsn) << "";
        // Whitespace-only text trims to an empty DSN that is still present.
        QTest::newRow("empty dsn") << QStringLiteral("<dsnAddress>  </dsnAddress>") + linuxFirst << "linux" << OptionalText("3.0.0")
                                   << OptionalText("") << "https://kelvo.ai/linux";
        // The DSN is found at any depth, and the first in document order wins.
        QTest::newRow("first dsn of two, nested") << QStringLiteral("<meta>") + dsnElement() + QStringLiteral("</meta>")
                                                         + dsnElement(QStringLiteral("https://other@x.org/2")) + linuxFirst
                                                  << "linux" << OptionalText("3.0.0") << OptionalText(dsn) << "https://kelvo.ai/linux";
        // The sparkle attributes by their namespace, whatever the prefix.
        QTest::newRow("other prefix for the sparkle namespace")
            << QStringLiteral("<item xmlns:sp=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                              "<enclosure sp:os=\"macos\" sp:version=\"2.0.0\"/><enclosure sp:os=\"linux\" sp:version=\"3.1.0\"/></item>")
            << "linux" << OptionalText("3.1.0") << absent << "";
        // An unprefixed attribute of that name is another attribute.
        QTest::newRow("os without the sparkle prefix") << item(QStringLiteral("<enclosure os=\"macos\" sparkle:version=\"1.0.0\"/>")
                                                               + enclosure("linux", "3.0.0"))
                                                       << "linux" << OptionalText("3.0.0") << absent << "";
    }
    void readsAppcast()
    {
        QFETCH(QString, channel);
        QFETCH(QString, os);
        QFETCH(OptionalText, version);
        QFETCH(OptionalText, expectedDsn);
        QFETCH(QString, url);

        const Appcast appcast = readAppcast(QString::fromUtf8(appcastWith(channel)), os);
        // Every row has an enclosure, so one is always chosen.
        QVERIFY(appcast.enclosure);
        QCOMPARE(appcast.enclosure->version, version);
        QCOMPARE(appcast.enclosure->url, QUrl(url));
        QCOMPARE(appcast.dsn, expectedDsn);
    }

    // What the start-up takes from a feed (on Linux), and which DSN and decision follow.
    void parsesFeedForStartUp_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<OptionalText>("latestVersion");
        QTest::addColumn<OptionalText>("feedDsn");
        // reportingDsn is what kelvo::reportingDsn gives with "default" as the fallback.
        QTest::addColumn<QString>("reportingDsn");

        const QString defaultDsn = QStringLiteral("default");
        QTest::newRow("linux and macos") << dsnElement() + item(enclosure("macos", "9.0.0") + enclosure("linux", "1.2.4"))
                                         << OptionalText("1.2.4") << OptionalText(dsn) << dsn;
        // Without an enclosure the result is empty: the feed's DSN is dropped too, so reporting
        // falls back to the default.
        QTest::newRow("no enclosure with a dsn") << dsnElement() + QStringLiteral("<item><title>x</title></item>") << absent << absent
                                                 << defaultDsn;
        // An enclosure without a version, by contrast, keeps the DSN.
        QTest::newRow("missing version keeps the dsn") << dsnElement() + item(enclosure("linux", "")) << absent << OptionalText(dsn) << dsn;
        // An empty DSN from the feed is used as it is; only an absent one falls back to the
        // default.
        QTest::newRow("empty dsn is used as it is") << QStringLiteral("<dsnAddress/>") + item(enclosure("linux", "1.0.0"))
                                                    << OptionalText("1.0.0") << OptionalText("") << "";
        QTest::newRow("no dsn") << item(enclosure("linux", "1.0.0")) << OptionalText("1.0.0") << absent << defaultDsn;
    }
    void parsesFeedForStartUp()
    {
        QFETCH(QString, channel);
        QFETCH(OptionalText, latestVersion);
        QFETCH(OptionalText, feedDsn);
        QFETCH(QString, reportingDsn);

        // parseAppcast takes no system argument and reads the Linux enclosure, unlike readAppcast.
        const FeedResult result = parseAppcast(QString::fromUtf8(appcastWith(channel)));
        QCOMPARE(result.latestVersion, latestVersion);
        QCOMPARE(result.dsn, feedDsn);
        QCOMPARE(kelvo::reportingDsn(result, QStringLiteral("default")), reportingDsn);
    }

    void rejectsMalformedXml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("not xml") << QStringLiteral("<html><body>Not found");
        // The error comes after the enclosure and DSN have been read, so a parse succeeds only
        // when the whole document is well formed.
        QTest::newRow("broken after the enclosure")
            << QString::fromUtf8(appcastWith(item(enclosure("linux", "1.0.0")) + dsnElement())).replace("</channel>", "</chanel>");
        // A prefix with no namespace declaration is a format error, not an attribute that is
        // ignored.
        QTest::newRow("undeclared sparkle prefix")
            << QStringLiteral("<rss><channel><item><enclosure sparkle:os=\"linux\" sparkle:version=\"1.0.0\"/></item></channel></rss>");
        QTest::newRow("two roots") << QStringLiteral("<rss/><rss/>");
    }
    void rejectsMalformedXml()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(AppcastFormatError, parseAppcast(text));
    }

    void validatesSemanticVersions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // 99999999999999999999999 is accepted, so the parse puts no width bound on numeric
        // identifiers; alphanumeric pre-release identifiers such as 0A may start with zero.
        for (const char *valid : {"0.0.0", "1.2.3", "10.20.30", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7", "1.0.0-x.7.z.92",
                                  "1.0.0-x-y-z.--", "1.0.0-0A.is.legal", "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85",
                                  "1.2.3+001", "99999999999999999999999.0.0"})
            QTest::newRow(valid) << QString::fromLatin1(valid) << true;
        // Rejected: missing or extra parts, leading zeros in numeric parts and numeric pre-release
        // identifiers, empty identifiers, surrounding whitespace, a prefix or sign, and any
        // character outside ASCII letters, digits and hyphens.
        for (const char *invalid : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "v1.2.3", " 1.2.3", "1.2.3 ", "1.2.3\n",
                                    "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+", "1.2.3+a..b", "1.2.3-beta!", "-1.2.3", "1.2.-3",
                                    "latest", "1.2.3-\xc3\xa4"})
            QTest::newRow(qPrintable(QStringLiteral("invalid \"%1\"").arg(QString::fromUtf8(invalid)))) << QString::fromUtf8(invalid)
                                                                                                     << false;
    }
    void validatesSemanticVersions()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(SemanticVersion::parse(text).has_value(), valid);
    }

    // Each version has lower precedence than the next (the chain of the versioning rules), and
    // build metadata never counts.
    void ordersByPrecedence()
    {
        // Numbers compare as numbers (beta.2 < beta.11, 1.9.0 < 1.10.0), a pre-release is below
        // its release, fewer identifiers are lower when the rest is equal (alpha < alpha.1), and
        // numeric identifiers are below alphanumeric ones (alpha.1 < alpha.beta). The last entry
        // is 2^64, so majors past 64 bits still order.
        const QStringList chain{"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                                "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1", "1.1.0", "1.9.0", "1.10.0", "2.0.0",
                                "18446744073709551616.0.0"};
        for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
            const auto lower = SemanticVersion::parse(chain.at(i));
            const auto higher = SemanticVersion::parse(chain.at(i + 1));
            QVERIFY2(lower && higher, qPrintable(chain.at(i)));
            QVERIFY2(*lower < *higher, qPrintable(chain.at(i) + QStringLiteral(" < ") + chain.at(i + 1)));
            // Checking the reverse direction catches a comparison that holds both ways.
            QVERIFY(!(*higher < *lower));
        }
        // Build metadata is ignored for equality, with or without a pre-release.
        QVERIFY(*SemanticVersion::parse("1.0.0+build.1") == *SemanticVersion::parse("1.0.0+build.2"));
        QVERIFY(*SemanticVersion::parse("1.0.0-rc.1+a") == *SemanticVersion::parse("1.0.0-rc.1"));
    }

    void decidesUpdate_data()
    {
        // The rows make an update required only when both texts parse and latest has strictly
        // higher precedence.
        QTest::addColumn<OptionalText>("latest");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("required");
        QTest::newRow("equal") << OptionalText("1.2.3") << "1.2.3" << false;
        QTest::newRow("lower") << OptionalText("1.2.2") << "1.2.3" << false;
        QTest::newRow("patch greater") << OptionalText("1.2.4") << "1.2.3" << true;
        QTest::newRow("minor greater") << OptionalText("1.3.0") << "1.2.3" << true;
        QTest::newRow("only build differs") << OptionalText("1.2.3+7") << "1.2.3" << false;
        // 1.2.3-rc.1 is below 1.2.3, so it is no update.
        QTest::newRow("pre-release of the running") << OptionalText("1.2.3-rc.1") << "1.2.3" << false;
        QTest::newRow("release of the running pre-release") << OptionalText("1.2.3") << "1.2.3-rc.1" << true;
        QTest::newRow("no latest version") << absent << "1.2.3" << false;
        // An unparsable text on either side gives no update rather than an error.
        QTest::newRow("invalid latest") << OptionalText("2.0") << "1.2.3" << false;
        QTest::newRow("garbage latest") << OptionalText("newest!") << "1.2.3" << false;
        QTest::newRow("invalid running") << OptionalText("9.9.9") << "1.2" << false;
        QTest::newRow("empty running") << OptionalText("9.9.9") << "" << false;
    }
    void decidesUpdate()
    {
        QFETCH(OptionalText, latest);
        QFETCH(QString, running);
        QFETCH(bool, required);
        // The DSN comes first in FeedResult and plays no part in the decision.
        QCOMPARE(isUpdateRequired(FeedResult{std::nullopt, latest}, running), required);
    }

    // A feed that answers 200 is parsed; another status tells nothing, silently; malformed XML,
    // no server and no answer within 10 s print the failure and tell nothing.
    void fetchesFeed_data()
    {
        // status and body are what the server answers; printsFailure says whether one failure line
        // is logged.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<OptionalText>("latestVersion");
        QTest::addColumn<bool>("printsFailure");
        const QByteArray feed = appcastWith(dsnElement() + item(enclosure("linux", "4.5.6")));
        QTest::newRow("200") << 200 << feed << OptionalText("4.5.6") << false;
        QTest::newRow("404") << 404 << QByteArray("<html>not found</html>") << absent << false;
        // A valid feed under status 500 is not parsed: only 200 counts.
        QTest::newRow("500 with a feed") << 500 << feed << absent << false;
        QTest::newRow("200 malformed") << 200 << QByteArray("<rss><channel>") << absent << true;
    }
    void fetchesFeed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(OptionalText, latestVersion);
        QFETCH(bool, printsFailure);

        test::FeedServer server;
        server.status = QHttpServerResponse::StatusCode(status);
        server.body = body;
        ConsoleLogCapture log;
        QNetworkAccessManager network;
        const FeedResult result = test::waitFor(fetchDsnAndLatestVersion(server.url(), network));
        QCOMPARE(result.latestVersion, latestVersion);
        // One request each, so a failure is not retried.
        QCOMPARE(server.requests, 1);
        // The DSN is checked only when a version came back, since a failed row gives the empty
        // result.
        if (latestVersion)
            QCOMPARE(result.dsn, OptionalText(dsn));
        const bool printed = !log.lines().filter(QRegularExpression("^Failed to fetch appcast: .+")).isEmpty();
        QCOMPARE(printed, printsFailure);
        // No other line is logged, so statuses other than 200 stay silent.
        QCOMPARE(log.lines().size(), printsFailure ? 1 : 0);
    }

    void fetchWithoutServerPrintsFailure()
    {
        ConsoleLogCapture log;
        QNetworkAccessManager network;
        const FeedResult result = test::waitFor(fetchDsnAndLatestVersion(test::closedPortUrl(), network));
        // FeedResult{} has both fields absent.
        QCOMPARE(result, FeedResult{});
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().constFirst().startsWith("Failed to fetch appcast: "), qPrintable(log.lines().constFirst()));
    }

    // The read is bounded: a feed that never answers fails after 10 s on the clock.
    void fetchIsBoundedByTenSeconds()
    {
        // The fetch's ten-second bound runs on this clock, so the test decides when the time has
        // passed.
        ManualClock clock;
        ScopedClock installed(clock);
        test::SilentServer silent;
        ConsoleLogCapture log;
        QNetworkAccessManager network;
        std::optional<FeedResult> result;
        // The wrapper stores the result when the fetch ends, so the test can poll it while
        // advancing the clock.
        auto run = [&]() -> QCoro::Task<> {
            QCoro::Task<FeedResult> fetching = fetchDsnAndLatestVersion(silent.url(), network);
            result = co_await std::move(fetching);
        };
        // Holding the task keeps the coroutine alive through the clock steps.
        QCoro::Task<> running = run();
        // Let the connection stand, then stop just short of the bound: still waiting.
        QTest::qWait(200);
        // 9999 ms of clock time leaves the request 1 ms short of kFeedTimeout.
        clock.advance(9999ms);
        QTest::qWait(50);
        QVERIFY(!result);
        // The last millisecond reaches the bound; the timeout message is the only line logged.
        clock.advance(1ms);
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        QCOMPARE(*result, FeedResult{});
        QCOMPARE(log.lines(), QStringList{"Failed to fetch appcast: the request timed out"});
    }

    // Feeds made to hurt the reader: each gives no update, with the failure printed, within the
    // bound, never fetches anything else, and adds no more than a few MB to the process's peak
    // memory. They are written as the connection drains: the test's own server holds none whole.
    void refusesHostileFeeds_data()
    {
        // The body is head, then pattern repeated repeats times, then tail; announceLength says
        // whether the server announces the body's length.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<qint64>("repeats"); // negative: without end
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<bool>("announceLength");
        QTest::addColumn<QString>("failure");

        const QString dtd = QStringLiteral("the feed has a document type declaration (DTD); a feed may not have one");
        const QString large = QStringLiteral("the feed is larger than 1 MiB");
        const QByteArray start = xmlDeclaration + feedStart();

        // 80,000 nested elements inside dsnAddress; the 32-level limit stops the read long before
        // the closing tags.
        QTest::newRow("80,000 elements nested in the DSN")
            << start + "<dsnAddress>" << QByteArray("<a>") << qint64(80000)
            << "x" + QByteArray("</a>").repeated(80000) + "</dsnAddress>" + feedEnd << true
            << QStringLiteral("the feed nests its elements deeper than 32 levels");
        // One 4,000-character entity: each three-byte &e; expands 4,000 times, so 300,000
        // references on 0.9 MB would become 1.2 GB.
        const QByteArray amplifying = xmlDeclaration + "<!DOCTYPE rss [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>"
            + feedStart() + "<dsnAddress>";
        // 0.9 MB is under the size bound, so the DTD is what refuses it.
        QTest::newRow("a 4,000-character entity, 0.9 MB of references")
            << amplifying << QByteArray("&e;") << qint64(300000) << "</dsnAddress>" + feedEnd << true << dtd;
        // 900,000 references make 2.7 MB sent without an announced length, and the expected
        // failure is the size, not the DTD, though the DTD comes first.
        QTest::newRow("a 4,000-character entity, 2.7 MB of references")
            << amplifying << QByteArray("&e;") << qint64(900000) << "</dsnAddress>" + feedEnd << false << large;
        QTest::newRow("billion laughs") << xmlDeclaration + billionLaughs() + feedStart() + "<dsnAddress>&l9;</dsnAddress>"
                                        << QByteArray() << qint64(0) << feedEnd << true << dtd;
        // Even a document type that declares nothing is refused.
        QTest::newRow("a harmless document type") << xmlDeclaration + "<!DOCTYPE rss>" + feedStart() << QByteArray() << qint64(0)
                                                  << feedEnd << true << dtd;
        QTest::newRow("an external entity")
            << xmlDeclaration + "<!DOCTYPE rss [<!ENTITY outside SYSTEM \"%OUTSIDE%\">]>" + feedStart()
                   + "<dsnAddress>&outside;</dsnAddress>"
            << QByteArray() << qint64(0) << feedEnd << true << dtd;
        QTest::newRow("an external document type") << xmlDeclaration + "<!DOCTYPE rss SYSTEM \"%OUTSIDE%\">" + feedStart()
                                                    << QByteArray() << qint64(0) << feedEnd << true << dtd;
        const QByteArray filler = item(QStringLiteral("<title>Kelvo</title>")).toUtf8();
        // repeats is 2.7 MB divided by one item's size, so only the size bound refuses these
        // harmless items, with or without an announced length.
        QTest::newRow("2.7 MB of items") << start << filler << qint64(2700000 / filler.size()) << feedEnd << false << large;
        QTest::newRow("2.7 MB of items, announced") << start << filler << qint64(2700000 / filler.size()) << feedEnd << true
                                                    << large;
        // -1 streams items without end and no tail, so the read must stop at the bound rather than
        // wait for the end.
        QTest::newRow("items without end") << start << filler << qint64(-1) << QByteArray() << false << large;
    }
    void refusesHostileFeeds()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, pattern);
        QFETCH(qint64, repeats);
        QFETCH(QByteArray, tail);
        QFETCH(bool, announceLength);
        QFETCH(QString, failure);

        // What an external entity or document type names.
        test::FeedServer outside;
        // A declaration the outside server would hand out; its request count shows whether
        // anything fetched it.
        outside.body = QByteArrayLiteral("<!ENTITY outside \"https://0123456789abcdef0123456789abcdef@leak.example.org/1\">");
        // Puts the outside server's address where an external entity or document type names it.
        head.replace("%OUTSIDE%", outside.url().toEncoded());
        test::StreamingFeedServer server(head, pattern, repeats, tail, announceLength);
        ConsoleLogCapture log;

        // Taken before the fetch, so grownKb covers only the fetch and its refusal.
        const test::PeakMemory memory;
        QElapsedTimer elapsed;
        elapsed.start();
        // 120 s lets a slow refusal reach the time check below instead of ending the wait.
        const FeedResult result = test::waitFor(fetchDsnAndLatestVersion(server.url(), m_network), 120000);
        const qint64 ms = elapsed.elapsed();
        const qint64 grownKb = memory.grownKb();
        qInfo("%s: %lld ms, peak memory +%lld kB", QTest::currentDataTag(), ms, grownKb);

        QCOMPARE(result, FeedResult{});
        QCOMPARE(log.lines(), QStringList{QStringLiteral("Failed to fetch appcast: ") + failure});
        QCOMPARE(server.requests, 1);
        QCOMPARE(outside.requests, 0);
        // Each refusal comes within kFeedTimeout, so a bound check, not the timeout, ends the
        // read.
        QVERIFY2(ms < kFeedTimeout.count(), qPrintable(QStringLiteral("%1 ms").arg(ms)));
        QVERIFY2(grownKb >= 0 && grownKb < kAllowedGrowthKb, qPrintable(QStringLiteral("%1 kB").arg(grownKb)));
    }

    // The feed is read from its bytes: the encoding its declaration (or byte-order mark) names
    // is the one it is read in.
    void readsTheDeclaredEncoding_data()
    {
        QTest::addColumn<QByteArray>("feed");
        // The é in the DSN is encoded differently in each row, so a read in the wrong encoding
        // would change the DSN.
        const QString dsnWithAccent = QStringLiteral("https://0123456789abcdef0123456789abcdef@signal\u00e9.example.org/1");
        const auto document = [&](const QString &encoding) {
            return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(encoding)
                + QString::fromUtf8(feedStart()) + dsnElement(dsnWithAccent) + QString::fromUtf8(feedEnd);
        };
        // In ISO-8859-1, é is one byte that is not valid UTF-8.
        QTest::newRow("ISO-8859-1") << document(QStringLiteral("ISO-8859-1")).toLatin1();
        QStringEncoder littleEndian(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        // The declaration says only UTF-16; the byte-order mark gives the byte order.
        QTest::newRow("UTF-16, little-endian") << QByteArray(littleEndian.encode(document(QStringLiteral("UTF-16"))));
        QStringEncoder bigEndian(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
        QTest::newRow("UTF-16, big-endian") << QByteArray(bigEndian.encode(document(QStringLiteral("UTF-16"))));
        // The three bytes are the UTF-8 byte-order mark.
        QTest::newRow("UTF-8 with a byte-order mark") << "\xef\xbb\xbf" + document(QStringLiteral("UTF-8")).toUtf8();
    }
    void readsTheDeclaredEncoding()
    {
        QFETCH(QByteArray, feed);
        test::FeedServer server;
        server.body = feed;
        ConsoleLogCapture log;
        const FeedResult result = test::waitFor(fetchDsnAndLatestVersion(server.url(), m_network));
        // A correct read logs nothing.
        QCOMPARE(log.lines(), QStringList());
        QCOMPARE(result.latestVersion, OptionalText("9.0.0"));
        QCOMPARE(result.dsn, OptionalText(QStringLiteral("https://0123456789abcdef0123456789abcdef@signal\u00e9.example.org/1")));
        // parseAppcast also takes the raw bytes and gives the same result as the fetch.
        QCOMPARE(parseAppcast(feed), result);
    }

    // A feed within the bounds is read whole: the most deeply nested a feed may be, and the
    // largest.
    void readsFeedsWithinTheBounds()
    {
        QByteArray nested = feedStart() + "<dsnAddress>";
        // Adding the three outer elements puts the innermost a exactly at kMaxAppcastDepth, and
        // that depth is still accepted.
        const int levels = kMaxAppcastDepth - 3; // rss, channel and dsnAddress are three
        nested += QByteArray("<a>").repeated(levels) + dsn.toUtf8() + QByteArray("</a>").repeated(levels) + "</dsnAddress>" + feedEnd;
        QCOMPARE(parseAppcast(nested), (FeedResult{OptionalText(dsn), OptionalText("9.0.0")}));
        // Pairing each a with a b doubles the nesting past the limit, for example 2 × 29 + 3 = 61
        // levels against 32, so the parse throws.
        QVERIFY_THROWS_EXCEPTION(AppcastFormatError, parseAppcast(QByteArray(nested).replace("<a>", "<a><b>").replace("</a>", "</b></a>")));

        const QByteArray start = feedStart();
        // Space padding makes the document exactly kMaxAppcastBytes long, so the limit is
        // inclusive.
        QByteArray largest = start + QByteArray(kMaxAppcastBytes - start.size() - feedEnd.size(), ' ') + feedEnd;
        QCOMPARE(largest.size(), kMaxAppcastBytes);
        QCOMPARE(parseAppcast(largest).latestVersion, OptionalText("9.0.0"));
        // One more space after start makes it a byte too large, and the parse throws.
        QVERIFY_THROWS_EXCEPTION(AppcastFormatError, parseAppcast(largest.insert(start.size(), ' ')));
    }
};

QTEST_MAIN(TestUpdateFeed)
#include "test_update_feed.moc"
