// The typed values and document snapshots that every record is read from and written to.
#include "platform/firebase/firestore/document_snapshot.h"
#include "platform/firebase/firestore/value.h"
#include "platform/firebase/firestore/value_codec.h"

#include <QTest>

#include <limits>

using kelvo::firestore::Array;
using kelvo::firestore::DocumentSnapshot;
using kelvo::firestore::Map;
using kelvo::firestore::Timestamp;
using kelvo::firestore::Value;

Q_DECLARE_METATYPE(kelvo::firestore::Value)
Q_DECLARE_METATYPE(kelvo::firestore::Timestamp)

namespace kelvo::firestore {
char *toString(const Value &value)
{
    return qstrdup(toDebugString(value).toUtf8().constData());
}
} // namespace kelvo::firestore

class TestFirestoreValue : public QObject
{
    Q_OBJECT

private slots:
    void equality_data()
    {
        QTest::addColumn<Value>("a");
        QTest::addColumn<Value>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same text") << Value("a") << Value(QStringLiteral("a")) << true;
        QTest::newRow("int and double of one number") << Value(1) << Value(1.0) << false;
        QTest::newRow("text and bytes") << Value("a") << Value::bytes("a") << false;
        QTest::newRow("bytes of other length") << Value::bytes("\x00\x01") << Value::bytes(QByteArray("\x00\x01", 2)) << false;
        QTest::newRow("equal bytes") << Value::bytes(QByteArray("\x00\x01", 2)) << Value::bytes(QByteArray("\x00\x01", 2)) << true;
        QTest::newRow("arrays in order") << Value(Array{"a", "b"}) << Value(Array{"a", "b"}) << true;
        QTest::newRow("arrays out of order") << Value(Array{"a", "b"}) << Value(Array{"b", "a"}) << false;
        QTest::newRow("nested maps") << Value(Map{{"k", Array{1, Map{{"x", true}}}}})
                                     << Value(Map{{"k", Array{1, Map{{"x", true}}}}}) << true;
        QTest::newRow("nested maps differ deep") << Value(Map{{"k", Array{1, Map{{"x", true}}}}})
                                                 << Value(Map{{"k", Array{1, Map{{"x", false}}}}}) << false;
        QTest::newRow("null and false") << Value() << Value(false) << false;
        QTest::newRow("array and its union") << Value(Array{"a"}) << Value::arrayUnion({"a"}) << false;
        QTest::newRow("time stamps") << Value(Timestamp{5, 7}) << Value(Timestamp{5, 7}) << true;
        QTest::newRow("time stamps differ in nanos") << Value(Timestamp{5, 7}) << Value(Timestamp{5, 8}) << false;
        QTest::newRow("zero and negative zero") << Value(0.0) << Value(-0.0) << true;
    }

    void equality()
    {
        QFETCH(Value, a);
        QFETCH(Value, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
        if (equal)
            QCOMPARE(qHash(a, 11), qHash(b, 11));
    }

    void hashSeesOrderAndKeys()
    {
        QVERIFY(qHash(Value(Array{"a", "b"})) != qHash(Value(Array{"b", "a"})));
        QVERIFY(qHash(Value(Map{{"a", 1}})) != qHash(Value(Map{{"b", 1}})));
    }

    void typeName_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("null") << Value() << "Null";
        QTest::newRow("bool") << Value(true) << "bool";
        QTest::newRow("int") << Value(42) << "int";
        QTest::newRow("double") << Value(4.2) << "double";
        QTest::newRow("text") << Value("x") << "String";
        QTest::newRow("time stamp") << Value(Timestamp{1, 0}) << "Timestamp";
        QTest::newRow("array") << Value(Array{}) << "List";
        QTest::newRow("map") << Value(Map{}) << "Map";
        QTest::newRow("bytes") << Value::bytes("x") << "Bytes";
    }

    void typeName()
    {
        QFETCH(Value, value);
        QFETCH(QString, name);
        QCOMPARE(value.typeName(), name);
    }

