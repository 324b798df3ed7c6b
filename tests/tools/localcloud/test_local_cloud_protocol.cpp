// The local cloud's HTTP services held to the real ones' strictness where clients could come to
// rely on leniency: the callable functions' content type and regions, and the secure-token
// service's two body forms. Spoken to over loopback without a database.
#include "coro_wait.h"
#include "local_cloud_process.h"

#include "platform/net/http_exchange.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QtTest>

using namespace kelvo;

namespace {

// What post returns: the HTTP status and the body read as a JSON object; a body that is not a JSON
// object leaves an empty object, so the checks on its fields then fail.
struct Answer
{
    int status = 0;
    QJsonObject body;
};

} // namespace

// initTestCase starts the local cloud and signs in once, and the key, project and both tokens it
// keeps in the fields below are shared by every data row of both tests.
class TestLocalCloudProtocol : public QObject
{
    Q_OBJECT

    test::LocalCloudProcess m_cloud;
    QString m_apiKey;
    QString m_projectId;
    QString m_idToken;
    QString m_refreshToken;

    // Content-Type and Authorization are set only when given, so an empty contentType or bearer
    // sends no such header at all.
    Answer post(const QString &pathAndQuery, const QByteArray &contentType, const QByteArray &body,
                const QByteArray &bearer = {})
    {
        QNetworkRequest request(m_cloud.url(pathAndQuery));
        if (!contentType.isEmpty())
            request.setRawHeader(QByteArrayLiteral("Content-Type"), contentType);
        if (!bearer.isEmpty())
            request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + bearer);
        // The request is built here but sent through httpPost, and test::waitFor holds the test
        // until that exchange finishes.
        const HttpExchangeResult result = test::waitFor(httpPost(sharedNetworkAccessManager(), request, body));
        return {result.status, QJsonDocument::fromJson(result.body).object()};
    }

    // The API key from the local cloud's settings rides in the query, as it does on the sign-in
    // request.
    QString secureTokenPath() const { return QStringLiteral("/securetoken.googleapis.com/v1/token?key=") + m_apiKey; }

private slots:
    // Without the cloud or a sign-in no row can pass, so a failed start stops the run with the
    // process's own error text.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_cloud.start(&error), qPrintable(error));
        m_apiKey = m_cloud.settings().firebase.apiKey;
        m_projectId = m_cloud.settings().firebase.projectId;
        const QString providerToken = m_cloud.providerIdToken();
        QVERIFY(!providerToken.isEmpty());
        // The provider's ID token goes form-encoded inside the JSON body's postBody, next to the
        // provider name.
        const QJsonObject signIn{
            {QStringLiteral("postBody"), QStringLiteral("id_token=%1&providerId=google.com").arg(providerToken)},
            {QStringLiteral("requestUri"), QStringLiteral("http://localhost")},
            {QStringLiteral("returnSecureToken"), true},
        };
        const Answer signedIn = post(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithIdp?key=") + m_apiKey,
                                     "application/json", QJsonDocument(signIn).toJson());
        QCOMPARE(signedIn.status, 200);
        m_idToken = signedIn.body.value(QStringLiteral("idToken")).toString();
        m_refreshToken = signedIn.body.value(QStringLiteral("refreshToken")).toString();
        // Both tokens must be there; otherwise later rows would send no bearer, because post drops
        // an empty one, and would fail on authentication instead of on what they test.
        QVERIFY(!m_idToken.isEmpty() && !m_refreshToken.isEmpty());
    }

    // Rows span the regions that are served, a charset parameter that is accepted, two regions
    // answered with 404, and two non-JSON content types answered with 400.
    void callableRequests_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::newRow("us-central1") << "us-central1" << QByteArray("application/json") << 200;
        QTest::newRow("with a character set") << "us-central1" << QByteArray("application/json; charset=utf-8") << 200;
        QTest::newRow("northamerica-northeast1") << "northamerica-northeast1" << QByteArray("application/json") << 200;
        QTest::newRow("eu") << "eu" << QByteArray("application/json") << 200;
        QTest::newRow("global") << "global" << QByteArray("application/json") << 200;
        // "us" on its own is not taken as us-central1 and gets the same 404 as a region that is
        // not served.
        QTest::newRow("us, not mapped") << "us" << QByteArray("application/json") << 404;
        QTest::newRow("a region not served") << "europe-west1" << QByteArray("application/json") << 404;
        // These two rows still send a JSON body, so the 400 rests only on the Content-Type header.
        QTest::newRow("plain text") << "us-central1" << QByteArray("text/plain") << 400;
        QTest::newRow("a form") << "us-central1" << QByteArray("application/x-www-form-urlencoded") << 400;
    }

    void callableRequests()
    {
        QFETCH(QString, region);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        // The body is the same for every row, so only the region and the content type change from
        // row to row.
        const QByteArray body = R"({"data":{"patientId":"p1"}})";
        // The path is /project/region/function, for example /<projectId>/eu/deletePatient for the
        // "eu" row.
        const Answer answer = post(QStringLiteral("/%1/%2/deletePatient").arg(m_projectId, region), contentType, body,
                                   m_idToken.toUtf8());
        QCOMPARE(answer.status, status);
        // A callable's return value arrives wrapped in "result".
        if (status == 200)
            QCOMPARE(answer.body.value(QStringLiteral("result")).toObject().value(QStringLiteral("success")), QJsonValue(true));
        // A 400 must also carry the INVALID_ARGUMENT status in its error object; the 404 rows
        // check only the status code.
        if (status == 400) {
            const QJsonObject error = answer.body.value(QStringLiteral("error")).toObject();
            QCOMPARE(error.value(QStringLiteral("status")).toString(), QStringLiteral("INVALID_ARGUMENT"));
        }
    }

    // Each body holds %1, which the test replaces with the refresh token from sign-in.
    void secureTokenTakesAFormOrJson_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("form") << QByteArray("application/x-www-form-urlencoded") << QByteArray("grant_type=refresh_token&refresh_token=%1")
                              << 200;
        QTest::newRow("JSON") << QByteArray("application/json") << QByteArray(R"({"grant_type":"refresh_token","refresh_token":"%1"})")
                              << 200;
        // A grant other than refresh_token is refused even though the token itself is valid.
        QTest::newRow("JSON, another grant") << QByteArray("application/json")
                                             << QByteArray(R"({"grant_type":"password","refresh_token":"%1"})") << 400;
        // The "x" prefix turns the real token into one the service does not know.
        QTest::newRow("JSON, unknown token") << QByteArray("application/json")
                                             << QByteArray(R"({"grant_type":"refresh_token","refresh_token":"x%1"})") << 400;
    }

    void secureTokenTakesAFormOrJson()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // arg fills %1, so "x%1" becomes "x" followed by the real token, in either body form.
        const Answer answer = post(secureTokenPath(), contentType, QString::fromUtf8(body).arg(m_refreshToken).toUtf8());
        QCOMPARE(answer.status, status);
        if (status == 200) {
            QVERIFY(!answer.body.value(QStringLiteral("id_token")).toString().isEmpty());
            // The same refresh token must come back, which also keeps it valid for the rows that
            // run after this one.
            QCOMPARE(answer.body.value(QStringLiteral("refresh_token")).toString(), m_refreshToken);
        }
    }
};

// No widgets are needed; the event loop only has to carry the network exchanges.
QTEST_GUILESS_MAIN(TestLocalCloudProtocol)
#include "test_local_cloud_protocol.moc"
