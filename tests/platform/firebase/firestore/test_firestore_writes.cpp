// How writes and orderings are put to the service: field paths, merge masks, transforms, and
// the order in which a live query keeps its documents.
#include "platform/firebase/firestore/field_path.h"
#include "platform/firebase/firestore/firestore_exception.h"
#include "platform/firebase/firestore/value_order.h"
#include "platform/firebase/firestore/write_builder.h"

#include <QtTest>

using namespace kelvo::firestore;

namespace {
// Every write is built for the document name under the root, and the test checks that the update
// carries exactly this name back.
const std::string root = "projects/p/databases/(default)/documents";
const std::string name = root + "/users/u1";

// Collects the paths of the write's update mask and sorts them, so the comparison does not depend
// on the order the builder put them in.
QStringList maskOf(const google::firestore::v1::Write &write)
{
    QStringList paths;
    for (const std::string &path : write.update_mask().field_paths())
        paths << QString::fromStdString(path);
    paths.sort();
    return paths;
}

// Renders each field transform as its path plus a tag: " union" when the transform has
// append_missing_elements set, " time" for any other kind. For example, a server timestamp on
// updatedAt gives "updatedAt time". The list is sorted for the same reason as in maskOf.
QStringList transformsOf(const google::firestore::v1::Write &write)
{
    QStringList paths;
    for (const auto &transform : write.update_transforms())
        paths << QString::fromStdString(transform.field_path())
                     + (transform.has_append_missing_elements() ? QStringLiteral(" union") : QStringLiteral(" time"));
    paths.sort();
    return paths;
}
} // namespace

class TestFirestoreWrites : public QObject
{
    Q_OBJECT

private slots:
    void canonicalFieldPaths_data();
    void canonicalFieldPaths();
    void writes_data();
    void writes();
    void badWritesAreRefusedBeforeSending();
    void valueOrder_data();
    void valueOrder();
};

// In these rows, segments that start with a letter or underscore and hold only ASCII letters,
// digits and underscores stay bare and are joined with dots. A leading digit, a dot, a space, a
// back quote, a backslash or a non-ASCII letter puts the segment in back quotes.
void TestFirestoreWrites::canonicalFieldPaths_data()
{
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("simple") << QStringList{QStringLiteral("updatedAt")} << QStringLiteral("updatedAt");
    QTest::newRow("nested") << QStringList{QStringLiteral("a"), QStringLiteral("_b1")} << QStringLiteral("a._b1");
    QTest::newRow("leading digit") << QStringList{QStringLiteral("1a")} << QStringLiteral("`1a`");
    QTest::newRow("dot, space") << QStringList{QStringLiteral("a.b c")} << QStringLiteral("`a.b c`");
    QTest::newRow("back quote and backslash") << QStringList{QStringLiteral("a`b\\")} << QStringLiteral("`a\\`b\\\\`");
    QTest::newRow("non-ASCII") << QStringList{QStringLiteral("é")} << QStringLiteral("`é`");
}

// The segments are passed as given, so the dot inside "a.b c" is part of one segment and not a
// separator.
void TestFirestoreWrites::canonicalFieldPaths()
{
    QFETCH(QStringList, segments);
    QFETCH(QString, canonical);
    QCOMPARE(FieldPath(segments).canonical(), canonical);
}

