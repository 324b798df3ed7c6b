// The error-reporting client on a transport of the test's own: DSN parsing, the envelope as the
// report protocol defines it, stack traces of the throw, the filters that keep secrets and
// patient values out, the before-send lines, the bounded send queue and the breadcrumbs.

#include "coro_wait.h"

#include "platform/async/manual_clock.h"
#include "platform/async/one_shot_event.h"
#include "platform/config/build_settings.h"
#include "platform/log/console_log.h"
#include "platform/reporting/dsn.h"
#include "platform/reporting/error_reporting.h"
#include "platform/reporting/report_scrubber.h"
#include "platform/reporting/user_interaction_recorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtTest>

#include <deque>
#include <memory>

using namespace kelvo;
using namespace kelvo::reporting;
using namespace std::chrono_literals;

namespace {

const QString testDsn = QStringLiteral("https://0123456789abcdef0123456789abcdef@reports.example.org/42");

// Records every envelope; with `hold`, each send waits until the test releases it.
class RecordingTransport final : public ReportTransport
{
public:
    struct Sent
    {
        QUrl url;
        QByteArray authHeader;
        QByteArray envelope;
    };

    QCoro::Task<ReportDelivery> send(QUrl url, QByteArray authHeader, QByteArray envelope) override
    {
        sent.append(Sent{url, authHeader, envelope});
        if (hold) {
            auto gate = std::make_shared<OneShotEvent>();
            gates.push_back(gate);
            co_await gate->wait();
        }
        co_return ReportDelivery(answer);
    }

    void releaseOne()
    {
        gates.front()->fire();
        gates.pop_front();
    }

    QList<Sent> sent;
    bool hold = false;
    std::deque<std::shared_ptr<OneShotEvent>> gates;
    ReportDelivery answer{200, {}, std::nullopt};
};

struct Client
{
    RecordingTransport *transport = nullptr;
    ErrorReportingClient *client = nullptr;
};

// Installs a client with `options` on a recording transport as the process's client.
Client installClient(ReportingOptions options)
{
    auto transport = std::make_unique<RecordingTransport>();
    Client made{transport.get(), nullptr};
    setErrorReportingClient(std::make_unique<ErrorReportingClient>(std::move(options), std::move(transport)));
    made.client = errorReportingClient();
    return made;
}

ReportingOptions quietOptions(const QString &dsn = testDsn)
{
    ReportingOptions options = startupReportingOptions(dsn);
    options.beforeSend = {};
    return options;
}

// The three parts of an envelope, each checked against the protocol's form.
struct ParsedEnvelope
{
    QJsonObject header;
    QJsonObject item;
    QJsonObject event;
    QByteArray payload;
};

std::optional<ParsedEnvelope> parseEnvelope(const QByteArray &envelope, QString *problem)
{
    const qsizetype headerEnd = envelope.indexOf('\n');
    const qsizetype itemEnd = envelope.indexOf('\n', headerEnd + 1);
    if (headerEnd < 0 || itemEnd < 0) {
        *problem = QStringLiteral("fewer than two header lines");
        return std::nullopt;
    }
    ParsedEnvelope parsed;
    parsed.header = QJsonDocument::fromJson(envelope.left(headerEnd)).object();
    parsed.item = QJsonDocument::fromJson(envelope.mid(headerEnd + 1, itemEnd - headerEnd - 1)).object();
    const qsizetype length = parsed.item.value("length").toInteger(-1);
    parsed.payload = envelope.mid(itemEnd + 1, length);
    if (length < 0 || envelope.size() != itemEnd + 1 + length + 1 || !envelope.endsWith('\n')) {
        *problem = QStringLiteral("the item's length does not end the payload at the envelope's last line break");
        return std::nullopt;
    }
    parsed.event = QJsonDocument::fromJson(parsed.payload).object();
    return parsed;
}

[[gnu::noinline]] QCoro::Task<> failingStep()
{
    co_await QCoro::Task<>([]() -> QCoro::Task<> { co_return; }());
    BuildSettings::load(QStringLiteral("/nonexistent/kelvo-settings.json"));
}

// The error of a step that failed inside the library, as the asynchronous hook receives it:
// thrown in one coroutine, rethrown where it was awaited.
AsyncError libraryError()
{
    try {
        test::waitFor(failingStep());
    } catch (...) {
        return AsyncError::current();
    }
    return {};
}

[[gnu::noinline]] const void *throwAndForget()
{
    try {
        throw std::logic_error("forgotten");
    } catch (const std::logic_error &error) {
        return &error;
    }
}

// The exception object an exception pointer holds.
const void *objectOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &object) {
        return &object;
    }
}

