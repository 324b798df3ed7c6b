// Reading, repairing, copying and writing patient records.
#include "platform/async/manual_clock.h"
#include "core/models/patient.h"
#include "core/models/patient_sanitizer.h"
#include "core/models/record_fields.h"
#include "core/models/record_format_error.h"
#include "platform/log/console_log.h"

#include "model_test_support.h"

#include <limits>

using kelvo::ConsoleLogCapture;
using kelvo::LocalDateTime;
using kelvo::Patient;
using kelvo::PatientFields;
using kelvo::PatientSanitizer;
using kelvo::firestore::Array;
using kelvo::firestore::DocumentSnapshot;
using kelvo::firestore::Map;
using kelvo::firestore::Timestamp;
using kelvo::firestore::Value;

// Lets PatientFields serve as a QTest data column.
Q_DECLARE_METATYPE(kelvo::PatientFields)

namespace {

// The document path whose last segment, p1, becomes the record's id and prefixes every log line.
const QString path = QStringLiteral("patients/p1");

DocumentSnapshot document(const Map &data)
{
    // true marks the document as existing; placeholders shows that a missing one yields the
    // not-found record instead.
    return DocumentSnapshot(path, true, data);
}

// 2024-03-05T08:37:09.123456Z, 14:07:09.123456 in Kolkata.
const Timestamp storedTime{1709627829, 123456789};
// storedTime's nanoseconds are cut to microseconds: 123456789 ns reads as 123456 µs, and toJson
// writes 123456000 back.
const LocalDateTime readTime = LocalDateTime::fromMicrosecondsSinceEpoch(1709627829123456);

} // namespace

class TestPatient : public QObject
{
    Q_OBJECT

private slots:
    // A complete document with extra keys: attachedProviders, deleted, discontinuedTasks and
    // somethingElse are dropped without a log line, a null updatedAt reads as absent, and
    // isUnidentified false matches the default.
    void readsWellFormedDocument()
    {
        ConsoleLogCapture log;
        const Map data{
            {"mrn", "123"},
            {"firstName", "Jane"},
            {"lastName", "Doe"},
            {"birthdate", "1970-01-02"},
            {"phone", "555"},
            {"pcp", "Dr. Who"},
            {"history", "h"},
            {"ros", Array{"r1", "r2"}},
            {"physicalExam", Array{}},
            {"procedures", "p"},
            {"reassessments", "re"},
            {"assessmentAndPlan", "ap"},
            {"transcripts", Array{"t"}},
            {"completed", true},
            {"isUnidentified", false},
            {"createdAt", storedTime},
            {"updatedAt", Value()},
            // Keys the record does not hold.
            {"attachedProviders", Array{"u1"}},
            {"deleted", false},
            {"discontinuedTasks", Array{"t9"}},
            {"somethingElse", 3.5},
        };
        const Patient patient = Patient::fromDocument(document(data));
        const Patient expected({.id = "p1",
                                .mrn = "123",
                                .firstName = "Jane",
                                .lastName = "Doe",
                                .birthdate = "1970-01-02",
                                .phone = "555",
                                .pcp = "Dr. Who",
                                .history = "h",
                                .ros = QStringList{"r1", "r2"},
                                .physicalExam = QStringList{},
                                .procedures = "p",
                                .reassessments = "re",
                                .assessmentAndPlan = "ap",
                                .transcripts = QStringList{"t"},
                                .completed = true,
                                .createdAt = readTime});
        QCOMPARE(patient, expected);
        QCOMPARE(log.lines(), QStringList());

        // Written back: the 17 stored fields only, the time at microsecond precision.
        const Map json = patient.toJson();
        // The expected keys are in alphabetical order, and absent values such as updatedAt stay
        // present as null.
        QCOMPARE(json.keys(), (QStringList{"assessmentAndPlan", "birthdate", "completed", "createdAt", "firstName",
                                           "history", "isUnidentified", "lastName", "mrn", "pcp", "phone",
                                           "physicalExam", "procedures", "reassessments", "ros", "transcripts",
                                           "updatedAt"}));
        QCOMPARE(json.value("createdAt"), Value(Timestamp{1709627829, 123456000}));
        QCOMPARE(json.value("updatedAt"), Value());
        QCOMPARE(json.value("ros"), Value(Array{"r1", "r2"}));
        QCOMPARE(json.value("completed"), Value(true));
        // toJson omits the id, so the round trip needs copyWith to put p1 back before comparing.
        QCOMPARE(Patient::fromJson(json).copyWith("p1"), patient);
    }