// kind picks the builder: update, set, or set with merge. The mask "-" demands that the write has
// no mask at all, while an empty list only demands that the mask has no paths. fields holds the
// sorted top-level keys of the update document. mustExist is the existence precondition.
void TestFirestoreWrites::writes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Map>("data");
    QTest::addColumn<QStringList>("mask"); // "-" for none
    QTest::addColumn<QStringList>("transforms");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("mustExist");

    // A string, a null and a server timestamp. The null stays a real field, but the timestamp
    // travels only as a transform.
    const Map profile{{QStringLiteral("email"), QStringLiteral("a@b")},
                      {QStringLiteral("photoURL"), Value()},
                      {QStringLiteral("updatedAt"), Value::serverTimestamp()}};
    // A plain set sends no mask, so the stored document is replaced by these fields, and the
    // timestamp goes only as a transform.
    QTest::newRow("set replaces: no mask")
        << QStringLiteral("set") << profile << QStringList{QStringLiteral("-")}
        << QStringList{QStringLiteral("updatedAt time")} << QStringList{QStringLiteral("email"), QStringLiteral("photoURL")} << false;
    // Merge masks email and the null photoURL, so the null is written rather than skipped.
    // updatedAt is left out of the mask because its transform sets it.
    QTest::newRow("merge masks the leaves, not the transforms")
        << QStringLiteral("merge") << profile << QStringList{QStringLiteral("email"), QStringLiteral("photoURL")}
        << QStringList{QStringLiteral("updatedAt time")} << QStringList{QStringLiteral("email"), QStringLiteral("photoURL")} << false;
    // Trace: prefs is a map, so merge descends into it. Its "dark mode" leaf gets the quoted path
    // prefs.`dark mode`, and its timestamp becomes the transform prefs.at. The empty map has no
    // leaves, so the key empty itself is masked.
    QTest::newRow("merge descends into maps; an empty map is a leaf")
        << QStringLiteral("merge")
        << Map{{QStringLiteral("prefs"), Map{{QStringLiteral("dark mode"), true}, {QStringLiteral("at"), Value::serverTimestamp()}}},
               {QStringLiteral("empty"), Map{}}}
        << QStringList{QStringLiteral("empty"), QStringLiteral("prefs.`dark mode`")}
        << QStringList{QStringLiteral("prefs.at time")} << QStringList{QStringLiteral("empty"), QStringLiteral("prefs")} << false;
    // meta holds nothing but a transform, so it is dropped from the fields. With no leaves at all,
    // both the mask and the field list are empty.
    QTest::newRow("merge of transforms alone")
        << QStringLiteral("merge")
        << Map{{QStringLiteral("discontinuedTasks"), Value::arrayUnion({QStringLiteral("t1")})},
               {QStringLiteral("meta"), Map{{QStringLiteral("at"), Value::serverTimestamp()}}}}
        << QStringList{} << QStringList{QStringLiteral("discontinuedTasks union"), QStringLiteral("meta.at time")}
        << QStringList{} << false;
    // Update keys are field paths: "prefs.a" is split at the dot into a top-level field prefs and
    // the mask path prefs.a. The write also demands that the document exists.
    QTest::newRow("update masks its keys and needs the document")
        << QStringLiteral("update")
        << Map{{QStringLiteral("status"), QStringLiteral("pending")}, {QStringLiteral("errorMessage"), Value()},
               {QStringLiteral("prefs.a"), 1}, {QStringLiteral("updatedAt"), Value::serverTimestamp()}}
        << QStringList{QStringLiteral("errorMessage"), QStringLiteral("prefs.a"), QStringLiteral("status")}
        << QStringList{QStringLiteral("updatedAt time")}
        << QStringList{QStringLiteral("errorMessage"), QStringLiteral("prefs"), QStringLiteral("status")} << true;
}

// update goes to updateWrite. Both set and merge go to setWrite, with the merge flag true only for
// "merge".
void TestFirestoreWrites::writes()
{
    QFETCH(QString, kind);
    QFETCH(Map, data);
    QFETCH(QStringList, mask);
    QFETCH(QStringList, transforms);
    QFETCH(QStringList, fields);
    QFETCH(bool, mustExist);

    const auto write = kind == QLatin1String("update") ? detail::updateWrite(name, data, root)
                                                       : detail::setWrite(name, data, kind == QLatin1String("merge"), root);
    QCOMPARE(QString::fromStdString(write.update().name()), QString::fromStdString(name));
    if (mask == QStringList{QStringLiteral("-")})
        QVERIFY(!write.has_update_mask());
    else
        QCOMPARE(maskOf(write), mask);
    QCOMPARE(transformsOf(write), transforms);
    QStringList names;
    // Only the top-level keys of the update document are compared; nested maps are checked through
    // the mask.
    for (const auto &[key, value] : write.update().fields())
        names << QString::fromStdString(key);
    names.sort();
    QCOMPARE(names, fields);
    // A write with no current_document counts as not requiring the document.
    QCOMPARE(write.has_current_document() && write.current_document().exists(), mustExist);
}

