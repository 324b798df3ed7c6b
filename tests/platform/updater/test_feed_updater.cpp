// The self-updater's Linux back end against a feed on loopback: what each check finds, what it
// shows in the foreground and in the background, the download page, and scheduled checks on
// the manual clock.

#include "feed_server.h"

#include "coro_wait.h"

#include "platform/async/manual_clock.h"
#include "platform/updater/linux/feed_updater.h"

#include <QNetworkAccessManager>
#include <QtTest>

using namespace kelvo;
using namespace std::chrono_literals;
using Kind = UpdateCheckOutcome::Kind;
using test::appcastWith;
using test::enclosure;

// Runs the Linux update back end against a test feed server on loopback and inspects only what it
// hands to the prompt. Each test builds a FeedUpdater with running version 1.2.3, a
// RecordingPrompt and the shared network manager, awaits setFeedUrl, then awaits checkForUpdates,
// where false marks a foreground check and true a background one. The length of the prompt's list
// counts how often the updater chose to show an outcome. The scheduling test installs a
// ManualClock so that scheduled checks depend only on how far the test advances it. Kind is
// registered as a metatype so it can be a test data column.
Q_DECLARE_METATYPE(kelvo::UpdateCheckOutcome::Kind)

namespace {

// Keeps what the updater asked to show.
class RecordingPrompt final : public UpdatePrompt
{
public:
    // Appends in call order, so index 0 holds the first check's outcome and size() counts the
    // calls to show.
    void show(const UpdateCheckOutcome &outcome) override { shown.append(outcome); }
    QList<UpdateCheckOutcome> shown;
};

// The version every outcome is compared with: 1.2.4 is newer, while 1.2.3 and 1.0.0 are not.
const QString running = QStringLiteral("1.2.3");

// The macOS enclosure at 9.9.9 comes before the Linux one, so the up-to-date rows pass only if the
// Linux enclosure is the one compared.
QByteArray feedOffering(const QString &linuxVersion, const QString &url = QStringLiteral("https://kelvo.ai/download/linux"))
{
    return appcastWith(QStringLiteral("<dsnAddress>https://k@r.example.org/1</dsnAddress><item>")
                       + enclosure("macos", "9.9.9", "https://kelvo.ai/download/mac.dmg") + enclosure("linux", linuxVersion, url)
                       + QStringLiteral("</item>"));
}

} // namespace

class TestFeedUpdater : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;