QStringList functionsOf(const QJsonArray &frames)
{
    QStringList functions;
    for (const QJsonValue &frame : frames)
        functions.append(frame.toObject().value("function").toString());
    return functions;
}

} // namespace

class TestErrorReporting : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setErrorReportingClient(nullptr); }

    void parsesDsn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("key");
        QTest::newRow("hosted") << "https://0123456789abcdef0123456789abcdef@o1.ingest.example.io/1"
                                << "https://o1.ingest.example.io/api/1/envelope/" << "0123456789abcdef0123456789abcdef";
        QTest::newRow("port and path") << "http://abc:legacysecret@127.0.0.1:9000/reports/42"
                                       << "http://127.0.0.1:9000/reports/api/42/envelope/" << "abc";
        QTest::newRow("trailing slash, white space") << "  https://k@host.org/7/  " << "https://host.org/api/7/envelope/" << "k";
        for (const char *invalid : {"", "   ", "not a dsn", "https://host.org/1", "ftp://k@host.org/1", "https://k@host.org/",
                                    "https://k@host.org/abc", "https://k@/1", "https://k@host.org/1?key=v", "https://k@host.org/-1",
                                    "k@host.org/1"})
            QTest::newRow(qPrintable(QStringLiteral("invalid \"%1\"").arg(invalid))) << QString::fromLatin1(invalid) << "" << "";
    }
    void parsesDsn()
    {
        QFETCH(QString, text);
        QFETCH(QString, endpoint);
        QFETCH(QString, key);
        const std::optional<Dsn> dsn = Dsn::parse(text);
        QCOMPARE(dsn.has_value(), !endpoint.isEmpty());
        if (!dsn)
            return;
        QCOMPARE(dsn->envelopeUrl().toString(), endpoint);
        QCOMPARE(dsn->publicKey, key);
        QVERIFY(QString::fromUtf8(dsn->authHeader("kelvo.reporting/1.0.0"))
                    .startsWith("Sentry sentry_version=7, sentry_client=kelvo.reporting/1.0.0, sentry_key=" + key));
    }

    // The envelope: a header line, an item header whose length counts the payload's bytes, and
    // the event, each ended by one line break; POSTed to the project's endpoint with the key.
    void sendsEnvelopeOfProtocol()
    {
        ManualClock clock(QDateTime(QDate(2025, 3, 4), QTime(10, 20, 30, 400), Qt::UTC));
        ScopedClock installed(clock);
        ReportingOptions options = quietOptions();
        options.environment = QStringLiteral("local");
        options.release = QStringLiteral("kelvo@0.1.0");
        const Client made = installClient(options);
        setUser(QStringLiteral("uid-7"), QStringLiteral("doctor@example.org"));
        addNavigationBreadcrumb(QStringLiteral("/"), QStringLiteral("/patient-1?name=Jane%20Doe#notes"));

        const QString message = QStringLiteral("Ärger beim Speichern – line one\nline two");
        const QString eventId = captureException(AsyncError::fromMessage(message), ExceptionMechanism{"async", true});
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(eventId).hasMatch());
        QCOMPARE(made.transport->sent.size(), 1);
        const RecordingTransport::Sent &sent = made.transport->sent.constFirst();
        QCOMPARE(sent.url, QUrl("https://reports.example.org/api/42/envelope/"));
        QCOMPARE(sent.authHeader, QByteArray("Sentry sentry_version=7, sentry_client=kelvo.reporting/1.0.0, "
                                             "sentry_key=0123456789abcdef0123456789abcdef"));

        QString problem;
        const std::optional<ParsedEnvelope> envelope = parseEnvelope(sent.envelope, &problem);
        QVERIFY2(envelope, qPrintable(problem));
        QCOMPARE(sent.envelope.count('\n'), 3);
        QCOMPARE(envelope->header.value("event_id").toString(), eventId);
        QCOMPARE(envelope->header.value("dsn").toString(), testDsn);
        QCOMPARE(envelope->header.value("sent_at").toString(), "2025-03-04T10:20:30.400Z");
        QCOMPARE(envelope->item.value("type").toString(), "event");
        QCOMPARE(envelope->item.value("content_type").toString(), "application/json");
        QVERIFY(envelope->payload.size() > QString::fromUtf8(envelope->payload).size()); // bytes, not characters

        const QJsonObject &event = envelope->event;
        QCOMPARE(event.value("event_id").toString(), eventId);
        QCOMPARE(event.value("timestamp").toString(), "2025-03-04T10:20:30.400Z");
        QCOMPARE(event.value("platform").toString(), "native");
        QCOMPARE(event.value("level").toString(), "error");
        QCOMPARE(event.value("release").toString(), "kelvo@0.1.0");
        QCOMPARE(event.value("environment").toString(), "local");
        QCOMPARE(event.value("sdk").toObject().value("name").toString(), "kelvo.reporting");
        const QJsonObject exception = event.value("exception").toObject().value("values").toArray().at(0).toObject();
        QCOMPARE(exception.value("type").toString(), "std::runtime_error");
        QCOMPARE(exception.value("value").toString(), message);
        QCOMPARE(exception.value("mechanism").toObject(), (QJsonObject{{"type", "async"}, {"handled", true}}));
        QVERIFY(!exception.value("stacktrace").toObject().value("frames").toArray().isEmpty());
        QCOMPARE(event.value("user").toObject(),
                 (QJsonObject{{"id", "uid-7"}, {"email", "doctor@example.org"}, {"ip_address", "{{auto}}"}}));
        const QJsonObject crumb = event.value("breadcrumbs").toObject().value("values").toArray().at(0).toObject();
        QCOMPARE(crumb.value("type").toString(), "navigation");
        QCOMPARE(crumb.value("data").toObject(), (QJsonObject{{"from", "/"}, {"to", "/patient-1"}}));
        QCOMPARE(crumb.value("timestamp").toString(), "2025-03-04T10:20:30.400Z");
        const QJsonObject trace = event.value("contexts").toObject().value("trace").toObject();
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(trace.value("trace_id").toString()).hasMatch());
        QVERIFY(QRegularExpression("^[0-9a-f]{16}$").match(trace.value("span_id").toString()).hasMatch());
        QCOMPARE(event.value("contexts").toObject().value("os").toObject().value("name").toString(), "Linux");

        // Signed out: nobody is named; without default personal data nobody either.
        clearUser();
        captureException(AsyncError::fromMessage("second"));
        QVERIFY(!parseEnvelope(made.transport->sent.at(1).envelope, &problem)->event.contains("user"));
        ReportingOptions private_ = quietOptions();
        private_.sendDefaultPii = false;
        const Client withoutPii = installClient(private_);
        setUser(QStringLiteral("uid-7"), QStringLiteral("doctor@example.org"));
        captureException(AsyncError::fromMessage("third"));
        QVERIFY(!parseEnvelope(withoutPii.transport->sent.at(0).envelope, &problem)->event.contains("user"));
    }

    // The stack is the throw's, even after the error travelled through coroutines: its innermost
    // frame is the library function that threw, and frames name their module.
    void reportsThrowSiteStack()
    {
        const Client made = installClient(quietOptions());
        const AsyncError error = libraryError();
        captureException(error);
        QString problem;
        const QJsonObject event = parseEnvelope(made.transport->sent.at(0).envelope, &problem)->event;
        const QJsonObject exception = event.value("exception").toObject().value("values").toArray().at(0).toObject();
        QCOMPARE(exception.value("type").toString(), "kelvo::SettingsError");
        const QJsonArray frames = exception.value("stacktrace").toObject().value("frames").toArray();
        const QJsonObject innermost = frames.last().toObject();
        QVERIFY2(innermost.value("function").toString().startsWith("kelvo::BuildSettings::load"),
                 qPrintable(functionsOf(frames).join('\n')));
        QCOMPARE(innermost.value("package").toString(), "libkelvo_app.so");
        QCOMPARE(innermost.value("module").toString(), "kelvo_app");
        QCOMPARE(innermost.value("in_app").toBool(), true);
        QVERIFY(innermost.value("instruction_addr").toString().startsWith("0x"));
        QVERIFY2(functionsOf(frames).filter("failingStep").size() >= 1, qPrintable(functionsOf(frames).join('\n')));
        QVERIFY(functionsOf(frames).filter("kelvo::reporting::").isEmpty());

        // Without module names, frames keep their addresses only.
        ReportingOptions plain = quietOptions();
        plain.includeModuleNames = false;
        const Client withoutModules = installClient(plain);
        captureException(error);
        const QJsonObject frame = parseEnvelope(withoutModules.transport->sent.at(0).envelope, &problem)
                                      ->event.value("exception").toObject().value("values").toArray().at(0).toObject()
                                      .value("stacktrace").toObject().value("frames").toArray().last().toObject();
        QVERIFY(!frame.contains("package") && !frame.contains("module"));
    }

    // An error made without a throw has the stack of the capture, without the client's frames,
    // also when it takes the place of an earlier thrown one. The allocator usually gives the made
    // exception the freed one's place, which is the case that matters; the report must show the
    // capture site whether it does or not.
    void reportsCaptureSiteWithoutThrow()
    {
        const Client made = installClient(quietOptions());
        std::exception_ptr made_;
        for (int attempt = 0; attempt < 8; ++attempt) {
            const void *earlier = throwAndForget();
            made_ = std::make_exception_ptr(std::logic_error("made, not thrown"));
            if (objectOf(made_) == earlier)
                break;
        }
        captureException(AsyncError::fromException(made_));
        QString problem;
        const QJsonArray frames = parseEnvelope(made.transport->sent.at(0).envelope, &problem)
                                      ->event.value("exception").toObject().value("values").toArray().at(0).toObject()
                                      .value("stacktrace").toObject().value("frames").toArray();
        QVERIFY(!frames.isEmpty());
        QVERIFY2(frames.last().toObject().value("function").toString().contains("TestErrorReporting::reportsCaptureSiteWithoutThrow"),
                 qPrintable(functionsOf(frames).join('\n')));
    }

    // No token or patient value leaves in a report: addresses lose query and credentials,
    // Authorization and bearer values, ID tokens and secret pairs are filtered.
    void scrubsSecrets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("query and fragment")
            << "GET https://identitytoolkit.googleapis.com/v1/accounts:lookup?key=AIzaSecret&name=Jane#x failed"
            << "GET https://identitytoolkit.googleapis.com/v1/accounts:lookup?[Filtered] failed";
        QTest::newRow("user info") << "to http://user:pass@127.0.0.1:9099/path" << "to http://127.0.0.1:9099/path";
        QTest::newRow("route") << "no route for /patients/p-1?first=Jane" << "no route for /patients/p-1?first=Jane";
        QTest::newRow("authorization header") << "sent Authorization: Bearer abc.def\nnext line"
                                              << "sent Authorization: [Filtered]\nnext line";
        QTest::newRow("bearer") << "token Bearer ya29.a0AfH6SM rejected" << "token Bearer [Filtered] rejected";
        QTest::newRow("jwt") << "bad eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl here" << "bad [Filtered] here";
        QTest::newRow("json token") << R"({"idToken": "abc123", "refresh_token":"r-1"})"
                                    << R"({"idToken": "[Filtered]", "refresh_token":"[Filtered]"})";
        QTest::newRow("pairs") << "password=hunter2; api_key=xyz, id_token=q" << "password=[Filtered]; api_key=[Filtered], id_token=[Filtered]";
        QTest::newRow("plain") << "Failed to save section hpi of patient p-17" << "Failed to save section hpi of patient p-17";
    }
    void scrubsSecrets()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(scrubReportText(text), expected);
    }

    void routePathsLoseQuery()
    {
        QCOMPARE(scrubRoutePath("/p-1?name=Jane"), "/p-1");
        QCOMPARE(scrubRoutePath("/p-1#section"), "/p-1");
        QCOMPARE(scrubRoutePath("/settings"), "/settings");
    }

    // The before-send step of the start prints the three lines (the error filtered) and the
    // report is sent; a step that drops the event keeps it from being sent.
    void beforeSendPrintsThreeLines()
    {
        const Client made = installClient(startupReportingOptions(testDsn));
        ConsoleLogCapture log;
        QVERIFY(!captureException(AsyncError::fromMessage("Refresh failed at https://x.org/t?refresh_token=abc")).isEmpty());
        QCOMPARE(log.lines(), (QStringList{"--- SENTRY CAPTURED ERROR ---", "Error: Refresh failed at https://x.org/t?[Filtered]",
                                           "-----------------------------"}));
        QCOMPARE(made.transport->sent.size(), 1);

        ReportingOptions dropping = quietOptions();
        dropping.beforeSend = [](ReportEvent) -> std::optional<ReportEvent> { return std::nullopt; };
        const Client dropped = installClient(dropping);
        QVERIFY(captureException(AsyncError::fromMessage("dropped")).isEmpty());
        QVERIFY(dropped.transport->sent.isEmpty());
    }

    // An empty DSN (or one that is not a DSN) turns reporting off: nothing printed, nothing sent.
    void emptyDsnSendsNothing_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::newRow("empty") << "";
        QTest::newRow("invalid") << "reports.example.org";
    }
    void emptyDsnSendsNothing()
    {
        QFETCH(QString, dsn);
        const Client made = installClient(startupReportingOptions(dsn));
        ConsoleLogCapture log;
        QVERIFY(!made.client->isEnabled());
        addNavigationBreadcrumb("/", "/p-1");
        QVERIFY(captureException(AsyncError::fromMessage("boom")).isEmpty());
        QVERIFY(made.transport->sent.isEmpty());
        QVERIFY(log.lines().isEmpty());
    }

    // One report travels at a time; at most maxQueuedReports wait behind it; more are dropped with
    // a line, at once, without waiting. A failed send is printed and never sent again.
    void boundsTheSendQueue()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        ReportingOptions options = quietOptions();
        options.maxQueuedReports = 3;
        const Client made = installClient(options);
        made.transport->hold = true;
        ConsoleLogCapture log;

        QStringList ids;
        for (int i = 0; i < 5; ++i)
            ids.append(captureException(AsyncError::fromMessage(QStringLiteral("error %1").arg(i))));
        QCOMPARE(made.transport->sent.size(), 1); // in flight
        QCOMPARE(made.client->pendingCount(), 4);
        QVERIFY(!ids.at(3).isEmpty());
        QVERIFY(ids.at(4).isEmpty());
        QCOMPARE(log.lines(), QStringList{"Error report not sent: the send queue is full"});

        made.transport->answer = ReportDelivery{500, {}, std::nullopt};
        made.transport->releaseOne();
        QTRY_COMPARE(made.transport->sent.size(), 2);
        QCOMPARE(log.lines().last(), "Failed to send error report: status 500");
        made.transport->answer = ReportDelivery{200, {}, std::nullopt};
        std::optional<bool> flushed;
        auto flushing = [&]() -> QCoro::Task<> { flushed = co_await made.client->flush(5s); };
        QCoro::Task<> running = flushing();
        QVERIFY(QTest::qWaitFor([&] {
            if (!made.transport->gates.empty())
                made.transport->releaseOne();
            return flushed.has_value();
        }));
        QCOMPARE(flushed, std::optional<bool>(true));
        QCOMPARE(made.transport->sent.size(), 4);
        QCOMPARE(made.client->pendingCount(), 0);
        QCOMPARE(log.lines().size(), 2);
    }

    // A flush gives up after its time on the clock when a send hangs.
    void flushIsBounded()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        const Client made = installClient(quietOptions());
        made.transport->hold = true;
        captureException(AsyncError::fromMessage("hangs"));
        std::optional<bool> flushed;
        auto flushing = [&]() -> QCoro::Task<> { flushed = co_await flushReports(2s); };
        QCoro::Task<> running = flushing();
        clock.advance(1999ms);
        QTest::qWait(20);
        QVERIFY(!flushed);
        clock.advance(1ms);
        QTRY_COMPARE(flushed, std::optional<bool>(false));
        made.transport->releaseOne();
        QTRY_COMPARE(made.client->pendingCount(), 0);
    }

    // The endpoint's 429 pauses sending: reports in the pause are dropped, not queued.
    void pausesAfterTooManyRequests()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        const Client made = installClient(quietOptions());
        made.transport->answer = ReportDelivery{429, {}, std::chrono::seconds(60)};
        ConsoleLogCapture log;
        captureException(AsyncError::fromMessage("first"));
        QVERIFY(captureException(AsyncError::fromMessage("in the pause")).isEmpty());
        QCOMPARE(made.transport->sent.size(), 1);
        QCOMPARE(log.lines(), (QStringList{"Failed to send error report: status 429",
                                           "Error report not sent: the report endpoint asked for a pause"}));
        clock.advance(60s);
        made.transport->answer = ReportDelivery{200, {}, std::nullopt};
        QVERIFY(!captureException(AsyncError::fromMessage("after")).isEmpty());
        QCOMPARE(made.transport->sent.size(), 2);
    }

    // The asynchronous hook runs first, then the error is reported as handled.
    void asyncHookReportsAfterHandling()
    {
        const Client made = installClient(quietOptions());
        int handledBefore = -1;
        const AsyncErrorHook hook = withErrorReports([&](const AsyncError &) { handledBefore = int(made.transport->sent.size()); });
        hook(AsyncError::fromMessage("late"));
        QCOMPARE(handledBefore, 0);
        QCOMPARE(made.transport->sent.size(), 1);
        QString problem;
        const QJsonObject mechanism = parseEnvelope(made.transport->sent.at(0).envelope, &problem)
                                          ->event.value("exception").toObject().value("values").toArray().at(0).toObject()
                                          .value("mechanism").toObject();
        QCOMPARE(mechanism, (QJsonObject{{"type", "async"}, {"handled", true}}));
    }

    // Clicks become breadcrumbs naming the widget by class and object name, once per click, never
    // by its text; the newest 100 are kept.
    void recordsClicks()
    {
        const Client made = installClient(quietOptions());
        UserInteractionRecorder recorder;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *start = new QPushButton(QStringLiteral("Jane Doe"));
        start->setObjectName(QStringLiteral("startButton"));
        auto *label = new QLabel(QStringLiteral("MRN 12345"));
        layout->addWidget(start);
        layout->addWidget(label);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(start, Qt::LeftButton);
        QTest::mouseClick(label, Qt::LeftButton); // passed on to the window
        for (int i = 0; i < 120; ++i)
            addNavigationBreadcrumb("/", QStringLiteral("/p-%1").arg(i));
        captureException(AsyncError::fromMessage("after clicks"));

        QString problem;
        const QByteArray envelope = made.transport->sent.at(0).envelope;
        QVERIFY(!envelope.contains("Jane Doe") && !envelope.contains("MRN 12345"));
        const QJsonArray crumbs = parseEnvelope(envelope, &problem)->event.value("breadcrumbs").toObject().value("values").toArray();
        QCOMPARE(crumbs.size(), 100);
        QCOMPARE(crumbs.last().toObject().value("data").toObject().value("to").toString(), "/p-119");

        const Client fresh = installClient(quietOptions());
        QTest::mouseClick(start, Qt::LeftButton);
        QTest::mouseClick(label, Qt::LeftButton);
        captureException(AsyncError::fromMessage("after clicks"));
        const QJsonArray clicks = parseEnvelope(fresh.transport->sent.at(0).envelope, &problem)
                                      ->event.value("breadcrumbs").toObject().value("values").toArray();
        QCOMPARE(clicks.size(), 2);
        QCOMPARE(clicks.at(0).toObject().value("category").toString(), "ui.click");
        QCOMPARE(clicks.at(0).toObject().value("message").toString(), "QPushButton#startButton");
        QCOMPARE(clicks.at(1).toObject().value("message").toString(), "QLabel");
    }
};

QTEST_MAIN(TestErrorReporting)
#include "test_error_reporting.moc"
