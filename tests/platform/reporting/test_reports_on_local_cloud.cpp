// The update feed and the error reports against kelvo-localcloud on loopback: the feed's
// version and DSN, the self-updater's check, and a thrown error that reaches the local cloud's
// report sink over HTTP without any patient value or token.

#include "coro_wait.h"
#include "local_cloud_process.h"

#include "platform/log/console_log.h"
#include "platform/reporting/error_reporting.h"
#include "platform/updater/linux/feed_updater.h"
#include "platform/updater/update_feed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

// Stands in for the update dialog: every outcome passed to show is appended to shown, so a test
// can count and inspect them.
class RecordingPrompt final : public UpdatePrompt
{
public:
    void show(const UpdateCheckOutcome &outcome) override { shown.append(outcome); }
    QList<UpdateCheckOutcome> shown;
};

// What the sink kept: {"reports": [{"header", "item", "event"}]}.
QJsonArray receivedReports(const test::LocalCloudProcess &cloud, QByteArray *raw = nullptr)
{
    // A fresh manager per call keeps the helper free of test-object state; it lives only for this
    // one request.
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(cloud.url(QStringLiteral("/localcloud/error-reports"))));
    // Spins the event loop for up to 10000 ms; on timeout the caller gets an empty array, which a
    // count comparison reads as zero reports.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        return {};
    const QByteArray body = reply->readAll();
    delete reply;
    // raw lets a caller search the whole body text, including fields the parsed array is never
    // checked for.
    if (raw)
        *raw = body;
    // A body that is not JSON or lacks "reports" yields an empty array, not an error.
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("reports")).toArray();
}

[[gnu::noinline]] QCoro::Task<> saveSection()
{
    co_await QCoro::Task<>([]() -> QCoro::Task<> { co_return; }());
    // The message holds a patient name, a record number and a token in its query string; the sink
    // test expects the path kept and the query shown as [Filtered].
    throw std::runtime_error("Failed to save section hpi of patient p-17 at "
                             "http://127.0.0.1/notes?name=Jane%20Doe&mrn=MRN-4711&token=secret-token");
}

} // namespace

class TestReportsOnLocalCloud : public QObject
{
    Q_OBJECT

    test::LocalCloudProcess m_cloud{{QStringLiteral("--feed-version"), QStringLiteral("9.9.9")}};
    // Shared by the feed and updater tests, so their requests go through one manager.
    QNetworkAccessManager m_network;

private slots:
    void initTestCase()
    {
        QString error;
        // A failure in initTestCase stops the run before any test slot, with start's error text as
        // the message.
        QVERIFY2(m_cloud.start(&error), qPrintable(error));
    }

    // Clears the global client after each test, so a client installed by one test does not serve
    // the next.
    void cleanup() { reporting::setErrorReportingClient(nullptr); }

    // The feed offers the version it was started with and names the cloud's own sink.
    void feedGivesVersionAndDsn()
    {
        const BuildSettings settings = m_cloud.settings();
        const FeedResult feed = test::waitFor(fetchDsnAndLatestVersion(settings.feedUrl, m_network));
        QCOMPARE(feed.latestVersion, std::optional<QString>("9.9.9"));
        QCOMPARE(feed.dsn, std::optional<QString>(settings.defaultDsn));
        // 0.1.0 is older than the offered 9.9.9, so an update is required.
        QVERIFY(isUpdateRequired(feed, QStringLiteral("0.1.0")));
        // The feed names a DSN, so that DSN comes back, not the passed "unused" string.
        QCOMPARE(reportingDsn(feed, QStringLiteral("unused")), settings.defaultDsn);
    }

    // The self-updater finds the newer version and offers the Linux download page.
    void updaterFindsNewerVersion()
    {
        RecordingPrompt prompt;
        // Reports itself as 0.1.0, so the feed's 9.9.9 counts as newer.
        FeedUpdater updater(QStringLiteral("0.1.0"), prompt, &m_network);
        test::waitFor(updater.setFeedUrl(m_cloud.settings().feedUrl));
        test::waitFor(updater.checkForUpdates(false));
        test::waitFor(updater.setScheduledCheckInterval(0));
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.shown.constFirst().kind, UpdateCheckOutcome::Kind::UpdateAvailable);
        QCOMPARE(prompt.shown.constFirst().offeredVersion, "9.9.9");
        const QUrl page = prompt.shown.constFirst().downloadPage;
        QCOMPARE(page, m_cloud.url("/downloads?os=linux"));

