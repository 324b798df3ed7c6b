// The strictly read user profile and the practice locations.
#include "platform/async/manual_clock.h"
#include "core/models/locations.h"
#include "core/models/record_format_error.h"
#include "core/models/user_model.h"

#include "model_test_support.h"

#include <limits>

using kelvo::LocalDateTime;
using kelvo::Locations;
using kelvo::UserModel;
using kelvo::UserModelFields;
using kelvo::firestore::Array;
using kelvo::firestore::DocumentSnapshot;
using kelvo::firestore::Map;
using kelvo::firestore::Timestamp;
using kelvo::firestore::Value;

Q_DECLARE_METATYPE(kelvo::Locations)
Q_DECLARE_METATYPE(kelvo::UserModelFields)

namespace {

// What a profile needs at the least.
Map requiredOnly()
{
    // These are the six keys the strict reader needs. The rows below add, remove or retype one of
    // them at a time.
    return {{"email", "jane@example.org"},
            {"firstName", "Jane"},
            {"lastName", "Doe"},
            {"isDeveloper", false},
            {"isApproved", true},
            {"debugMode", false}};
}

// The map is taken by value, so the caller's map stays as it is and calls can be nested.
Map with(Map map, const QString &key, const Value &value)
{
    map.insert(key, value);
    return map;
}

// Like with(), this works on a copy, so without(without(m, a), b) removes two keys and leaves m
// unchanged.
Map without(Map map, const QString &key)
{
    map.remove(key);
    return map;
}

} // namespace

class TestUserModel : public QObject
{
    Q_OBJECT

private slots:
    // A document with every known key plus one unknown key must read into exactly the expected
    // fields.
    void readsFullDocument()
    {
        const Map data{
            {"email", "jane@example.org"},
            {"firstName", "Jane"},
            {"lastName", "Doe"},
            {"isDeveloper", true},
            {"isApproved", true},
            {"debugMode", false},
            {"onBoardingCompleted", true},
            {"mobileOnboardingCompleted", false},
            {"createdAt", Timestamp{1709627829, 123456789}},
            {"updatedAt", Value()},
            {"patientsSeen", 12},
            {"photoURL", "https://example.org/p.png"},
            {"prelimPref", "pre"},
            {"historyPref", "hp"},
            {"rosPref", "rp"},
            {"physicalExamPref", "pp"},
            {"proceduresPref", "prp"},
            {"reassessmentsPref", "rep"},
            {"assessmentAndPlanPref", "app"},
            {"exampleNotes", Array{"n1", "n2"}},
            {"modelName", "m"},
            {"location", "eu"},
            {"noteInsertionOrder", Array{"history", "tab", "ros"}},
            {"useCloudFunctions", true},
            {"useProcessTaskV2", true},
            {"unknownKey", 5},
        };
        // The uid "u1" comes from the last segment of the path "users/u1", not from the data.
        const UserModel user = UserModel::fromDocument(DocumentSnapshot("users/u1", true, data));
        // Fields not named here keep their defaults. For example, mobileOnboardingCompleted stays
        // false and the null updatedAt stays absent.
        const UserModel expected({.uid = "u1",
                                  .email = "jane@example.org",
                                  .firstName = "Jane",
                                  .lastName = "Doe",
                                  .isDeveloper = true,
                                  .isApproved = true,
                                  .debugMode = false,
                                  .onBoardingCompleted = true,
                                  .createdAt = LocalDateTime::fromMicrosecondsSinceEpoch(1709627829123456),
                                  .patientsSeen = 12,
                                  .photoURL = "https://example.org/p.png",
                                  .prelimPref = "pre",
                                  .historyPref = "hp",
                                  .rosPref = "rp",
                                  .physicalExamPref = "pp",
                                  .proceduresPref = "prp",
                                  .reassessmentsPref = "rep",
                                  .assessmentAndPlanPref = "app",
                                  .exampleNotes = QStringList{"n1", "n2"},
                                  .modelName = "m",
                                  .location = Locations::eu,
                                  .noteInsertionOrder = QStringList{"history", "tab", "ros"},
                                  .useCloudFunctions = true,
                                  .useProcessTaskV2 = true});
        QCOMPARE(user, expected);
        // name() joins the first and last names with one space.
        QCOMPARE(user.name(), QStringLiteral("Jane Doe"));

        // Written back: 25 keys, no uid, the location as its region, the time stamp kept.
        const Map json = user.toJson();
        // The input has 26 keys, and the unknown one is dropped, which leaves 25.
        QCOMPARE(json.size(), 25);
        QVERIFY(!json.contains("uid"));
        QCOMPARE(json.value("location"), Value("eu"));
        QCOMPARE(json.value("createdAt"), Value(Timestamp{1709627829, 123456000}));
        // An absent updatedAt is written as an explicit null, just as it was stored.
        QCOMPARE(json.value("updatedAt"), Value());
        // Apart from the time stamp cut to microseconds and the dropped unknown key, the written
        // map equals the input.
        QCOMPARE(json, without(with(data, "createdAt", Timestamp{1709627829, 123456000}), "unknownKey"));
        // fromJson has no document path, so the uid falls back to the fixed text
        // "uninstantiatedId".
        QCOMPARE(UserModel::fromJson(json).uid(), QStringLiteral("uninstantiatedId"));
    }

