/*
 * Tests FirebaseCallableService against a local cloud process that the suite starts once and
 * shares across all tests. initTestCase points the build settings and the Firebase app at that
 * process and signs in with a provider token. Each test then calls a function through callNow and
 * checks either the answer map or the FunctionsException code, message and details. Request maps
 * built by scenario make the local functions answer in a chosen way. The timeout test installs a
 * manual clock, and the sign-out test signs back in so any later test still runs signed in.
 */
#include "core/services/cloud_function_requests.h"
#include "core/services/firebase_callable_service.h"
#include "local_cloud_process.h"
#include "platform/firebase/auth/firebase_auth.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/functions/functions_exception.h"
#include "platform/async/manual_clock.h"
#include "coro_wait.h"

#include <QTest>

using namespace kelvo;

namespace {

// Result of one call: either answer is set, or code, message and details are copied from the
// thrown FunctionsException; an empty code means the call did not throw.
struct Outcome
{
    QVariantMap answer;
    QString code;
    QString message;
    QVariant details;
};

// Builds a fresh service for each call and waits on its task here; only FunctionsException is
// caught, so any other exception escapes to the test.
Outcome callNow(const QString &name, const QVariantMap &data, const QString &region)
{
    Outcome outcome;
    try {
        outcome.answer = test::waitFor(FirebaseCallableService().call(name, data, region));
    } catch (const functions::FunctionsException &error) {
        outcome.code = error.code();
        outcome.message = error.message();
        outcome.details = error.details();
    }
    return outcome;
}

// Request whose only key, localcloudScenario, tells the local functions which answer to give, such
// as "error-NOT_FOUND" or "http-503" in the rows below.
QVariantMap scenario(const QString &which)
{
    return {{QStringLiteral("localcloudScenario"), which}};
}

} // namespace

class TestFirebaseCallableService : public QObject
{
    Q_OBJECT
private:
    // The one local cloud process for the whole suite, started in initTestCase and supplying the
    // settings and the sign-in token.
    test::LocalCloudProcess m_cloud;

