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
#include "platform/reporting/rate_limits.h"
#include "platform/reporting/report_scrubber.h"
#include "platform/reporting/user_interaction_recorder.h"

#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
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
    ReportDelivery answer{200, {}, {}, {}};
};

// A report endpoint on loopback for project 42: answers each envelope with the next of
// `answers` (a status and headers), 200 once they are used up.
class ReportServer
{
public:
    struct Answer
    {
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
    };

    ReportServer()
    {
        m_server.route(QStringLiteral("/api/42/envelope/"), QHttpServerRequest::Method::Post, [this](const QHttpServerRequest &request) {
            ++requests;
            authHeaders.append(request.value(QByteArrayLiteral("X-Sentry-Auth")));
            const Answer answer = answers.isEmpty() ? Answer{} : answers.takeFirst();
            QHttpServerResponse response(QByteArrayLiteral("application/json"), QByteArrayLiteral("{}"),
                                         QHttpServerResponse::StatusCode(answer.status));
            for (const auto &[name, value] : answer.headers)
                response.setHeader(name, value);
            return response;
        });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString dsn() const { return QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/42").arg(m_port); }

    QList<Answer> answers;
    int requests = 0;
    QByteArrayList authHeaders;

private:
    QHttpServer m_server;
    quint16 m_port = 0;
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
        QTest::newRow("port and path, legacy secret")
            << "http://0123456789ABCDEF0123456789abcdef:fedcba9876543210fedcba9876543210@127.0.0.1:9000/reports/42"
            << "http://127.0.0.1:9000/reports/api/42/envelope/" << "0123456789ABCDEF0123456789abcdef";
        QTest::newRow("trailing slash, white space") << "  https://0123456789abcdef0123456789abcdef@host.org/7/  "
                                                     << "https://host.org/api/7/envelope/" << "0123456789abcdef0123456789abcdef";
        // The keys go into a header: a key that is not 32 hexadecimal digits is refused, an
        // encoded line break first of all.
        for (const char *invalid : {"", "   ", "not a dsn", "https://host.org/1", "ftp://k@host.org/1", "https://k@host.org/",
                                    "https://k@host.org/abc", "https://k@/1", "https://k@host.org/1?key=v", "https://k@host.org/-1",
                                    "k@host.org/1", "https://k@host.org/1", "https://0123456789abcdef0123456789abcde@host.org/1",
                                    "https://0123456789abcdef0123456789abcdef0@host.org/1",
                                    "https://0123456789abcdef0123456789abcdeg@host.org/1",
                                    "https://0123456789abcdef0123456789abcd%0D%0A@host.org/1",
                                    "https://0123456789abcdef%0D%0AX-Injected:%201@host.org/1",
                                    "https://0123456789abcdef0123456789abcdef:secret%0D%0A@host.org/1"})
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
        QVERIFY(!dsn->authHeader("kelvo.reporting/1.0.0").contains('\r') && !dsn->authHeader("kelvo.reporting/1.0.0").contains('\n'));
        QVERIFY(!dsn->publicText().contains(QLatin1Char('@') + key + QLatin1Char(':')));
    }

    // A DSN whose key is not a key turns reporting off with a line, and nothing is sent.
    void badKeyTurnsReportingOff()
    {
        ConsoleLogCapture log;
        const Client made = installClient(quietOptions(QStringLiteral("https://0123456789abcdef%0D%0AX-Injected:%201@reports.example.org/42")));
        QCOMPARE(log.lines(), QStringList{"Error reporting is off: the DSN is not valid"});
        QVERIFY(!made.client->isEnabled());
        QVERIFY(captureException(AsyncError::fromMessage("boom")).isEmpty());
        QVERIFY(made.transport->sent.isEmpty());
    }

    // A legacy secret key authenticates the client, but the report itself names the DSN
    // without it.
    void secretKeyStaysOutOfTheEnvelope()
    {
        const QString secret = QStringLiteral("fedcba9876543210fedcba9876543210");
        const Client made = installClient(
            quietOptions(QStringLiteral("https://0123456789abcdef0123456789abcdef:%1@reports.example.org/42").arg(secret)));
        captureException(AsyncError::fromMessage("with a secret"));
        QCOMPARE(made.transport->sent.size(), 1);
        QVERIFY(made.transport->sent.at(0).authHeader.endsWith(", sentry_secret=" + secret.toLatin1()));
        QString problem;
        const std::optional<ParsedEnvelope> envelope = parseEnvelope(made.transport->sent.at(0).envelope, &problem);
        QVERIFY2(envelope, qPrintable(problem));
        QCOMPARE(envelope->header.value("dsn").toString(), testDsn);
        QVERIFY(!made.transport->sent.at(0).envelope.contains(secret.toLatin1()));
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
        QTest::newRow("api key header") << "sent x-goog-api-key: AIzaSyA-1234_secret\nto the service"
                                        << "sent x-goog-api-key: [Filtered]\nto the service";
        QTest::newRow("api key header, other case") << "X-Goog-Api-Key=AIzaSyA-1234" << "X-Goog-Api-Key=[Filtered]";
        QTest::newRow("callback path") << "no handler for /callback?code=4/0AbCd-ef&state=k7Pq&scope=email"
                                       << "no handler for /callback?code=[Filtered]&state=[Filtered]&scope=email";
        QTest::newRow("bare code and state") << "redirect code=4/0AbCd-ef&state=k7Pq refused"
                                             << "redirect code=[Filtered]&state=[Filtered] refused";
        QTest::newRow("bare state and code") << "state=k7Pq&code=4/0AbCd-ef" << "state=[Filtered]&code=[Filtered]";
        QTest::newRow("a code that is no query") << "the helper ended with exit code=3" << "the helper ended with exit code=3";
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

        made.transport->answer = ReportDelivery{500, {}, {}, {}};
        made.transport->releaseOne();
        QTRY_COMPARE(made.transport->sent.size(), 2);
        QCOMPARE(log.lines().last(), "Failed to send error report: status 500");
        made.transport->answer = ReportDelivery{200, {}, {}, {}};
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
        made.transport->answer = ReportDelivery{429, {}, {}, {}}; // no header: a minute
        ConsoleLogCapture log;
        captureException(AsyncError::fromMessage("first"));
        QVERIFY(captureException(AsyncError::fromMessage("in the pause")).isEmpty());
        QCOMPARE(made.transport->sent.size(), 1);
        QCOMPARE(log.lines(), (QStringList{"Failed to send error report: status 429",
                                           "Error report not sent: the report endpoint asked for a pause"}));
        clock.advance(60s);
        made.transport->answer = ReportDelivery{200, {}, {}, {}};
        QVERIFY(!captureException(AsyncError::fromMessage("after")).isEmpty());
        QCOMPARE(made.transport->sent.size(), 2);
    }

    // Retry-After in seconds (a fraction rounds up) or as an HTTP date in any of its three forms.
    void readsRetryAfter_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("ms"); // -1: not readable
        QTest::newRow("seconds") << QByteArray("120") << qint64(120000);
        QTest::newRow("white space") << QByteArray(" 2 ") << qint64(2000);
        QTest::newRow("a fraction") << QByteArray("2.5") << qint64(3000);
        QTest::newRow("date") << QByteArray("Mon, 06 Jan 2025 09:02:00 GMT") << qint64(120000);
        QTest::newRow("RFC 850 date") << QByteArray("Monday, 06-Jan-25 10:00:00 GMT") << qint64(3600000);
        QTest::newRow("asctime date") << QByteArray("Mon Jan  6 09:00:30 2025") << qint64(30000);
        QTest::newRow("a date past") << QByteArray("Sun, 05 Jan 2025 09:00:00 GMT") << qint64(0);
        QTest::newRow("years") << QByteArray("99999999999999999999") << qint64(366LL * 24 * 3600 * 1000);
        QTest::newRow("a word") << QByteArray("soon") << qint64(-1);
        QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
        QTest::newRow("empty") << QByteArray() << qint64(-1);
    }
    void readsRetryAfter()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, ms);
        const QDateTime now(QDate(2025, 1, 6), QTime(9, 0), QTimeZone::utc());
        const std::optional<std::chrono::milliseconds> delay = RateLimits::parseRetryAfter(value, now);
        QCOMPARE(delay ? delay->count() : -1, ms);
    }

    // The pauses a report endpoint on loopback asks for, through the real transport: Retry-After
    // on 429, X-Sentry-Rate-Limits by category on any answer (over Retry-After), a minute for a
    // bare 429, and none for 413 and 5xx. A report made in the pause is not sent; one made when
    // it ends is.
    void followsTheEndpointsPauses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<QByteArray>("rateLimits");
        QTest::addColumn<qint64>("pauseMs");

        QTest::newRow("429, Retry-After 2 s") << 429 << QByteArray("2") << QByteArray() << qint64(2000);
        QTest::newRow("429, Retry-After an hour") << 429 << QByteArray("3600") << QByteArray() << qint64(3600000);
        QTest::newRow("429, Retry-After a date") << 429 << QByteArray("Mon, 06 Jan 2025 09:02:00 GMT") << QByteArray()
                                                 << qint64(120000);
        QTest::newRow("429, Retry-After unreadable") << 429 << QByteArray("soon") << QByteArray() << qint64(60000);
        QTest::newRow("429 alone") << 429 << QByteArray() << QByteArray() << qint64(60000);
        QTest::newRow("limit on errors") << 429 << QByteArray() << QByteArray("30:error:organization") << qint64(30000);
        QTest::newRow("limit on default") << 429 << QByteArray() << QByteArray("30:default:project") << qint64(30000);
        QTest::newRow("limit on everything") << 429 << QByteArray() << QByteArray("30::organization") << qint64(30000);
        QTest::newRow("errors among others") << 429 << QByteArray() << QByteArray("10:transaction;error;session:key:quota_exceeded")
                                             << qint64(10000);
        QTest::newRow("the longest group naming errors") << 429 << QByteArray()
                                                         << QByteArray("5:transaction:key, 40:error;default:organization")
                                                         << qint64(40000);
        QTest::newRow("limits over Retry-After") << 429 << QByteArray("3600") << QByteArray("30:error:organization")
                                                 << qint64(30000);
        QTest::newRow("other categories only") << 429 << QByteArray("3600") << QByteArray("30:transaction;session:organization")
                                               << qint64(0);
        QTest::newRow("unreadable seconds") << 429 << QByteArray() << QByteArray("soon:error:key") << qint64(60000);
        QTest::newRow("limits on a 200") << 200 << QByteArray() << QByteArray("30:error:organization") << qint64(30000);
        QTest::newRow("Retry-After on a 200") << 200 << QByteArray("3600") << QByteArray() << qint64(0);
        QTest::newRow("413") << 413 << QByteArray("3600") << QByteArray() << qint64(0);
        QTest::newRow("503 with Retry-After") << 503 << QByteArray("3600") << QByteArray() << qint64(0);
    }
    void followsTheEndpointsPauses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, retryAfter);
        QFETCH(QByteArray, rateLimits);
        QFETCH(qint64, pauseMs);

        ManualClock clock(QDateTime(QDate(2025, 1, 6), QTime(9, 0), QTimeZone::utc()));
        ScopedClock installed(clock);
        ReportServer server;
        ReportServer::Answer answer{status, {}};
        if (!retryAfter.isEmpty())
            answer.headers.append({"Retry-After", retryAfter});
        if (!rateLimits.isEmpty())
            answer.headers.append({"X-Sentry-Rate-Limits", rateLimits});
        server.answers = {answer};
        setErrorReportingClient(std::make_unique<ErrorReportingClient>(quietOptions(server.dsn())));

        QVERIFY(!captureException(AsyncError::fromMessage("first")).isEmpty());
        QVERIFY(test::waitFor(flushReports(10s)));
        QCOMPARE(server.requests, 1);
        QCOMPARE(server.authHeaders.at(0), QByteArray("Sentry sentry_version=7, sentry_client=kelvo.reporting/1.0.0, "
                                                      "sentry_key=0123456789abcdef0123456789abcdef"));

        if (pauseMs > 0) {
            clock.advance(std::chrono::milliseconds(pauseMs - 1));
            ConsoleLogCapture log;
            QVERIFY(captureException(AsyncError::fromMessage("in the pause")).isEmpty());
            QCOMPARE(log.lines(), QStringList{"Error report not sent: the report endpoint asked for a pause"});
            clock.advance(1ms);
        }
        QVERIFY(!captureException(AsyncError::fromMessage("after the pause")).isEmpty());
        QVERIFY(test::waitFor(flushReports(10s)));
        QCOMPARE(server.requests, 2);
    }

    // Reports queued before the endpoint asked for a pause are held by it too: they are not sent
    // when their turn comes.
    void pauseHoldsQueuedReports()
    {
        ManualClock clock(QDateTime(QDate(2025, 1, 6), QTime(9, 0), QTimeZone::utc()));
        ScopedClock installed(clock);
        ReportServer server;
        server.answers = {ReportServer::Answer{429, {{"Retry-After", "2"}}}};
        setErrorReportingClient(std::make_unique<ErrorReportingClient>(quietOptions(server.dsn())));
        ConsoleLogCapture log;

        QStringList ids;
        for (int i = 0; i < 3; ++i)
            ids.append(captureException(AsyncError::fromMessage(QStringLiteral("error %1").arg(i))));
        QCOMPARE(ids.filter(QRegularExpression("^[0-9a-f]{32}$")).size(), 3); // one on its way, two queued
        QVERIFY(test::waitFor(flushReports(10s)));
        QCOMPARE(server.requests, 1);
        QCOMPARE(log.lines(), (QStringList{"Failed to send error report: status 429",
                                           "Error report not sent: the report endpoint asked for a pause",
                                           "Error report not sent: the report endpoint asked for a pause"}));
        clock.advance(2s);
        QVERIFY(!captureException(AsyncError::fromMessage("after the pause")).isEmpty());
        QVERIFY(test::waitFor(flushReports(10s)));
        QCOMPARE(server.requests, 2);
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