    // Each row gives a document's data and the exact message it must raise, in the form field
    // "<key>": <reason>.
    void strictReader_data()
    {
        QTest::addColumn<Map>("data");
        QTest::addColumn<QString>("error"); // empty: the document reads
        QTest::newRow("required fields only") << requiredOnly() << "";
        QTest::newRow("without debugMode") << without(requiredOnly(), "debugMode")
                                           << "field \"debugMode\": required field is missing";
        // For a required field, null counts the same as missing.
        QTest::newRow("debugMode null") << with(requiredOnly(), "debugMode", Value())
                                        << "field \"debugMode\": required field is missing";
        // With both isDeveloper and isApproved gone, only isDeveloper is reported, so that field
        // is checked first and reading stops at the first failure.
        QTest::newRow("only the sign-in write")
            << without(without(requiredOnly(), "isDeveloper"), "isApproved")
            << "field \"isDeveloper\": required field is missing";
        // The reason names the stored type and the wanted type, here an int where a String is
        // needed.
        QTest::newRow("email as a number") << with(requiredOnly(), "email", 5) << "field \"email\": int is not a String";
        QTest::newRow("isApproved as text") << with(requiredOnly(), "isApproved", "true")
                                            << "field \"isApproved\": String is not a bool";
        // A list is rejected as a whole when any of its elements is not a text.
        QTest::newRow("exampleNotes holding a number") << with(requiredOnly(), "exampleNotes", Array{"n", 1})
                                                       << "field \"exampleNotes\": List is not a List of String";
        QTest::newRow("noteInsertionOrder as text") << with(requiredOnly(), "noteInsertionOrder", "history")
                                                    << "field \"noteInsertionOrder\": String is not a List of String";
        QTest::newRow("onBoardingCompleted as a number") << with(requiredOnly(), "onBoardingCompleted", 1)
                                                         << "field \"onBoardingCompleted\": int is not a bool";
        QTest::newRow("createdAt as text") << with(requiredOnly(), "createdAt", "2024")
                                           << "field \"createdAt\": String is not a Timestamp";
        QTest::newRow("modelName as a list") << with(requiredOnly(), "modelName", Array{})
                                             << "field \"modelName\": List is not a String";
        QTest::newRow("patientsSeen as text") << with(requiredOnly(), "patientsSeen", "12")
                                              << "field \"patientsSeen\": String is not a number";
        // NaN and 1e300 are numbers but have no whole value in range, so they are rejected instead
        // of being converted.
        QTest::newRow("patientsSeen not a number")
            << with(requiredOnly(), "patientsSeen", std::numeric_limits<double>::quiet_NaN())
            << "field \"patientsSeen\": number is not a whole number in range";
        QTest::newRow("patientsSeen beyond any whole number") << with(requiredOnly(), "patientsSeen", 1e300)
                                                              << "field \"patientsSeen\": number is not a whole number in range";
        // A location the reader cannot use is not an error, and here the number reads as us.
        QTest::newRow("location as a number reads us") << with(requiredOnly(), "location", 3) << "";
    }

