/*
 * Tests for the builders of the cloud function payloads and the readers of their answers.
 * taskTimestamp writes local time with hours from 01 to 24, and processTaskData builds the whole
 * request as a map tree. processTaskRequestBody writes the same request as JSON piece by piece,
 * reading the audio from a device. The remaining cases cover the small request maps and how
 * identify answers are read, including which answers raise an invalid-response error.
 */
#include "core/services/cloud_function_requests.h"
#include "platform/firebase/functions/functions_exception.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

using namespace kelvo;
using namespace kelvo::cloud_functions;

class TestCloudFunctionRequests : public QObject
{
    Q_OBJECT
private slots:
    // Hour 0 is written as 24 on the same date, so 00:15 on 2 January becomes "2026-01-02
    // 24:15:00"; every other hour is unchanged.
    void timestampWritesTheHourFrom01To24_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("after midnight") << QTime(0, 15, 0) << QStringLiteral("2026-01-02 24:15:00");
        QTest::newRow("midnight") << QTime(0, 0, 0) << QStringLiteral("2026-01-02 24:00:00");
        QTest::newRow("one") << QTime(1, 5, 9) << QStringLiteral("2026-01-02 01:05:09");
        QTest::newRow("noon") << QTime(12, 0, 0) << QStringLiteral("2026-01-02 12:00:00");
        QTest::newRow("last minute") << QTime(23, 59, 59) << QStringLiteral("2026-01-02 23:59:59");
    }
    void timestampWritesTheHourFrom01To24()
    {
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        QCOMPARE(taskTimestamp(QDateTime(QDate(2026, 1, 2), time)), expected);
    }

    // A UTC time is converted back to local time before it is written.
    void timestampIsInLocalTime()
    {
        const QDateTime local(QDate(2026, 3, 4), QTime(9, 30, 0));
        QCOMPARE(taskTimestamp(local.toUTC()), QStringLiteral("2026-03-04 09:30:00"));
    }

    // Screenshots are base64 encoded one by one: "png" becomes "cG5n" and an empty one becomes an
    // empty string. The patient and user maps hold exactly the listed fields, with missing ones
    // null and unlisted ones such as id or prelimPref dropped.
    void processTaskCarriesTheExactRequest()
    {
        ProcessTaskRequest request;
        request.taskId = QStringLiteral("t1");
        request.patientId = QStringLiteral("p1");
        request.audio = QByteArrayLiteral("\x00\x01\xfe\xff audio");
        request.screenshots = QList<QByteArray>{QByteArrayLiteral("png"), QByteArray()};
        request.createdAt = QDateTime(QDate(2026, 1, 2), QTime(0, 15, 0));
        request.location = QStringLiteral("us");
        request.patient = {{QStringLiteral("firstName"), QStringLiteral("Ann")}, {QStringLiteral("id"), QStringLiteral("dropped")}};
        request.user = {{QStringLiteral("historyPref"), QStringLiteral("short")}, {QStringLiteral("prelimPref"), QStringLiteral("no")}};

        const QVariantMap data = processTaskData(request);
        QCOMPARE(data.keys().size(), 9);
        QCOMPARE(data.value("audioBase64").toString(), QString::fromLatin1(request.audio.toBase64()));
        QCOMPARE(data.value("audioMimeType").toString(), QStringLiteral("audio/mp4"));
        QCOMPARE(data.value("imagesBase64").toList(), (QVariantList{QStringLiteral("cG5n"), QString()}));
        QCOMPARE(data.value("timestamp").toString(), QStringLiteral("2026-01-02 24:15:00"));
        QCOMPARE(data.value("location").toString(), QStringLiteral("us"));

        const QVariantMap patient = data.value("patient").toMap();
        QCOMPARE(patient.size(), taskPatientFields().size());
        QCOMPARE(patient.value("firstName").toString(), QStringLiteral("Ann"));
        QVERIFY(patient.contains("assessmentAndPlan") && patient.value("assessmentAndPlan").isNull());
        QVERIFY(!patient.contains("id"));

        const QVariantMap user = data.value("user").toMap();
        QCOMPARE(user.size(), taskUserFields().size());
        QVERIFY(!user.contains("prelimPref"));
        QVERIFY(user.contains("modelName") && user.value("modelName").isNull());
    }

    // The body written piece by piece says the same as the request built as a tree, for
    // recordings that end inside, at and after a piece of the encoder.
    void processTaskBodyMatchesTheTree_data()
    {
        QTest::addColumn<int>("size");
        // The sizes sit around one piece of 196608 bytes (3 × 64 × 1024). 1000003 bytes spans five
        // full pieces plus 16963 bytes.
        for (const int size : {0, 1, 2, 3, 3 * 64 * 1024 - 1, 3 * 64 * 1024, 3 * 64 * 1024 + 2, 1000003})
            QTest::newRow(QByteArray::number(size)) << size;
    }

    void processTaskBodyMatchesTheTree()
    {
        QFETCH(int, size);
        ProcessTaskRequest request;
        request.taskId = QStringLiteral("t1");
        request.patientId = QStringLiteral("p1");
        request.audio = QByteArray(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            request.audio[i] = char(i * 7 + i / 251);
        request.screenshots = QList<QByteArray>{QByteArrayLiteral("png")};
        request.createdAt = QDateTime(QDate(2026, 1, 2), QTime(9, 15, 0));
        request.location = QStringLiteral("eu");
        // The name holds a non-ASCII letter and a quote, so escaping in the streamed JSON is
        // compared as well.
        request.patient = {{QStringLiteral("firstName"), QStringLiteral("Ann \u00e9\"")}};

        // The body reads the audio through this buffer, while processTaskData reads request.audio
        // directly.
        QBuffer audio(&request.audio);
        QVERIFY(audio.open(QIODevice::ReadOnly));
        const QByteArray body = processTaskRequestBody(request, audio);
        QJsonParseError error{};
        const QJsonDocument parsed = QJsonDocument::fromJson(body, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(parsed.object().keys(), QStringList{QStringLiteral("data")});
        // The tree is passed through QJsonObject so that both sides are compared with the same
        // JSON value types.
        QCOMPARE(parsed.object().value("data").toObject().toVariantMap(), QJsonObject::fromVariantMap(processTaskData(request)).toVariantMap());
    }

    // Without a screenshot list, imagesBase64 is null or absent; an empty list stays an empty
    // list.
    void imagesAreNullWithoutAListAndEmptyWithAnEmptyOne()
    {
        ProcessTaskRequest request;
        request.createdAt = QDateTime::currentDateTime();
        QVariant images = processTaskData(request).value("imagesBase64");
        QVERIFY(!images.isValid() || images.isNull());

        request.screenshots = QList<QByteArray>{};
        images = processTaskData(request).value("imagesBase64");
        QCOMPARE(images.typeId(), QMetaType::QVariantList);
        QVERIFY(images.toList().isEmpty());
    }

    void smallRequests()
    {
        // "ab" is base64 encoded as "YWI=".
        QCOMPARE(identifyData("ab", QStringLiteral("eu")),
                 (QVariantMap{{"screenshot", QStringLiteral("YWI=")}, {"location", QStringLiteral("eu")}}));
        const QVariantMap unassigned = identifyUnassignedTaskData("ab", QStringLiteral("us"), QStringLiteral("t"), QStringLiteral("u"));
        QCOMPARE(unassigned.value("taskId").toString(), QStringLiteral("t"));
        QCOMPARE(unassigned.value("unidentifiedPatientId").toString(), QStringLiteral("u"));
        QCOMPARE(cancelUnassignedTaskData(QStringLiteral("u")),
                 (QVariantMap{{"action", QStringLiteral("cancel")}, {"unidentifiedPatientId", QStringLiteral("u")}}));
        QCOMPARE(assignUnassignedTaskData(QStringLiteral("u"), QStringLiteral("t"), QStringLiteral("p")).size(), 4);
        QCOMPARE(deletePatientData(QStringLiteral("p")), (QVariantMap{{"patientId", QStringLiteral("p")}}));
    }

    // readUnassignedTaskIdentified is true only when identified is the boolean true, even when
    // patientId has the wrong type. readIdentifyAnswer fails on a text flag or a numeric id, but
    // accepts missing and null values.
    void identifyAnswer_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("hasPatient");
        QTest::addColumn<bool>("unassignedIdentified");
        QTest::newRow("identified with id") << QVariantMap{{"identified", true}, {"patientId", "p1"}} << false << true << true;
        QTest::newRow("identified without id") << QVariantMap{{"identified", true}} << false << false << true;
        QTest::newRow("not identified") << QVariantMap{{"identified", false}, {"patientId", "p1"}} << false << false << false;
        QTest::newRow("empty answer") << QVariantMap{} << false << false << false;
        QTest::newRow("null values") << QVariantMap{{"identified", QVariant::fromValue(nullptr)}, {"patientId", QVariant::fromValue(nullptr)}}
                                     << false << false << false;
        QTest::newRow("flag as text") << QVariantMap{{"identified", "true"}, {"patientId", "p1"}} << true << false << false;
        QTest::newRow("id as number") << QVariantMap{{"identified", true}, {"patientId", 7}} << true << false << true;
    }
    void identifyAnswer()
    {
        QFETCH(QVariantMap, answer);
        QFETCH(bool, fails);
        QFETCH(bool, hasPatient);
        QFETCH(bool, unassignedIdentified);
        QCOMPARE(readUnassignedTaskIdentified(answer), unassignedIdentified);
        // A row either reads cleanly or throws invalid-response, and the row's fails column
        // decides which outcome is expected.
        try {
            const IdentifyAnswer read = readIdentifyAnswer(answer);
            QVERIFY(!fails);
            QCOMPARE(read.hasPatient(), hasPatient);
        } catch (const functions::FunctionsException &error) {
            QVERIFY(fails);
            QCOMPARE(error.code(), QStringLiteral("invalid-response"));
        }
    }
};

QTEST_GUILESS_MAIN(TestCloudFunctionRequests)
#include "test_cloud_function_requests.moc"