        // Fetches the offered page to show it exists and names the offered version.
        QNetworkReply *reply = m_network.get(QNetworkRequest(page));
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        QVERIFY(reply->readAll().contains("Download Kelvo 9.9.9"));
        delete reply;
    }

    // A thrown error arrives at the sink in the protocol's form, with its stack, module names and
    // the physician, and without the patient values and token its text held in an address.
    void thrownErrorReachesSink()
    {
        const FeedResult feed = test::waitFor(fetchDsnAndLatestVersion(m_cloud.settings().feedUrl, m_network));
        // With an empty fallback, the DSN comes from the feed and points at the local cloud's own
        // sink.
        reporting::ReportingOptions options = reporting::startupReportingOptions(reportingDsn(feed, QString()));
        options.environment = QStringLiteral("local");
        // The sink keeps reports across tests in this process, so only the growth from this count
        // is checked.
        const int before = receivedReports(m_cloud).size();
        bool ran = false;
        auto appRunner = [&]() -> QCoro::Task<> {
            ran = true;
            co_return;
        };
        test::waitFor(reporting::startErrorReporting(options, appRunner));
        // ran proves startErrorReporting awaited the runner before returning.
        QVERIFY(ran);
        reporting::setUser(QStringLiteral("uid-physician"), QStringLiteral("alex.morgan@kelvo.local"));
        // The target route carries the patient's name in its query; the breadcrumb check at the
        // end expects only "/p-17".
        reporting::addNavigationBreadcrumb(QStringLiteral("/"), QStringLiteral("/p-17?first=Jane&last=Doe"));

        AsyncError error;
        try {
            test::waitFor(saveSection());
        } catch (...) {
            // Captures the exception in flight as an AsyncError for the hook below.
            error = AsyncError::current();
        }
        ConsoleLogCapture log;
        // The wrapped handler does nothing, so calling the hook only produces the report and its
        // console lines.
        const AsyncErrorHook hook = reporting::withErrorReports([](const AsyncError &) {});
        hook(error);
        QCOMPARE(log.lines().size(), 3);
        // Waits up to ten seconds for queued reports to be sent; true means they were.
        QVERIFY(test::waitFor(reporting::flushReports(10s)));

        QByteArray raw;
        const QJsonArray reports = receivedReports(m_cloud, &raw);
        QCOMPARE(reports.size(), before + 1);
        // Searching the raw body fails on a secret in any field, not only in those checked below.
        for (const char *secret : {"Jane", "Doe", "MRN-4711", "secret-token"})
            QVERIFY2(!raw.contains(secret), secret);

        const QJsonObject event = reports.last().toObject().value("event").toObject();
        QCOMPARE(event.value("environment").toString(), "local");
        const QJsonObject exception = event.value("exception").toObject().value("values").toArray().at(0).toObject();
        QCOMPARE(exception.value("type").toString(), "std::runtime_error");
        QCOMPARE(exception.value("value").toString(), "Failed to save section hpi of patient p-17 at http://127.0.0.1/notes?[Filtered]");
        QCOMPARE(exception.value("mechanism").toObject().value("type").toString(), "async");
        const QJsonArray frames = exception.value("stacktrace").toObject().value("frames").toArray();
        QVERIFY(!frames.isEmpty());
        // The last frame must belong to this test executable's module.
        QCOMPARE(frames.last().toObject().value("module").toString(), "test_reports_on_local_cloud");
        QCOMPARE(event.value("user").toObject().value("email").toString(), "alex.morgan@kelvo.local");
        const QJsonObject crumb = event.value("breadcrumbs").toObject().value("values").toArray().at(0).toObject();
        QCOMPARE(crumb.value("data").toObject().value("to").toString(), "/p-17");
    }

    // The sink takes only the key of its DSN; a refused report is printed once and not sent again.
    void wrongKeyIsRefused()
    {
        QUrl dsn(m_cloud.settings().defaultDsn);
        // Puts a key the sink does not hold into the DSN's user-name part.
        dsn.setUserName(QStringLiteral("ffffffffffffffffffffffffffffffff"));
        reporting::setErrorReportingClient(std::make_unique<reporting::ErrorReportingClient>(
            reporting::startupReportingOptions(dsn.toString())));
        const int before = receivedReports(m_cloud).size();
        ConsoleLogCapture log;
        // captureException still returns a non-empty id although the send will be refused.
        QVERIFY(!reporting::captureException(AsyncError::fromMessage("refused")).isEmpty());
        QVERIFY(test::waitFor(reporting::flushReports(10s)));
        // The refusal is logged once, as the last console line, with its HTTP status.
        QCOMPARE(log.lines().last(), "Failed to send error report: status 401");
        // The count is unchanged: the refused report is neither stored nor sent again by the
        // flush.
        QCOMPARE(receivedReports(m_cloud).size(), before);
    }
};

QTEST_MAIN(TestReportsOnLocalCloud)
#include "test_reports_on_local_cloud.moc"