    // QVERIFY returns only from this helper, so a failed check marks the test failed but the
    // caller keeps running.
    void signIn()
    {
        const QString token = m_cloud.providerIdToken();
        QVERIFY(!token.isEmpty());
        test::waitFor(auth::FirebaseAuth::instance().signInWithCredential(auth::AuthCredential::google(token)));
        QVERIFY(auth::FirebaseAuth::instance().currentUser());
    }

private slots:
    // Order matters: the cloud must run before its settings exist, and the Firebase app must be
    // initialized with them before signIn can reach its auth service.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_cloud.start(&error), qPrintable(error));
        const BuildSettings settings = m_cloud.settings();
        BuildSettings::setCurrent(settings);
        FirebaseApp::initializeApp(settings.firebase);
        signIn();
    }

    // Region passed by the caller versus the region the local server reports serving: "us" becomes
    // "us-central1", and every other value arrives unchanged.
    void regionIsMappedOnTheWay_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("served");
        QTest::newRow("us") << "us" << "us-central1";
        QTest::newRow("canada") << "northamerica-northeast1" << "northamerica-northeast1";
        QTest::newRow("eu") << "eu" << "eu";
        QTest::newRow("global") << "global" << "global";
        QTest::newRow("explicit us-central1") << "us-central1" << "us-central1";
    }
    void regionIsMappedOnTheWay()
    {
        QFETCH(QString, region);
        QFETCH(QString, served);
        // The request data always says location "us", so only the call's region argument varies
        // between rows.
        const Outcome outcome = callNow(cloud_functions::identifyPatient, cloud_functions::identifyData("png", QStringLiteral("us")), region);
        // An empty code shows the call did not throw.
        QCOMPARE(outcome.code, QString());
        QCOMPARE(outcome.answer.value("region").toString(), served);
        // The request keeps the unmapped region text.
        QCOMPARE(outcome.answer.value("location").toString(), QStringLiteral("us"));
    }

    void productionAndEmulatorAddresses()
    {
        FirebaseOptions options;
        options.projectId = QStringLiteral("proj");
        QCOMPARE(options.callableFunctionUrl("us-central1", "deletePatient").toString(),
                 QStringLiteral("https://us-central1-proj.cloudfunctions.net/deletePatient"));
        options.functionsEmulatorHost = QStringLiteral("127.0.0.1:5001");
        QCOMPARE(options.callableFunctionUrl("eu", "deletePatient").toString(),
                 QStringLiteral("http://127.0.0.1:5001/proj/eu/deletePatient"));
    }

    // The local functions check each request's exact shape, so these pass only with the
    // requests the app really builds.
    void theFourFunctionsAcceptTheirRequests_data()
    {
        // Columns: function name, request map, and the answer key that must be true; an empty flag
        // means the answer must report identified as false.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("flag");
        cloud_functions::ProcessTaskRequest task;
        task.taskId = QStringLiteral("t1");
        task.patientId = QStringLiteral("p1");
        // Fills the audio with 3000 bytes so the request carries non-empty audio.
        task.audio = QByteArray(3000, '\x7f');
        // Includes an empty screenshot next to a non-empty one, so the request builder must handle
        // both kinds of entry.
        task.screenshots = QList<QByteArray>{QByteArrayLiteral("shot"), QByteArray()};
        task.createdAt = QDateTime(QDate(2026, 1, 2), QTime(0, 15));
        task.location = QStringLiteral("us");
        QTest::newRow("processAiTaskV2") << cloud_functions::processAiTaskV2 << cloud_functions::processTaskData(task) << "success";
        // Clears the optional screenshot list, so the next row builds the request without
        // screenshots.
        task.screenshots.reset();
        QTest::newRow("processAiTaskV2 without screenshots")
            << cloud_functions::processAiTaskV2 << cloud_functions::processTaskData(task) << "success";
        QTest::newRow("identifyPatient") << cloud_functions::identifyPatient << cloud_functions::identifyData("png", "eu") << "";
        QTest::newRow("identifyPatient, waiting task")
            << cloud_functions::identifyPatient << cloud_functions::identifyUnassignedTaskData("png", "us", "t1", "u1") << "";
        QTest::newRow("resolve cancel") << cloud_functions::resolveUnassignedTask << cloud_functions::cancelUnassignedTaskData("u1")
                                        << "success";
        QTest::newRow("resolve assign") << cloud_functions::resolveUnassignedTask
                                        << cloud_functions::assignUnassignedTaskData("u1", "t1", "p2") << "success";
        QTest::newRow("deletePatient") << cloud_functions::deletePatient << cloud_functions::deletePatientData("p1") << "success";
    }
    void theFourFunctionsAcceptTheirRequests()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, data);
        QFETCH(QString, flag);
        // Every row calls in region "us".
        const Outcome outcome = callNow(name, data, QStringLiteral("us"));
        // On failure the message shows the error code and text.
        QVERIFY2(outcome.code.isEmpty(), qPrintable(outcome.code + QStringLiteral(": ") + outcome.message));
        if (!flag.isEmpty())
            QCOMPARE(outcome.answer.value(flag), QVariant(true));
        else
            QCOMPARE(outcome.answer.value("identified"), QVariant(false));
    }

    // Expected code and message per row; an empty code means success. A list or text result gives
    // invalid-response, a missing or null result gives success, an unknown status or a non-JSON
    // body gives internal, a bare HTTP 503 gives unavailable, an unknown function's 404 gives
    // not-found, and an empty request to deletePatient gives invalid-argument.
    void answersAndErrors_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("list result") << "identifyPatient" << scenario("result-list") << "invalid-response"
                                     << "Expected a JSON object from identifyPatient";
        QTest::newRow("text result") << "deletePatient" << scenario("result-text") << "invalid-response"
                                     << "Expected a JSON object from deletePatient";
        QTest::newRow("no result") << "deletePatient" << scenario("result-none") << "" << "";
        QTest::newRow("null result") << "deletePatient" << scenario("result-null") << "" << "";
        QTest::newRow("function error") << "deletePatient" << scenario("error-NOT_FOUND") << "not-found"
                                        << "deletePatient failed on purpose.";
        QTest::newRow("permission error") << "deletePatient" << scenario("error-PERMISSION_DENIED") << "permission-denied"
                                          << "deletePatient failed on purpose.";
        QTest::newRow("unknown status") << "deletePatient" << scenario("error-unknown-status") << "internal"
                                        << "deletePatient answered with the unknown error status \"TEAPOT\": The kettle is empty.";
        QTest::newRow("HTTP status only") << "deletePatient" << scenario("http-503") << "unavailable"
                                          << "deletePatient answered with HTTP 503.";
        QTest::newRow("not JSON") << "deletePatient" << scenario("non-json") << "internal"
                                  << "The answer of deletePatient is not a JSON object.";
        QTest::newRow("no such function") << "noSuchFunction" << QVariantMap{} << "not-found"
                                          << "noSuchFunction answered with HTTP 404.";
        QTest::newRow("malformed request") << "deletePatient" << QVariantMap{} << "invalid-argument" << "patientId is required";
    }
    void answersAndErrors()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, data);
        QFETCH(QString, code);
        QFETCH(QString, message);
        const Outcome outcome = callNow(name, data, QStringLiteral("us"));
        QCOMPARE(outcome.code, code);
        QCOMPARE(outcome.message, message);
        // A successful row expects an empty map, so a missing or null result must come back as an
        // empty map.
        if (code.isEmpty())
            QCOMPARE(outcome.answer, QVariantMap());
    }

    void errorDetailsReachTheCaller()
    {
        // The local function puts the scenario into the error details, which must arrive as a map
        // in FunctionsException::details.
        const Outcome outcome = callNow("deletePatient", scenario("error-FAILED_PRECONDITION"), "us");
        QCOMPARE(outcome.code, QStringLiteral("failed-precondition"));
        QCOMPARE(outcome.details.toMap().value("scenario").toString(), QStringLiteral("error-FAILED_PRECONDITION"));
    }

    void theCallTimesOutAfter600Seconds()
    {
        // ScopedClock installs the manual clock for this test only, so the call's deadline runs on
        // time the test controls.
        ManualClock clock(QDateTime::currentDateTime());
        ScopedClock useClock(clock);
        std::optional<QString> code;
        // The coroutine writes into code by reference; code is declared before task, so it is
        // destroyed after the task.
        auto call = [](std::optional<QString> &code) -> QCoro::Task<> {
            try {
                FirebaseCallableService service;
                QCoro::Task<QVariantMap> pending = service.call("deletePatient", scenario("no-answer"), "us");
                co_await std::move(pending);
            } catch (const functions::FunctionsException &error) {
                code = error.code();
            }
        };
        auto task = call(code);
        // Waits until the call has registered a timer on the manual clock; advancing before that
        // would not trigger its deadline.
        QVERIFY(QTest::qWaitFor([&clock] { return clock.pendingCount() > 0; }, 5000));
        // After 599 s the deadline has not passed; the 50 ms wait turns the event loop so an early
        // timeout would show up as a set code.
        clock.advance(std::chrono::seconds(599));
        QTest::qWait(50);
        QVERIFY(!code);
        // One more second brings the total to exactly 600 s, which must fail the call with
        // deadline-exceeded.
        clock.advance(std::chrono::seconds(1));
        QVERIFY(QTest::qWaitFor([&code] { return code.has_value(); }, 5000));
        QCOMPARE(*code, QStringLiteral("deadline-exceeded"));
    }

    void signedOutCallsAreRefused()
    {
        // With no user signed in the call must be refused; signIn afterwards restores the
        // signed-in state for any later test.
        test::waitFor(auth::FirebaseAuth::instance().signOut());
        const Outcome outcome = callNow("deletePatient", cloud_functions::deletePatientData("p1"), "us");
        QCOMPARE(outcome.code, QStringLiteral("unauthenticated"));
        signIn();
    }
};

QTEST_GUILESS_MAIN(TestFirebaseCallableService)
#include "test_firebase_callable_service.moc"
