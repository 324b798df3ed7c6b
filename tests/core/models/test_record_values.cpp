// The values the records are built from: local date-times at microsecond precision, their
// conversion to and from the database's time stamps, and surrogate-safe shortening of texts.
#include "platform/async/manual_clock.h"
#include "core/models/local_date_time.h"
#include "core/models/record_format_error.h"
#include "core/models/timestamp_nullable_converter.h"
#include "core/models/truncate_utf16.h"

#include "model_test_support.h"

using kelvo::LocalDateTime;
using kelvo::TimestampNullableConverter;
using kelvo::firestore::Timestamp;
using kelvo::firestore::Value;

class TestRecordValues : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a count of microseconds since the epoch with the ISO form and the display
    // text expected for it in the local zone.
    void localDateTimeTexts_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("text");
        // Local time is Kolkata, UTC+05:30.
        QTest::newRow("with microseconds") << qint64(1709627829123456) << "2024-03-05T14:07:09.123456"
                                           << "2024-03-05 14:07:09.123456";
        // With whole milliseconds both forms print three fraction digits, while the row above
        // prints six because a microsecond digit is not zero.
        QTest::newRow("whole milliseconds") << qint64(1709627829120000) << "2024-03-05T14:07:09.120"
                                            << "2024-03-05 14:07:09.120";
        QTest::newRow("epoch") << qint64(0) << "1970-01-01T05:30:00.000" << "1970-01-01 05:30:00.000";
        // One microsecond before the epoch borrows from the seconds and gives 05:29:59.999999
        // rather than a negative fraction.
        QTest::newRow("one microsecond before the epoch") << qint64(-1) << "1970-01-01T05:29:59.999999"
                                                          << "1970-01-01 05:29:59.999999";
        // The expected offset here is 5:53:28, not 5:30, so this row depends on the zone's rules
        // for that era as the system time-zone data gives them.
        QTest::newRow("year 1") << qint64(-62135596800000000) << "0001-01-01T05:53:28.000"
                                << "0001-01-01 05:53:28.000";
    }

    void localDateTimeTexts()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, iso);
        QFETCH(QString, text);
        const LocalDateTime dateTime = LocalDateTime::fromMicrosecondsSinceEpoch(micros);
        QCOMPARE(dateTime.toIso8601(), iso);
        QCOMPARE(dateTime.toString(), text);
    }

    // QDateTime holds only milliseconds, so the conversion floors. 1999 µs gives 1 ms, −1 µs gives
    // −1 ms rather than 0, and −1000 µs is exactly −1 ms.
    void localDateTimeToQDateTimeRoundsTowardsThePast()
    {
        QCOMPARE(LocalDateTime::fromMicrosecondsSinceEpoch(1999).toQDateTime().toMSecsSinceEpoch(), qint64(1));
        QCOMPARE(LocalDateTime::fromMicrosecondsSinceEpoch(-1).toQDateTime().toMSecsSinceEpoch(), qint64(-1));
        QCOMPARE(LocalDateTime::fromMicrosecondsSinceEpoch(-1000).toQDateTime().toMSecsSinceEpoch(), qint64(-1));
        // The converted value is in local time, not UTC.
        QCOMPARE(LocalDateTime::fromMicrosecondsSinceEpoch(5000).toQDateTime().timeSpec(), Qt::LocalTime);

        // Milliseconds become microseconds by multiplying by 1000, and the value converts back
        // unchanged.
        const QDateTime dateTime = QDateTime::fromMSecsSinceEpoch(1709627829123);
        QCOMPARE(LocalDateTime::fromQDateTime(dateTime).microsecondsSinceEpoch(), qint64(1709627829123000));
        QCOMPARE(LocalDateTime::fromQDateTime(dateTime).toQDateTime(), dateTime);
    }

    // now() reads the installed clock, so a manual clock at −2500 ms gives −2 500 000 µs.
    void nowReadsTheClock()
    {
        kelvo::ManualClock clock(QDateTime::fromMSecsSinceEpoch(-2500));
        // The manual clock stays installed while useClock lives, which is until the end of this
        // test.
        const kelvo::ScopedClock useClock(clock);
        QCOMPARE(LocalDateTime::now().microsecondsSinceEpoch(), qint64(-2500000));
    }

    void ordering()
    {
        const auto at = LocalDateTime::fromMicrosecondsSinceEpoch;
        QVERIFY(at(-1) < at(0));
        QVERIFY(at(1) > at(0));
        // Equal values must also hash equally, so they can serve as keys in hashed containers.
        QCOMPARE(at(7), at(7));
        QCOMPARE(qHash(at(7)), qHash(at(7)));
    }

    // Each row gives a stored time stamp, the microseconds read from it and the time stamp written
    // back.
    void converterKeepsMicroseconds_data()
    {
        QTest::addColumn<Timestamp>("timestamp");
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<Timestamp>("written");
        // Reading drops the nanoseconds below a microsecond, so 123456789 ns becomes 123456 µs and
        // writing puts back 123456000 ns.
        QTest::newRow("after the epoch") << Timestamp{1709627829, 123456789} << qint64(1709627829123456)
                                         << Timestamp{1709627829, 123456000};
        // −2 s plus 0.999999 s is −1.000001 s, or −1000001 µs. The seconds carry the sign and the
        // nanoseconds stay non-negative.
        QTest::newRow("before the epoch") << Timestamp{-2, 999999000} << qint64(-1000001) << Timestamp{-2, 999999000};
        // −62135596800 s is the start of year 1 UTC, the earliest value these rows use.
        QTest::newRow("first instant") << Timestamp{-62135596800, 0} << qint64(-62135596800000000)
                                       << Timestamp{-62135596800, 0};
    }

    void converterKeepsMicroseconds()
    {
        QFETCH(Timestamp, timestamp);
        QFETCH(qint64, micros);
        QFETCH(Timestamp, written);
        const std::optional<LocalDateTime> read = TimestampNullableConverter::fromJson(timestamp);
        QVERIFY(read);
        QCOMPARE(read->microsecondsSinceEpoch(), micros);
        QCOMPARE(TimestampNullableConverter::toJson(read), Value(written));
    }

    // A null value reads as no date-time, and no date-time writes a null value.
    void converterNullAndAbsent()
    {
        QVERIFY(!TimestampNullableConverter::fromJson(Value()));
        QVERIFY(TimestampNullableConverter::toJson(std::nullopt).isNull());
    }

    // Each row is a stored value the reader must reject, together with the exact message of the
    // RecordFormatError it throws.
    void converterRejects_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("text") << Value("2024-01-01") << "String is not a Timestamp";
        QTest::newRow("number") << Value(1709627829) << "int is not a Timestamp";
        // 253402300800 s is the first second after year 9999, so it is out of range.
        QTest::newRow("beyond year 9999") << Value(Timestamp{253402300800, 0}) << "Timestamp out of range";
        // Negative nanoseconds are rejected even though the seconds and nanoseconds together would
        // name a valid instant.
        QTest::newRow("negative nanos") << Value(Timestamp{0, -5}) << "Timestamp out of range";
    }

    void converterRejects()
    {
        QFETCH(Value, value);
        QFETCH(QString, message);
        // The converter reports bad input by throwing, so reaching QFAIL means the value was
        // accepted.
        try {
            TimestampNullableConverter::fromJson(value);
            QFAIL("converted");
        } catch (const kelvo::RecordFormatError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    // Each row gives a text, a limit in UTF-16 units and the prefix expected.
    void truncateUtf16_data()
    {
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("maxUnits");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits") << "abc" << qsizetype(3) << "abc";
        QTest::newRow("cut between plain units") << "abcdef" << qsizetype(4) << "abcd";
        // A limit of 4 would end the text after the first half of the pair, so the cut backs off
        // to 3 units.
        QTest::newRow("cut inside a pair backs off") << ("abc" + face + "d") << qsizetype(4) << "abc";
        QTest::newRow("cut after a pair keeps it") << ("abc" + face + "d") << qsizetype(5) << ("abc" + face);
        QTest::newRow("cut before a pair") << ("abc" + face) << qsizetype(3) << "abc";
        QTest::newRow("a pair that does not fit at all") << face << qsizetype(1) << "";
        QTest::newRow("pair ends exactly at the limit") << ("a" + face) << qsizetype(3) << ("a" + face);
        // A high surrogate that no low surrogate follows is kept, because the cut backs off only
        // when it would split a real pair.
        QTest::newRow("lone high surrogate at the cut") << (QString(QChar(0xD83D)) + "xy") << qsizetype(1)
                                                        << QString(QChar(0xD83D));
        // A limit of zero or below gives an empty text.
        QTest::newRow("zero") << "abc" << qsizetype(0) << "";
        QTest::newRow("negative") << "abc" << qsizetype(-1) << "";
    }

    void truncateUtf16()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, maxUnits);
        QFETCH(QString, expected);
        QCOMPARE(kelvo::truncateUtf16(text, maxUnits), expected);
    }

    void truncateUtf16ErrorMessageLength()
    {
        // An error message cut to 500 units whose 500th unit starts a pair.
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
        // 499 plain units followed by the pair put the pair's first half at the 500th unit, so the
        // cut keeps 499 units.
        const QString message = QString(499, QLatin1Char('x')) + face + QStringLiteral("tail");
        const QString cut = kelvo::truncateUtf16(message, 500);
        QCOMPARE(cut.size(), qsizetype(499));
        // Converting to UTF-8 and back gives the same text only when no half pair is left at the
        // end.
        QVERIFY(cut.toUtf8().isValidUtf8());
        QCOMPARE(QString::fromUtf8(cut.toUtf8()), cut);
    }
};

// Runs every private slot as a test, without a GUI application.
QTEST_GUILESS_MAIN(TestRecordValues)
#include "test_record_values.moc"