    // A row with an empty error must read without throwing. A row with an error must throw exactly
    // that message.
    void strictReader()
    {
        QFETCH(Map, data);
        QFETCH(QString, error);
        const DocumentSnapshot document("users/u1", true, data);
        try {
            const UserModel user = UserModel::fromDocument(document);
            // When a message was expected, reading must not get this far.
            QVERIFY2(error.isEmpty(), "an unreadable document was read");
            QCOMPARE(user.uid(), QStringLiteral("u1"));
        } catch (const kelvo::RecordFormatError &e) {
            QCOMPARE(e.message(), error);
        }
    }

    // Each row feeds fromJson the required keys plus some optional ones, along with the fields
    // expected.
    void optionalFlagsAndNumbers_data()
    {
        QTest::addColumn<Map>("data");
        QTest::addColumn<UserModelFields>("expected");
        // isDeveloper and debugMode are false in requiredOnly(), which matches the defaults, so
        // they are left out here.
        const UserModelFields base{.uid = "uninstantiatedId",
                                   .email = "jane@example.org",
                                   .firstName = "Jane",
                                   .lastName = "Doe",
                                   .isApproved = true};
        UserModelFields seen12 = base;
        seen12.patientsSeen = 12;
        UserModelFields seenMinus3 = base;
        seenMinus3.patientsSeen = -3;
        // A null optional flag reads as false, the same as an absent one.
        QTest::newRow("onBoardingCompleted null, useProcessTaskV2 absent")
            << with(requiredOnly(), "onBoardingCompleted", Value()) << base;
        // Fractional counts are cut towards zero, so 12.7 gives 12 and −3.9 gives −3, not −4.
        QTest::newRow("patientsSeen 12.7") << with(requiredOnly(), "patientsSeen", 12.7) << seen12;
        QTest::newRow("patientsSeen 12") << with(requiredOnly(), "patientsSeen", 12) << seen12;
        QTest::newRow("patientsSeen -3.9") << with(requiredOnly(), "patientsSeen", -3.9) << seenMinus3;
    }

    void optionalFlagsAndNumbers()
    {
        QFETCH(Map, data);
        QFETCH(UserModelFields, expected);
        QCOMPARE(UserModel::fromJson(data), UserModel(expected));
    }

    // Each row pairs a stored value with the location it reads as. Every value outside the four
    // region texts in these rows reads as us.
    void readsLocation_data()
    {
        QTest::addColumn<Value>("stored");
        QTest::addColumn<Locations>("location");
        QTest::newRow("us") << Value("us") << Locations::us;
        // Canada is recognised by its region text, not by its label.
        QTest::newRow("canada's region") << Value("northamerica-northeast1") << Locations::canada;
        QTest::newRow("eu") << Value("eu") << Locations::eu;
        // "global" is the region text of Locations::other, while the text "other" is not
        // recognised and reads as us.
        QTest::newRow("global") << Value("global") << Locations::other;
        QTest::newRow("a label") << Value("Canada") << Locations::us;
        QTest::newRow("the cloud's us region") << Value("us-central1") << Locations::us;
        QTest::newRow("a name") << Value("other") << Locations::us;
        QTest::newRow("null") << Value() << Locations::us;
        QTest::newRow("a number") << Value(2) << Locations::us;
    }

    void readsLocation()
    {
        QFETCH(Value, stored);
        QFETCH(Locations, location);
        // The standalone reader and the profile reader must agree on every row.
        QCOMPARE(kelvo::locationFromValue(stored), location);
        QCOMPARE(UserModel::fromJson(with(requiredOnly(), "location", stored)).location(), location);
    }