// codeOf runs the builder and returns the FirestoreException code, or Ok when nothing is thrown.
// Any other exception type escapes and fails the test.
void TestFirestoreWrites::badWritesAreRefusedBeforeSending()
{
    auto codeOf = [](auto &&build) {
        try {
            build();
        } catch (const FirestoreException &error) {
            return error.code();
        }
        return ErrorCode::Ok;
    };
    // An update with no fields at all is refused.
    QCOMPARE(codeOf([] { detail::updateWrite(name, {}, root); }), ErrorCode::InvalidArgument);
    // The empty segment between the two dots makes the path invalid.
    QCOMPARE(codeOf([] { detail::updateWrite(name, {{QStringLiteral("a..b"), 1}}, root); }), ErrorCode::InvalidArgument);
    // A server timestamp inside an array is refused, even in a plain set without merge.
    QCOMPARE(codeOf([] { detail::setWrite(name, {{QStringLiteral("list"), Array{Value::serverTimestamp()}}}, false, root); }),
             ErrorCode::InvalidArgument);
}

// Each row is a pair in strictly increasing order. Type rank decides first: null, bool, number,
// timestamp, text, bytes, array, map. Integers and doubles are compared by value across the two
// kinds (1 < 1.5, -0.5 < 0).
void TestFirestoreWrites::valueOrder_data()
{
    QTest::addColumn<Value>("lower");
    QTest::addColumn<Value>("higher");
    QTest::newRow("null < bool") << Value() << Value(false);
    QTest::newRow("bool < number") << Value(true) << Value(-5);
    QTest::newRow("int < double") << Value(1) << Value(1.5);
    QTest::newRow("double < int") << Value(-0.5) << Value(0);
    // NaN sorts below every number, even -1000000.
    QTest::newRow("NaN first among numbers") << Value(std::nan("")) << Value(qint64(-1000000));
    // Type rank comes before value, so 1e18 is still below the earliest timestamp.
    QTest::newRow("number < timestamp") << Value(1e18) << Value(Timestamp{0, 0});
    QTest::newRow("timestamps by nanos") << Value(Timestamp{5, 1}) << Value(Timestamp{5, 2});
    QTest::newRow("timestamp < text") << Value(Timestamp{9999999999, 0}) << Value(QString());
    // Trace: U+FFFF is EF BF BF in UTF-8 and U+1F600 is F0 9F 98 80, so the emoji is higher. In
    // UTF-16 it would be lower, since its first unit D83D is below FFFF.
    QTest::newRow("texts by UTF-8 bytes") << Value(QStringLiteral("\uFFFF")) << Value(QStringLiteral("\U0001F600"));
    QTest::newRow("text < bytes") << Value(QStringLiteral("zzz")) << Value::bytes("a");
    QTest::newRow("arrays element-wise") << Value(Array{1, 2}) << Value(Array{1, 3});
    // Arrays compare element by element first, then by length when one array is a prefix of the
    // other.
    QTest::newRow("shorter array first") << Value(Array{1}) << Value(Array{1, 0});
    QTest::newRow("array < map") << Value(Array{9}) << Value(Map{});
}

// Both directions are checked, along with equality to itself. For the NaN row this means
// compareValues treats NaN as equal to NaN.
void TestFirestoreWrites::valueOrder()
{
    QFETCH(Value, lower);
    QFETCH(Value, higher);
    QVERIFY(compareValues(lower, higher) < 0);
    QVERIFY(compareValues(higher, lower) > 0);
    QCOMPARE(compareValues(lower, lower), 0);
}

QTEST_GUILESS_MAIN(TestFirestoreWrites)
#include "test_firestore_writes.moc"
