// The typed values and document snapshots that every record is read from and written to.
#include "platform/firebase/firestore/document_snapshot.h"
#include "platform/firebase/firestore/value.h"
#include "platform/firebase/firestore/value_codec.h"
#include "platform/firebase/firestore/value_order.h"

#include <QTest>

#include <limits>

using kelvo::firestore::Array;
using kelvo::firestore::DocumentSnapshot;
using kelvo::firestore::GeoPoint;
using kelvo::firestore::Map;
using kelvo::firestore::Timestamp;
using kelvo::firestore::Reference;
using kelvo::firestore::Value;
using kelvo::firestore::compareValues;

// Registering these types with the meta-type system lets them serve as QTest data columns, filled
// with addColumn and read back with QFETCH.
Q_DECLARE_METATYPE(kelvo::firestore::Value)
Q_DECLARE_METATYPE(kelvo::firestore::Timestamp)

namespace kelvo::firestore {
// QCOMPARE finds this overload by argument-dependent lookup and prints it when two Values differ.
// QTest frees the returned string with delete[], which is why it is copied with qstrdup.
char *toString(const Value &value)
{
    return qstrdup(toDebugString(value).toUtf8().constData());
}
} // namespace kelvo::firestore

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();
// 2^53 is where doubles stop holding every integer: 2^53 + 1 has no exact double, while 2^53 + 2
// has one.
const qint64 twoTo53 = qint64(1) << 53;
// 2^63 - 1 has no exact double. Converting it to double rounds up to 2^63, so a comparison that
// converts integers to doubles would call it equal to 9223372036854775808.0.
const qint64 int64Max = std::numeric_limits<qint64>::max();
const qint64 int64Min = std::numeric_limits<qint64>::min();

// Reduces a comparison result to -1, 0 or 1, so tests do not depend on its magnitude.
int sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Values where an order goes wrong most easily: numbers at the edges of exact doubles, NaN in
// numbers and geo points, texts and map keys beyond U+FFFF, references whose segments compare
// otherwise than their texts.
QList<Value> trickyValues()
{
    // Pairs such as 1 and 1.0, or twoTo53 and double(twoTo53), hold one number as both an integer
    // and a double. -9223372036854775808.0 is exactly -2^63, the same number as int64Min.
    // 9223372036854775808.0 is 2^63, one past int64Max.
    return {Value(), false, true, notANumber, -infinity, std::numeric_limits<double>::lowest(), int64Min, -9223372036854775808.0,
            -1.5, -1, -1.0, -0.0, 0, 0.0, 0.5, 1, 1.0, twoTo53, double(twoTo53), twoTo53 + 1, double(twoTo53 + 2),
            int64Max, 9223372036854775808.0, infinity, Timestamp{0, 0}, Timestamp{0, 1}, Timestamp{1, 0}, "", "a", "ab",
            QStringLiteral("\u00e9"), QStringLiteral("\uffff"), QString::fromUcs4(U"\U00010000"), Value::bytes(""),
            Value::bytes(QByteArray(1, '\0')), Value::bytes("\xff"), Reference{"a/b"}, Reference{"a/b/c/d"},
            Reference{"a-/b"}, Reference{"a/b-"},
            Reference{"projects/q/databases/(default)/documents/a/b", true}, GeoPoint{notANumber, 0}, GeoPoint{notANumber, notANumber}, GeoPoint{0, notANumber}, GeoPoint{0, 0},
            GeoPoint{-1, 5}, Array{}, Array{1}, Array{1.0}, Array{notANumber}, Array{1, 2}, Map{}, Map{{"a", 1}}, Map{{"a", 1.0}},
            Map{{"b", 0}}, Map{{QStringLiteral("\uffff"), 1}}, Map{{QString::fromUcs4(U"\U00010000"), 1}},
            Map{{"a", 1}, {"b", 2}}};
}

} // namespace