    void absentLocationReadsUs()
    {
        QCOMPARE(UserModel::fromJson(requiredOnly()).location(), Locations::us);
    }

    // allLocations() gives the locations in menu order, and each has a region text, a menu label
    // and a text form "Locations.<name>".
    void locationsInMenuOrder()
    {
        QStringList regions;
        QStringList labels;
        QStringList forms;
        for (Locations location : kelvo::allLocations()) {
            regions << kelvo::locationRegion(location);
            labels << kelvo::locationLabel(location);
            forms << kelvo::textForm(location);
        }
        QCOMPARE(regions, (QStringList{"us", "northamerica-northeast1", "eu", "global"}));
        QCOMPARE(labels, (QStringList{"USA", "Canada", "Europe", "Other"}));
        QCOMPARE(forms, (QStringList{"Locations.us", "Locations.canada", "Locations.eu", "Locations.other"}));
    }

    // The empty user is what a missing document reads as, and its two time stamps come from the
    // clock at the moment empty() is called.
    void emptyUser()
    {
        kelvo::ManualClock clock(QDateTime::fromMSecsSinceEpoch(1709627829123));
        const kelvo::ScopedClock useClock(clock);
        // 1709627829123 ms on the manual clock is 1709627829123000 µs.
        const LocalDateTime now = LocalDateTime::fromMicrosecondsSinceEpoch(1709627829123000);
        const UserModel empty = UserModel::empty();
        // Its texts are the literal text "null" and every flag is false.
        QCOMPARE(empty, UserModel({.uid = "null",
                                   .email = "null",
                                   .firstName = "null",
                                   .lastName = "null",
                                   .createdAt = now,
                                   .updatedAt = now}));
        QCOMPARE(empty.name(), QStringLiteral("null null"));
        QVERIFY(!empty.isApproved());
        QVERIFY(!empty.onBoardingCompleted());
        QCOMPARE(empty.location(), Locations::us);

        // A missing document reads as the empty user; an empty but existing one does not read.
        QCOMPARE(UserModel::fromDocument(DocumentSnapshot("users/u1", false)), empty);
        // An existing document with no data lacks the required fields, so reading it throws
        // instead of falling back to the empty user.
        QVERIFY_THROWS_EXCEPTION(kelvo::RecordFormatError,
                                 UserModel::fromDocument(DocumentSnapshot("users/u1", true, {})));
    }

    void equalityAndTextForm()
    {
        const UserModelFields fields{.uid = "u1",
                                     .email = "e",
                                     .firstName = "Jane",
                                     .lastName = "Doe",
                                     .exampleNotes = QStringList{"a", "b"},
                                     .location = Locations::canada};
        UserModelFields reordered = fields;
        // Only the order of exampleNotes differs, and that alone makes the two profiles unequal.
        reordered.exampleNotes = QStringList{"b", "a"};
        QCOMPARE(UserModel(fields), UserModel(UserModelFields(fields)));
        QCOMPARE(qHash(UserModel(fields)), qHash(UserModel(UserModelFields(fields))));
        QVERIFY(UserModel(fields) != UserModel(reordered));

        // The text form lists every field in order. Absent values print as null, lists print in
        // brackets and the location prints in its text form.
        QCOMPARE(UserModel(fields).toString(),
                 QStringLiteral("UserModel(uid: u1, email: e, firstName: Jane, lastName: Doe, isDeveloper: false, "
                                "isApproved: false, debugMode: false, onBoardingCompleted: false, "
                                "mobileOnboardingCompleted: false, createdAt: null, updatedAt: null, "
                                "patientsSeen: null, photoURL: null, prelimPref: null, historyPref: null, "
                                "rosPref: null, physicalExamPref: null, proceduresPref: null, "
                                "reassessmentsPref: null, assessmentAndPlanPref: null, exampleNotes: [a, b], "
                                "modelName: null, location: Locations.canada, noteInsertionOrder: null, "
                                "useCloudFunctions: false, useProcessTaskV2: false)"));
    }
};

QTEST_GUILESS_MAIN(TestUserModel)
#include "test_user_model.moc"