    // Repair rules, one per row: ros and physicalExam text is split into trimmed, non-blank lines
    // with two log lines; transcripts text, a textual completed, lists holding non-text, wrongly
    // typed scalars and out-of-range times are dropped with one line each; nulls pass silently.
    void repairsMalformedFields_data()
    {
        QTest::addColumn<Map>("data");
        QTest::addColumn<PatientFields>("expected");
        QTest::addColumn<QStringList>("lines");

        // CRLF breaks, padding and the empty line between a and b all disappear; the first log
        // line says what was wrong, the second that the repair worked.
        QTest::newRow("ros as CRLF text with a blank line")
            << Map{{"ros", "  a  \r\n\r\n   b \r\n"}, {"lastName", "Doe"}}
            << PatientFields{.id = "p1", .lastName = "Doe", .ros = QStringList{"a", "b"}}
            << QStringList{"[Patient] p1: malformed field \"ros\" is String (not List), attempting to parse",
                           "[Patient] p1: successfully parsed \"ros\" from String to List"};
        QTest::newRow("physicalExam of blanks")
            << Map{{"physicalExam", " \t \r\n "}}
            << PatientFields{.id = "p1", .physicalExam = QStringList{}}
            << QStringList{"[Patient] p1: malformed field \"physicalExam\" is String (not List), attempting to parse",
                           "[Patient] p1: successfully parsed \"physicalExam\" from String to List"};
        // Unlike ros, transcripts is never split from text, so the field is simply absent.
        QTest::newRow("transcripts as text is dropped, not split")
            << Map{{"transcripts", "one\ntwo"}, {"history", "h"}}
            << PatientFields{.id = "p1", .history = "h"}
            << QStringList{"[Patient] p1: ignoring malformed field \"transcripts\" (String)"};
        // Text that spells a boolean is not converted; completed keeps its default false.
        QTest::newRow("completed as the text true")
            << Map{{"completed", "true"}}
            << PatientFields{.id = "p1", .completed = false}
            << QStringList{"[Patient] p1: ignoring malformed field \"completed\" (String)"};
        // One non-text element discards the whole list, not just that element.
        QTest::newRow("ros list holding a number")
            << Map{{"ros", Array{"a", 3}}, {"physicalExam", Array{"pe"}}}
            << PatientFields{.id = "p1", .physicalExam = QStringList{"pe"}}
            << QStringList{"[Patient] p1: ignoring malformed field \"ros\" (List)"};
        QTest::newRow("firstName as a number")
            << Map{{"firstName", 42}, {"lastName", "Doe"}, {"mrn", "7"}}
            << PatientFields{.id = "p1", .mrn = "7", .lastName = "Doe"}
            << QStringList{"[Patient] p1: ignoring malformed field \"firstName\" (int)"};
        // A date written as text is not converted to a time stamp, while the well-formed createdAt
        // still reads.
        QTest::newRow("updatedAt as a text, isUnidentified as a number")
            << Map{{"updatedAt", "2024-01-01"}, {"isUnidentified", 1}, {"createdAt", storedTime}}
            << PatientFields{.id = "p1", .createdAt = readTime}
            << QStringList{"[Patient] p1: ignoring malformed field \"isUnidentified\" (int)",
                           "[Patient] p1: ignoring malformed field \"updatedAt\" (String)"};
        // Lines follow the record's field order, not the map's: mrn comes first although the
        // literal lists it third; the unknown key attachedProviders logs nothing.
        QTest::newRow("several, reported in field order")
            << Map{{"updatedAt", true}, {"ros", "x"}, {"mrn", 5.5}, {"attachedProviders", 9}}
            << PatientFields{.id = "p1", .ros = QStringList{"x"}}
            << QStringList{"[Patient] p1: ignoring malformed field \"mrn\" (double)",
                           "[Patient] p1: malformed field \"ros\" is String (not List), attempting to parse",
                           "[Patient] p1: successfully parsed \"ros\" from String to List",
                           "[Patient] p1: ignoring malformed field \"updatedAt\" (bool)"};
        // A time stamp outside the database's range is as unreadable as a value of another type.
        QTest::newRow("updatedAt out of range")
            << Map{{"firstName", "Jane"}, {"updatedAt", Timestamp{std::numeric_limits<qint64>::max(), 0}}}
            << PatientFields{.id = "p1", .firstName = "Jane"}
            << QStringList{"[Patient] p1: ignoring malformed field \"updatedAt\" (Timestamp)"};
        // Values below and above the range named in the row are both rejected, each with its own
        // line.
        QTest::newRow("createdAt before the year 1, updatedAt after 9999")
            << Map{{"createdAt", Timestamp{-62135596801, 0}}, {"updatedAt", Timestamp{253402300800, 0}}, {"mrn", "7"}}
            << PatientFields{.id = "p1", .mrn = "7"}
            << QStringList{"[Patient] p1: ignoring malformed field \"createdAt\" (Timestamp)",
                           "[Patient] p1: ignoring malformed field \"updatedAt\" (Timestamp)"};
        // Null values are taken as absent without a log line; only the wrongly typed phone is
        // reported.
        QTest::newRow("nulls pass")
            << Map{{"firstName", Value()}, {"ros", Value()}, {"completed", Value()}, {"phone", 1}}
            << PatientFields{.id = "p1"}
            << QStringList{"[Patient] p1: ignoring malformed field \"phone\" (int)"};
    }