private slots:
    // Each row pairs a feed body with the expected kind, the offered version the outcome carries,
    // and the download page, which is empty unless an update is available.
    void checksFeed_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QUrl>("page");

        QTest::newRow("newer") << feedOffering("1.2.4") << Kind::UpdateAvailable << "1.2.4" << QUrl("https://kelvo.ai/download/linux");
        QTest::newRow("equal") << feedOffering("1.2.3") << Kind::UpToDate << "1.2.3" << QUrl();
        QTest::newRow("lower") << feedOffering("1.0.0") << Kind::UpToDate << "1.0.0" << QUrl();
        // 1.3 has no patch number, so it is no semantic version and the feed is unreadable rather
        // than up to date; the text is still reported as offered.
        QTest::newRow("unreadable version") << feedOffering("1.3") << Kind::FeedUnreadable << "1.3" << QUrl();
        QTest::newRow("missing version") << feedOffering("") << Kind::FeedUnreadable << "" << QUrl();
        // With no enclosure, no version is offered, so offeredVersion is empty.
        QTest::newRow("no enclosure") << appcastWith("<item/>") << Kind::FeedUnreadable << "" << QUrl();
        QTest::newRow("malformed") << QByteArray("<rss><channel>") << Kind::FeedUnreadable << "" << QUrl();
        // Read by the same bounded reader as at start.
        QTest::newRow("a document type") << feedOffering("1.2.4").replace("<rss ", "<!DOCTYPE rss><rss ") << Kind::FeedUnreadable
                                         << "" << QUrl();
        // One MiB of spaces added to the feed pushes it past the reader's size bound.
        QTest::newRow("larger than 1 MiB") << feedOffering("1.2.4").replace("<channel>", "<channel>" + QByteArray(1 << 20, ' '))
                                           << Kind::FeedUnreadable << "" << QUrl();
    }
    void checksFeed()
    {
        QFETCH(QByteArray, feed);
        QFETCH(Kind, kind);
        QFETCH(QString, offered);
        QFETCH(QUrl, page);

        // A fresh server for each row, so the body set here is the only one served.
        test::FeedServer server;
        server.body = feed;
        RecordingPrompt prompt;
        FeedUpdater updater(running, prompt, &m_network);
        test::waitFor(updater.setFeedUrl(server.url()));
        test::waitFor(updater.checkForUpdates(false));
        QCOMPARE(prompt.shown.size(), 1);
        const UpdateCheckOutcome &outcome = prompt.shown.constFirst();
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.runningVersion, running);
        QCOMPARE(outcome.offeredVersion, offered);
        QCOMPARE(outcome.downloadPage, page);

        // In the background only a newer version is shown.
        test::waitFor(updater.checkForUpdates(true));
        // In the background, an up-to-date or unreadable outcome is not shown and the count stays
        // at 1; an update adds a second entry.
        QCOMPARE(prompt.shown.size(), kind == Kind::UpdateAvailable ? 2 : 1);
    }

    // Two ways to miss the feed, a port with no listener and then a server answering 404, both
    // give FeedUnreachable in the foreground.
    void unreachableFeed()
    {
        RecordingPrompt prompt;
        FeedUpdater updater(running, prompt, &m_network);
        test::waitFor(updater.setFeedUrl(test::closedPortUrl()));
        test::waitFor(updater.checkForUpdates(false));
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.shown.constFirst().kind, Kind::FeedUnreachable);

        test::FeedServer server;
        // A status other than 200 counts as unreachable, not as unreadable.
        server.status = QHttpServerResponse::StatusCode::NotFound;
        test::waitFor(updater.setFeedUrl(server.url()));
        test::waitFor(updater.checkForUpdates(false));
        QCOMPARE(prompt.shown.size(), 2);
        QCOMPARE(prompt.shown.constLast().kind, Kind::FeedUnreachable);
    }

    // The enclosure's url when it is a web address, else the web host of the feed.
    void choosesDownloadPage_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QUrl>("page");
        QTest::newRow("https") << "https://downloads.kelvo.ai/kelvo-2.0.0.tar.gz" << QUrl("https://downloads.kelvo.ai/kelvo-2.0.0.tar.gz");
        // A relative url resolves against the feed's address, replacing its last path segment and
        // dropping its query.
        QTest::newRow("relative") << "downloads/linux" << QUrl("https://kelvo.ai/downloads/linux");
        // Empty, file, script and host-less urls all fall back to the root of the feed's host,
        // without its path or query.
        QTest::newRow("none") << "" << QUrl("https://kelvo.ai/");
        QTest::newRow("file") << "file:///usr/bin/kelvo" << QUrl("https://kelvo.ai/");
        QTest::newRow("script") << "javascript:alert(1)" << QUrl("https://kelvo.ai/");
        QTest::newRow("no host") << "https:///path" << QUrl("https://kelvo.ai/");
    }
    void choosesDownloadPage()
    {
        QFETCH(QString, url);
        QFETCH(QUrl, page);
        AppcastEnclosure chosen;
        chosen.url = QUrl(url);
        // downloadPage is static; the query on the feed address shows that the fallback page drops
        // it.
        QCOMPARE(FeedUpdater::downloadPage(chosen, QUrl("https://kelvo.ai/appcast.xml?channel=stable")), page);
    }

    // The start-up's three calls: feed address, a check in the foreground, interval 0. After
    // them no check runs by itself; with an interval, one runs each interval, in the background.
    void scheduledChecks()
    {
        // Installed for this test's scope, so the updater's timing runs on the manual clock and
        // moves only with advance.
        ManualClock clock;
        ScopedClock installed(clock);
        test::FeedServer server;
        server.body = feedOffering("2.0.0");
        RecordingPrompt prompt;
        FeedUpdater updater(running, prompt, &m_network);

        test::waitFor(updater.setFeedUrl(server.url()), 10000, &clock);
        test::waitFor(updater.checkForUpdates(false), 10000, &clock);
        test::waitFor(updater.setScheduledCheckInterval(0), 10000, &clock);
        // One request so far, so setting interval 0 does not start a check by itself.
        QCOMPARE(server.requests, 1);
        QCOMPARE(prompt.shown.size(), 1);
        // 48 hours pass with interval 0 and no request: zero turns scheduling off rather than
        // meaning a check without pause.
        clock.advance(48h);
        // Lets queued events run, so a wrongly scheduled check would have reached the server.
        QTest::qWait(100);
        QCOMPARE(server.requests, 1);

        // The interval is in seconds: 3600 makes the next check due one clock hour later.
        test::waitFor(updater.setScheduledCheckInterval(3600), 10000, &clock);
        clock.advance(3599s);
        QTest::qWait(100);
        QCOMPARE(server.requests, 1);
        // The last second of the hour starts the background check, and it is shown because 2.0.0
        // is newer than 1.2.3.
        clock.advance(1s);
        QVERIFY(QTest::qWaitFor([&] { return prompt.shown.size() == 2; }, 5000));
        QCOMPARE(server.requests, 2);
        clock.advance(3600s);
        QVERIFY(QTest::qWaitFor([&] { return prompt.shown.size() == 3; }, 5000));

        // Setting 0 again cancels the pending schedule, so after ten more hours the count stays at
        // three.
        test::waitFor(updater.setScheduledCheckInterval(0), 10000, &clock);
        clock.advance(10h);
        QTest::qWait(100);
        QCOMPARE(server.requests, 3);
    }
};

QTEST_MAIN(TestFeedUpdater)
#include "test_feed_updater.moc"