// Each private slot is a QTest test function. A slot whose name ends in _data supplies the rows
// for the slot of the same name without that suffix.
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
        // Under == an int and a double are different values, although compareValues ranks them as
        // equivalent (see valueOrder_data).
        QTest::newRow("int and double of one number") << Value(1) << Value(1.0) << false;
        QTest::newRow("text and bytes") << Value("a") << Value::bytes("a") << false;
        // The first argument passes through a char pointer, so its contents stop at the leading
        // NUL byte. The second keeps both bytes because the length 2 is given.
        QTest::newRow("bytes of other length") << Value::bytes("\x00\x01") << Value::bytes(QByteArray("\x00\x01", 2)) << false;
        QTest::newRow("equal bytes") << Value::bytes(QByteArray("\x00\x01", 2)) << Value::bytes(QByteArray("\x00\x01", 2)) << true;
        QTest::newRow("arrays in order") << Value(Array{"a", "b"}) << Value(Array{"a", "b"}) << true;
        QTest::newRow("arrays out of order") << Value(Array{"a", "b"}) << Value(Array{"b", "a"}) << false;
        QTest::newRow("nested maps") << Value(Map{{"k", Array{1, Map{{"x", true}}}}})
                                     << Value(Map{{"k", Array{1, Map{{"x", true}}}}}) << true;
        QTest::newRow("nested maps differ deep") << Value(Map{{"k", Array{1, Map{{"x", true}}}}})
                                                 << Value(Map{{"k", Array{1, Map{{"x", false}}}}}) << false;
        QTest::newRow("null and false") << Value() << Value(false) << false;
        // An array-union transform is a value of its own, not equal to a plain array with the same
        // elements.
        QTest::newRow("array and its union") << Value(Array{"a"}) << Value::arrayUnion({"a"}) << false;
        QTest::newRow("time stamps") << Value(Timestamp{5, 7}) << Value(Timestamp{5, 7}) << true;
        QTest::newRow("time stamps differ in nanos") << Value(Timestamp{5, 7}) << Value(Timestamp{5, 8}) << false;
        // Positive and negative zero compare equal here, and valueOrder also ranks -0.0 equal to
        // 0.
        QTest::newRow("zero and negative zero") << Value(0.0) << Value(-0.0) << true;
    }

    // Equality is checked in both directions. For rows marked equal, both values must also hash
    // alike with the same seed, 11, as QHash requires of equal keys.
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

    // The hash must depend on element order and on map keys, not only on the multiset of contents.
    void hashSeesOrderAndKeys()
    {
        QVERIFY(qHash(Value(Array{"a", "b"})) != qHash(Value(Array{"b", "a"})));
        QVERIFY(qHash(Value(Map{{"a", 1}})) != qHash(Value(Map{{"b", 1}})));
    }

    void typeName_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("name");
        // The expected names mix lower-case spellings (bool, int, double) with capitalised ones,
        // exactly as typeName returns them.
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

    // Microseconds split by floor division, so nanos always stay in [0, 1e9). For example, -1 µs
    // becomes {-1 s, 999999000 ns}. In the last row, -315619200 s × 1e6 + 123456 gives
    // -315619199876544.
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

    // The conversion is checked in both directions, so each row must be exact when it is converted
    // back.
    void timestampMicroseconds()
    {
        QFETCH(qint64, micros);
        QFETCH(Timestamp, timestamp);
        QCOMPARE(Timestamp::fromMicroseconds(micros), timestamp);
        QCOMPARE(timestamp.toMicroseconds(), micros);
    }

    // Nanos below a whole microsecond are floored away. {-1, 999999999} gives -1000000 + 999999 =
    // -1, and {2, 1999} gives 2000000 + 1 = 2000001.
    void timestampDropsNanosBelowAMicrosecond()
    {
        QCOMPARE((Timestamp{-1, 999999999}).toMicroseconds(), qint64(-1));
        QCOMPARE((Timestamp{2, 1999}).toMicroseconds(), qint64(2000001));
    }

    // Valid seconds run from -62135596800 to 253402300799 inclusive, and nanos from 0 to
    // 999999999. Each row sits just inside or just outside one of these bounds.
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
        // A seconds value near the qint64 limit must be reported invalid rather than overflow.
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
        // id() is the last path segment and parentPath() is everything before the last slash, for
        // both a nested document and a top-level one.
        const DocumentSnapshot task(QStringLiteral("patients/p1/tasks/t1"), true, Map{{"status", "pending"}});
        QCOMPARE(task.id(), QStringLiteral("t1"));
        QCOMPARE(task.parentPath(), QStringLiteral("patients/p1/tasks"));
        QCOMPARE(task.get(QStringLiteral("status")), Value("pending"));
        // Reading a field that the data lacks yields a null Value rather than failing.
        QVERIFY(task.get(QStringLiteral("absent")).isNull());

        const DocumentSnapshot patient(QStringLiteral("patients/p1"), true);
        QCOMPARE(patient.id(), QStringLiteral("p1"));
        QCOMPARE(patient.parentPath(), QStringLiteral("patients"));
    }

    // compareValues sorts live queries' documents: it must be a strict weak order, or sorting
    // is undefined.
    void valueOrderIsAStrictWeakOrder()
    {
        // The sign of every pair is computed once into an n-by-n matrix. The checks that follow
        // then cover irreflexivity, antisymmetry, and transitivity of both "less" and "equivalent"
        // over all n³ triples.
        const QList<Value> values = trickyValues();
        const qsizetype n = values.size();
        QList<QList<int>> c(n, QList<int>(n));
        for (qsizetype i = 0; i < n; ++i) {
            for (qsizetype j = 0; j < n; ++j)
                c[i][j] = sign(compareValues(values[i], values[j]));
        }
        for (qsizetype i = 0; i < n; ++i) {
            QVERIFY2(c[i][i] == 0, qPrintable(toDebugString(values[i])));
            for (qsizetype j = 0; j < n; ++j) {
                QVERIFY2(c[i][j] == -c[j][i], qPrintable(toDebugString(values[i]) + " / " + toDebugString(values[j])));
                for (qsizetype k = 0; k < n; ++k) {
                    // Each implication is written as "not premise, or conclusion".
                    const bool transitive = !(c[i][j] < 0 && c[j][k] < 0) || c[i][k] < 0;
                    const bool equivalenceTransitive = !(c[i][j] == 0 && c[j][k] == 0) || c[i][k] == 0;
                    if (!transitive || !equivalenceTransitive) {
                        QFAIL(qPrintable(QStringLiteral("not transitive: %1 / %2 / %3")
                                             .arg(toDebugString(values[i]), toDebugString(values[j]), toDebugString(values[k]))));
                    }
                }
            }
        }
    }

    void valueOrder_data()
    {
        QTest::addColumn<Value>("a");
        QTest::addColumn<Value>("b");
        QTest::addColumn<int>("order");
        // 2^53 + 1 has no exact double, so only an exact integer-to-double comparison ranks it
        // above the double 2^53.
        QTest::newRow("2^53 + 1 after the double 2^53") << Value(twoTo53 + 1) << Value(double(twoTo53)) << 1;
        QTest::newRow("2^53 equals the double 2^53") << Value(twoTo53) << Value(double(twoTo53)) << 0;
        QTest::newRow("largest integer before the double 2^63") << Value(int64Max) << Value(9223372036854775808.0) << -1;
        QTest::newRow("smallest integer equals the double -2^63") << Value(int64Min) << Value(-9223372036854775808.0) << 0;
        QTest::newRow("1 equals 1.0") << Value(1) << Value(1.0) << 0;
        QTest::newRow("-0.0 equals 0") << Value(-0.0) << Value(0) << 0;
        QTest::newRow("-1.5 before -1") << Value(-1.5) << Value(-1) << -1;
        QTest::newRow("0.5 after 0") << Value(0.5) << Value(0) << 1;
        // NaN ranks below -infinity, so it comes first among all numbers.
        QTest::newRow("NaN before every number") << Value(notANumber) << Value(-infinity) << -1;
        QTest::newRow("infinity after every integer") << Value(infinity) << Value(int64Max) << 1;
        // A NaN coordinate ranks below any real coordinate, including the lowest latitude and
        // longitude.
        QTest::newRow("NaN latitude first") << Value(GeoPoint{notANumber, 0}) << Value(GeoPoint{-90, 0}) << -1;
        QTest::newRow("NaN longitude first") << Value(GeoPoint{0, notANumber}) << Value(GeoPoint{0, -180}) << -1;
        QTest::newRow("NaN geo points equal") << Value(GeoPoint{notANumber, notANumber}) << Value(GeoPoint{notANumber, notANumber}) << 0;
        // In UTF-16, U+10000 starts with the surrogate 0xD800, which is below 0xFFFF. In UTF-8,
        // U+FFFF is EF BF BF and U+10000 is F0 90 80 80, so byte order puts U+FFFF first.
        QTest::newRow("texts by UTF-8 bytes") << Value(QStringLiteral("\uffff")) << Value(QString::fromUcs4(U"\U00010000")) << -1;
        QTest::newRow("map keys by UTF-8 bytes")
            << Value(Map{{QStringLiteral("\uffff"), 1}, {QString::fromUcs4(U"\U00010000"), 1}})
            << Value(Map{{QStringLiteral("\uffff"), 1}, {QStringLiteral("\uffffa"), 1}}) << 1;
        // As text, '/' (0x2F) is greater than '-' (0x2D), so "a/b" would sort after "a-/b".
        // Segment by segment, "a" is a prefix of "a-" and sorts first.
        QTest::newRow("references by segments") << Value(Reference{"a/b"}) << Value(Reference{"a-/b"}) << -1;
        // Arrays are compared element by element using number equivalence, so [1] and [1.0] tie
        // even though == calls them different.
        QTest::newRow("arrays of equal numbers") << Value(Array{1}) << Value(Array{1.0}) << 0;
    }

    // Checking the reversed pair guards against an order that is not antisymmetric.
    void valueOrder()
    {
        QFETCH(Value, a);
        QFETCH(Value, b);
        QFETCH(int, order);
        QCOMPARE(sign(compareValues(a, b)), order);
        QCOMPARE(sign(compareValues(b, a)), -order);
    }

    void missingDocumentHoldsNoData()
    {
        // Data passed for a document that does not exist is dropped, while id() still comes from
        // the path.
        const DocumentSnapshot missing(QStringLiteral("users/u1"), false, Map{{"email", "x"}});
        QVERIFY(!missing.exists());
        QVERIFY(missing.data().isEmpty());
        QCOMPARE(missing.id(), QStringLiteral("u1"));
    }

    // A reference is read relative to our database when it lies below its root, otherwise whole;
    // either way it is written back as it was read.
    void referencesAreWrittenBackAsRead_data()
    {
        // name is the full stored reference, path is what reading it yields, and foreign marks a
        // reference kept whole.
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
        // A database segment that is empty, or that differs from ours, does not match our root.
        QTest::newRow("empty database name")
            << "projects/p/databases//documents/patients/p1" << "projects/p/databases//documents/patients/p1" << true;
        // The root alone, or the root with only a trailing slash, names no document below it, so
        // it stays foreign and whole.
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
        // A wire-level Value is built by hand with only reference_value set, so decodeValue sees
        // exactly the stored name.
        google::firestore::v1::Value stored;
        stored.set_reference_value(name.toStdString());
        const Value read = detail::decodeValue(stored, root);
        QVERIFY(read.isReference());
        QCOMPARE(read.toReference().path, path);
        QCOMPARE(read.toReference().foreign, foreign);
        // Encoding with the same root must restore the stored name exactly, whether the reference
        // was read relative or foreign.
        QCOMPARE(QString::fromStdString(detail::encodeValue(read, root).reference_value()), name);
        // Inside a document's map too.
        const Value nested(Map{{"ref", read}});
        // The same round trip must hold when the reference is a field inside a map.
        QCOMPARE(QString::fromStdString(detail::encodeValue(nested, root).map_value().fields().at("ref").reference_value()), name);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The .moc include is needed because a
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestFirestoreValue)
#include "test_firestore_value.moc"