    // The capture starts before the read, and the whole list is compared, so an extra or missing
    // line fails the row.
    void repairsMalformedFields()
    {
        QFETCH(Map, data);
        QFETCH(PatientFields, expected);
        QFETCH(QStringList, lines);
        ConsoleLogCapture log;
        QCOMPARE(Patient::fromDocument(document(data)), Patient(expected));
        QCOMPARE(log.lines(), lines);
    }

    // sanitize returns a repaired copy: it drops or fixes only known fields, keeps unknown keys
    // even with odd values, leaves the input map untouched and tags its lines with the id it is
    // given.
    void sanitizeWorksOnACopyAndKeepsOtherKeys()
    {
        ConsoleLogCapture log;
        const Map data{{"firstName", 1}, {"attachedProviders", 2}, {"ros", "a\nb"}};
        const Map repaired = PatientSanitizer::sanitize(data, "p9");
        QCOMPARE(repaired, (Map{{"attachedProviders", 2}, {"ros", Array{"a", "b"}}}));
        QCOMPARE(data.value("firstName"), Value(1));
        QCOMPARE(data.value("ros"), Value("a\nb"));
        QVERIFY(log.contains("[Patient] p9: ignoring malformed field \"firstName\" (int)"));
    }

    // Lines break only at line feeds; each piece is trimmed, which also removes a carriage return
    // before a feed, and blank pieces are dropped.
    void parseStringList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("blanks and breaks") << " \r\n \n\t" << QStringList{};
        QTest::newRow("one line") << "  a b  " << QStringList{"a b"};
        QTest::newRow("line feeds") << "a\nb\n\nc" << QStringList{"a", "b", "c"};
        QTest::newRow("CRLF with blanks") << "\r\n a \r\n\r\n b \r\n" << QStringList{"a", "b"};
        // A carriage return inside the text is at neither end, so trimming keeps it.
        QTest::newRow("a lone carriage return does not break") << "a\rb" << QStringList{"a\rb"};
    }

    // Each row's text is split and must give exactly the listed lines, in order.
    void parseStringList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(PatientSanitizer::parseStringList(text), lines);
    }

    // Passes only a list whose every element is text, empty text included; an empty list passes,
    // while a null element, a nested list or a non-list fails.
    void isStringList_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<bool>("passes");
        QTest::newRow("empty list") << Value(Array{}) << true;
        QTest::newRow("texts") << Value(Array{"a", ""}) << true;
        QTest::newRow("a null element") << Value(Array{"a", Value()}) << false;
        QTest::newRow("a nested list") << Value(Array{Array{"a"}}) << false;
        QTest::newRow("a text") << Value("a") << false;
        QTest::newRow("null") << Value() << false;
    }

    void isStringList()
    {
        QFETCH(Value, value);
        QFETCH(bool, passes);
        QCOMPARE(kelvo::record_fields::isStringList(value), passes);
    }

    // ManualClock with ScopedClock fixes the current time for this test, so the placeholders'
    // createdAt and updatedAt are predictable: 1709627829123 ms becomes 1709627829123000 µs.
    void placeholders()
    {
        kelvo::ManualClock clock(QDateTime::fromMSecsSinceEpoch(1709627829123));
        const kelvo::ScopedClock useClock(clock);
        const LocalDateTime now = LocalDateTime::fromMicrosecondsSinceEpoch(1709627829123000);

        ConsoleLogCapture log;
        // A missing document yields the fixed not-found record, with no log line.
        const Patient notFound = Patient::fromDocument(DocumentSnapshot(path, false));
        QCOMPARE(notFound, Patient({.id = "not found",
                                    .mrn = "not found",
                                    .firstName = "Patient not found",
                                    .lastName = "",
                                    .createdAt = now,
                                    .updatedAt = now}));
        QCOMPARE(log.lines(), QStringList());

        const Patient empty = Patient::empty();
        QCOMPARE(empty, Patient({.id = "empty",
                                 .mrn = "empty",
                                 .firstName = "Unknown",
                                 .lastName = "",
                                 .createdAt = now,
                                 .updatedAt = now}));
        // name() is last name, comma, first name, so the empty last name leaves a leading comma.
        QCOMPARE(empty.name(), QStringLiteral(", Unknown"));

        // unreadable keeps the given id and puts its label in firstName; mrn and both times stay
        // absent.
        const Patient unreadable = Patient::unreadable("p7");
        QCOMPARE(unreadable.id(), QStringLiteral("p7"));
        QCOMPARE(unreadable.name(), QStringLiteral(", Unreadable record"));
        QVERIFY(!unreadable.mrn());
        QVERIFY(!unreadable.createdAt());
        QVERIFY(!unreadable.updatedAt());
    }

    void fromJsonFailsOnTheFirstWrongValue()
    {
        // An empty map is accepted and gets the id uninstantiatedId.
        QCOMPARE(Patient::fromJson({}).id(), QStringLiteral("uninstantiatedId"));
        try {
            // fromJson throws RecordFormatError instead of logging and dropping; the error names
            // lastName rather than updatedAt, which the literal lists first, so the reported field
            // does not follow the literal's order.
            Patient::fromJson({{"updatedAt", 1}, {"lastName", true}, {"ros", "x"}});
            QFAIL("a wrong value was read");
        } catch (const kelvo::RecordFormatError &error) {
            QCOMPARE(error.message(), QStringLiteral("field \"lastName\": bool is not a String"));
        }
    }

    // Names print as last, first with null for a missing part, and an unidentified patient's names
    // are hidden behind a fixed label.
    void name_data()
    {
        QTest::addColumn<PatientFields>("fields");
        QTest::addColumn<QString>("name");
        QTest::newRow("both names") << PatientFields{.firstName = "Jane", .lastName = "Doe"} << "Doe, Jane";
        QTest::newRow("no names") << PatientFields{} << "null, null";
        QTest::newRow("only a last name") << PatientFields{.lastName = "Doe"} << "Doe, null";
        QTest::newRow("unidentified, whatever its names")
            << PatientFields{.firstName = "Jane", .lastName = "Doe", .isUnidentified = true} << "Unidentified patient";
    }

    void name()
    {
        QFETCH(PatientFields, fields);
        QFETCH(QString, name);
        QCOMPARE(Patient(fields).name(), name);
    }

    // demographics holds five keys, a missing one as null, with the combined name instead of its
    // parts; clinical fields such as history are left out.
    void demographics()
    {
        const Patient patient({.mrn = "123", .firstName = "Jane", .lastName = "Doe", .pcp = "Dr. P", .history = "h"});
        QCOMPARE(patient.demographics(),
                 (Map{{"mrn", "123"}, {"name", "Doe, Jane"}, {"birthdate", Value()}, {"phone", Value()}, {"pcp", "Dr. P"}}));
    }

    // copyWith takes an optional id then an optional completed flag; nullopt or an omitted
    // argument keeps the current value, and the original is not changed.
    void copyWithChangesOnlyWhatIsGiven()
    {
        const Patient patient({.id = "p1", .firstName = "Jane", .ros = QStringList{"a"}, .completed = false});
        const Patient completed = patient.copyWith(std::nullopt, true);
        QCOMPARE(completed.id(), QStringLiteral("p1"));
        QVERIFY(completed.completed());
        QCOMPARE(completed.firstName(), patient.firstName());
        QVERIFY(completed.ros()->isSharedWith(*patient.ros())); // a copy shares its lists

        const Patient renamed = patient.copyWith("p2");
        QCOMPARE(renamed.id(), QStringLiteral("p2"));
        QVERIFY(!renamed.completed());
        QCOMPARE(patient.id(), QStringLiteral("p1"));
    }

    // Element order, one microsecond and an empty list versus an absent one each break equality;
    // equal records hash alike under one seed.
    void equalityComparesElementByElement()
    {
        const PatientFields fields{.id = "p1", .ros = QStringList{"a", "b"}, .createdAt = readTime};
        PatientFields reordered = fields;
        reordered.ros = QStringList{"b", "a"};
        PatientFields laterByAMicrosecond = fields;
        laterByAMicrosecond.createdAt = LocalDateTime::fromMicrosecondsSinceEpoch(readTime.microsecondsSinceEpoch() + 1);
        PatientFields absentInsteadOfEmpty = fields;
        // physicalExam is absent in fields, so setting it to an empty list makes the records
        // differ.
        absentInsteadOfEmpty.physicalExam = QStringList{};

        QCOMPARE(Patient(fields), Patient(PatientFields(fields)));
        QCOMPARE(qHash(Patient(fields), 3), qHash(Patient(PatientFields(fields)), 3));
        QVERIFY(Patient(fields) != Patient(reordered));
        // This test also needs the reordered lists to hash differently.
        QVERIFY(qHash(Patient(fields)) != qHash(Patient(reordered)));
        QVERIFY(Patient(fields) != Patient(laterByAMicrosecond));
        QVERIFY(Patient(fields) != Patient(absentInsteadOfEmpty));
    }

    // Every field is printed in record order, absent ones as null, lists in brackets, the two
    // flags as false by default, and times with a space separator.
    void textForm()
    {
        const Patient patient({.id = "p1", .firstName = "Jane", .ros = QStringList{"a", "b"}, .createdAt = readTime});
        QCOMPARE(patient.toString(),
                 QStringLiteral("Patient(id: p1, mrn: null, firstName: Jane, lastName: null, birthdate: null, "
                                "phone: null, pcp: null, history: null, ros: [a, b], physicalExam: null, "
                                "procedures: null, reassessments: null, assessmentAndPlan: null, transcripts: null, "
                                "completed: false, isUnidentified: false, createdAt: 2024-03-05 14:07:09.123456, "
                                "updatedAt: null)"));
    }
};

// Runs without a GUI under a core application.
QTEST_GUILESS_MAIN(TestPatient)
#include "test_patient.moc"