    void timestampMicroseconds_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<Timestamp>("timestamp");
        QTest::newRow("epoch") << qint64(0) << Timestamp{0, 0};
        QTest::newRow("one micro") << qint64(1) << Timestamp{0, 1000};
        QTest::newRow("after epoch") << qint64(1700000000123456) << Timestamp{1700000000, 123456000};
        QTest::newRow("one micro before epoch") << qint64(-1) << Timestamp{-1, 999999000};
        QTest::newRow("whole second before epoch") << qint64(-1000000) << Timestamp{-1, 0};
        QTest::newRow("1960") << qint64(-315619199876544) << Timestamp{-315619200, 123456000};
    }

    void timestampMicroseconds()
    {
        QFETCH(qint64, micros);
        QFETCH(Timestamp, timestamp);
        QCOMPARE(Timestamp::fromMicroseconds(micros), timestamp);
        QCOMPARE(timestamp.toMicroseconds(), micros);
    }

    void timestampDropsNanosBelowAMicrosecond()
    {
        QCOMPARE((Timestamp{-1, 999999999}).toMicroseconds(), qint64(-1));
        QCOMPARE((Timestamp{2, 1999}).toMicroseconds(), qint64(2000001));
    }

    void timestampValidity_data()
    {
        QTest::addColumn<Timestamp>("timestamp");
        QTest::addColumn<bool>("valid");
        QTest::newRow("epoch") << Timestamp{0, 0} << true;
        QTest::newRow("year 1") << Timestamp{-62135596800, 0} << true;
        QTest::newRow("before year 1") << Timestamp{-62135596801, 999999999} << false;
        QTest::newRow("end of year 9999") << Timestamp{253402300799, 999999999} << true;
        QTest::newRow("year 10000") << Timestamp{253402300800, 0} << false;
        QTest::newRow("negative nanos") << Timestamp{0, -1} << false;
        QTest::newRow("a whole second of nanos") << Timestamp{0, 1000000000} << false;
        QTest::newRow("huge") << Timestamp{std::numeric_limits<qint64>::max(), 0} << false;
    }

    void timestampValidity()
    {
        QFETCH(Timestamp, timestamp);
        QFETCH(bool, valid);
        QCOMPARE(timestamp.isValid(), valid);
    }

    void documentSnapshotPathParts()
    {
        const DocumentSnapshot task(QStringLiteral("patients/p1/tasks/t1"), true, Map{{"status", "pending"}});
        QCOMPARE(task.id(), QStringLiteral("t1"));
        QCOMPARE(task.parentPath(), QStringLiteral("patients/p1/tasks"));
        QCOMPARE(task.get(QStringLiteral("status")), Value("pending"));
        QVERIFY(task.get(QStringLiteral("absent")).isNull());

        const DocumentSnapshot patient(QStringLiteral("patients/p1"), true);
        QCOMPARE(patient.id(), QStringLiteral("p1"));
        QCOMPARE(patient.parentPath(), QStringLiteral("patients"));
    }

    void missingDocumentHoldsNoData()
    {
        const DocumentSnapshot missing(QStringLiteral("users/u1"), false, Map{{"email", "x"}});
        QVERIFY(!missing.exists());
        QVERIFY(missing.data().isEmpty());
        QCOMPARE(missing.id(), QStringLiteral("u1"));
    }

    // A reference is read relative to our database when it lies below its root, otherwise whole;
    // either way it is written back as it was read.
    void referencesAreWrittenBackAsRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("foreign");
        const QString root = QStringLiteral("projects/p/databases/(default)/documents");
        QTest::newRow("our patient") << root + "/patients/p1" << "patients/p1" << false;
        QTest::newRow("our task") << root + "/patients/p1/tasks/t1" << "patients/p1/tasks/t1" << false;
        QTest::newRow("another database")
            << "projects/p/databases/archive/documents/patients/p1" << "projects/p/databases/archive/documents/patients/p1" << true;
        QTest::newRow("another project")
            << "projects/q/databases/(default)/documents/patients/p1" << "projects/q/databases/(default)/documents/patients/p1" << true;
        QTest::newRow("empty database name")
            << "projects/p/databases//documents/patients/p1" << "projects/p/databases//documents/patients/p1" << true;
        QTest::newRow("our root itself") << root << root << true;
        QTest::newRow("our root and a slash") << root + "/" << root + "/" << true;
    }

    void referencesAreWrittenBackAsRead()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(bool, foreign);
        namespace detail = kelvo::firestore::detail;
        const std::string root = "projects/p/databases/(default)/documents";
        google::firestore::v1::Value stored;
        stored.set_reference_value(name.toStdString());
        const Value read = detail::decodeValue(stored, root);
        QVERIFY(read.isReference());
        QCOMPARE(read.toReference().path, path);
        QCOMPARE(read.toReference().foreign, foreign);
        QCOMPARE(QString::fromStdString(detail::encodeValue(read, root).reference_value()), name);
        // Inside a document's map too.
        const Value nested(Map{{"ref", read}});
        QCOMPARE(QString::fromStdString(detail::encodeValue(nested, root).map_value().fields().at("ref").reference_value()), name);
    }
};

QTEST_GUILESS_MAIN(TestFirestoreValue)
#include "test_firestore_value.moc"
