// The standard message and method codecs against byte tables written from the format's public
// description: type bytes 0 null, 1 true, 2 false, 3 int32, 4 int64, 6 float64 (aligned to 8
// from the message start), 7 UTF-8 text, 12 list, 13 map; sizes in one byte below 254, else
// 254 + uint16 or 255 + uint32, all little-endian.

#include "platform/channel/channel_exceptions.h"
#include "platform/channel/standard_message_codec.h"
#include "platform/channel/standard_method_codec.h"

#include <QRandomGenerator>
#include <QtTest>

#include <limits>

using namespace kelvo;

namespace {

// Spaces are stripped so the byte tables can be written in groups, one field per group; fromHex
// converts what is left.
QByteArray hex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// "07" + size bytes + `length` letters 'a'.
QByteArray textOfLength(const char *sizeHex, int length)
{
    // The size bytes are passed already encoded, so a caller can pick the one-, three- or
    // five-byte size form.
    return hex("07") + hex(sizeHex) + QByteArray(length, 'a');
}

ChannelValue::Map map(std::initializer_list<std::pair<ChannelValue, ChannelValue>> entries)
{
    return ChannelValue::Map(entries);
}

// Wraps the value depth times, each list holding the previous value as its only item; a depth of 0
// gives null.
ChannelValue nestedLists(int depth)
{
    ChannelValue value;
    for (int i = 0; i < depth; ++i)
        value = ChannelValue::List{value};
    return value;
}

QByteArray nestedListBytes(int depth)
{
    // Each level is the header of a list of size 1, and a single null ends the innermost list,
    // matching nestedLists(depth).
    return hex("0c01").repeated(depth) + hex("00");
}

} // namespace

namespace QTest {
// QCOMPARE on two ChannelValues prints both sides through this specialization; qstrdup returns a
// new[] copy that QTest deletes.
template<>
char *toString(const ChannelValue &value)
{
    return qstrdup(toDebugString(value).toUtf8().constData());
}
} // namespace QTest

class TestStandardCodec : public QObject
{
    Q_OBJECT

private slots:
    void valueBytes_data();
    void valueBytes();
    void methodCallBytes_data();
    void methodCallBytes();
    void successEnvelopeBytes_data();
    void successEnvelopeBytes();
    void errorEnvelopeBytes_data();
    void errorEnvelopeBytes();
    void malformedMessage_data();
    void malformedMessage();
    void everyTruncationIsAnError();
    void randomBytesNeverCrash();
    void malformedEnvelope_data();
    void malformedEnvelope();
    void malformedMethodCall_data();
    void malformedMethodCall();
};

void TestStandardCodec::valueBytes_data()
{
    QTest::addColumn<ChannelValue>("value");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("null") << ChannelValue() << hex("00");
    QTest::newRow("true") << ChannelValue(true) << hex("01");
    QTest::newRow("false") << ChannelValue(false) << hex("02");
    QTest::newRow("int 0") << ChannelValue(0) << hex("03 00000000");
    QTest::newRow("int 1") << ChannelValue(1) << hex("03 01000000");
    // Two's complement in little-endian order makes all four bytes ff.
    QTest::newRow("int -1") << ChannelValue(-1) << hex("03 ffffffff");
    // The encoder picks int32 whenever the value fits, even when the ChannelValue is built from a
    // qint64.
    QTest::newRow("int32 max") << ChannelValue(qint64(2147483647)) << hex("03 ffffff7f");
    QTest::newRow("int32 min") << ChannelValue(qint64(-2147483648LL)) << hex("03 00000080");
    // 2147483648 is one past the int32 range, so it takes type 4 and eight bytes.
    QTest::newRow("int32 max + 1 is int64") << ChannelValue(qint64(2147483648LL)) << hex("04 00000080 00000000");
    QTest::newRow("int32 min - 1 is int64") << ChannelValue(qint64(-2147483649LL)) << hex("04 ffffff7f ffffffff");
    QTest::newRow("int64 max") << ChannelValue(std::numeric_limits<qint64>::max()) << hex("04 ffffffffffffff7f");
    QTest::newRow("int64 min") << ChannelValue(std::numeric_limits<qint64>::min()) << hex("04 0000000000000080");
    // A double at the message start: type byte, 7 bytes of padding, then the 8 bytes.
    QTest::newRow("double 1.0") << ChannelValue(1.0) << hex("06 00000000000000 000000000000f03f");
    QTest::newRow("double -2.5") << ChannelValue(-2.5) << hex("06 00000000000000 00000000000004c0");
    // -0.0 keeps its sign bit, so the encoder must not write it as 0.0.
    QTest::newRow("double -0.0") << ChannelValue(-0.0) << hex("06 00000000000000 0000000000000080");
    // A null QString encodes like an empty text: size 0 and no bytes after it.
    QTest::newRow("empty text") << ChannelValue(QString()) << hex("07 00");
    QTest::newRow("text hello") << ChannelValue("hello") << hex("07 05 68656c6c6f");
    // The size is the count of UTF-8 bytes, 2 + 3 = 5, not the two characters.
    QTest::newRow("text size counts UTF-8 bytes") << ChannelValue(QStringLiteral("é€")) << hex("07 05 c3a9 e282ac");
    // 253 is the largest size that fits in the single size byte.
    QTest::newRow("text 253 bytes") << ChannelValue(QString(253, u'a')) << textOfLength("fd", 253);
    // From 254 on, the size is the marker 254 followed by a little-endian uint16; fe 00 reads as
    // 254.
    QTest::newRow("text 254 bytes") << ChannelValue(QString(254, u'a')) << textOfLength("fe fe00", 254);
    QTest::newRow("text 65535 bytes") << ChannelValue(QString(65535, u'a')) << textOfLength("fe ffff", 65535);
    // 65535 is the uint16 limit, so 65536 moves to the marker 255 followed by a uint32, 00 00 01
    // 00 in little-endian order.
    QTest::newRow("text 65536 bytes") << ChannelValue(QString(65536, u'a')) << textOfLength("ff 00000100", 65536);
    QTest::newRow("empty list") << ChannelValue(ChannelValue::List{}) << hex("0c 00");
    QTest::newRow("list int and text") << ChannelValue(ChannelValue::List{1, "a"}) << hex("0c 02 03 01000000 07 01 61");
    // After "0c 02 01 06" the double sits at offset 4: 4 bytes of padding bring it to 8.
    QTest::newRow("double aligned after other bytes")
        << ChannelValue(ChannelValue::List{true, 1.5}) << hex("0c 02 01 06 00000000 000000000000f83f");
    // Already aligned: "0c 02 07 03 616263 06" leaves the double at offset 8, no padding.
    QTest::newRow("double needing no padding")
        << ChannelValue(ChannelValue::List{"abc", 2.0}) << hex("0c 02 07 03 616263 06 0000000000000040");
    // List sizes use the same size forms as text, so 254 items take the three-byte form.
    QTest::newRow("list of 254 nulls") << ChannelValue(ChannelValue::List(254)) << hex("0c fe fe00") + QByteArray(254, '\0');
    QTest::newRow("empty map") << ChannelValue(ChannelValue::Map{}) << hex("0d 00");
    // Entries keep their order and keys need not be text. The double's type byte is the sixth
    // byte, so two padding bytes bring the value to offset 8.
    QTest::newRow("map in order, keys of any type")
        << ChannelValue(map({{"k", 2.5}, {7, nullptr}}))
        << hex("0d 02 07 01 6b 06 0000 0000000000000440 03 07000000 00");
    QTest::newRow("nested list and map")
        << ChannelValue(ChannelValue::List{map({{"a", ChannelValue::List{false, map({})}}}), "z"})
        << hex("0c 02 0d 01 07 01 61 0c 02 02 0d 00 07 01 7a");
    // 100 levels stay within the decoder's depth limit; the malformed table tries maxDepth + 1.
    QTest::newRow("100 nested lists") << nestedLists(100) << nestedListBytes(100);
}

void TestStandardCodec::valueBytes()
{
    QFETCH(ChannelValue, value);
    QFETCH(QByteArray, bytes);
    // Comparing spaced hex makes a mismatch print readably, and decoding the same table checks the
    // other direction.
    QCOMPARE(StandardMessageCodec::encodeMessage(value).toHex(' '), bytes.toHex(' '));
    QCOMPARE(StandardMessageCodec::decodeMessage(bytes), value);
}

void TestStandardCodec::methodCallBytes_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<ChannelValue>("arguments");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("no argument") << "checkAccessibility" << ChannelValue()
                                 << hex("07 12 636865636b4163636573736962696c697479 00");
    QTest::newRow("text argument") << "openSettings" << ChannelValue("microphone")
                                   << hex("07 0c 6f70656e53657474696e6773 07 0a 6d6963726f70686f6e65");
    // The argument's double is aligned from the start of the whole call.
    QTest::newRow("double argument") << "m" << ChannelValue(0.5) << hex("07 01 6d 06 00000000 000000000000e03f");
}

void TestStandardCodec::methodCallBytes()
{
    QFETCH(QString, method);
    QFETCH(ChannelValue, arguments);
    QFETCH(QByteArray, bytes);
    const MethodCall call{method, arguments};
    QCOMPARE(StandardMethodCodec::encodeMethodCall(call).toHex(' '), bytes.toHex(' '));
    const MethodCall decoded = StandardMethodCodec::decodeMethodCall(bytes);
    QCOMPARE(decoded.method, method);
    QCOMPARE(decoded.arguments, arguments);
}

void TestStandardCodec::successEnvelopeBytes_data()
{
    QTest::addColumn<ChannelValue>("result");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("true") << ChannelValue(true) << hex("00 01");
    QTest::newRow("false") << ChannelValue(false) << hex("00 02");
    QTest::newRow("empty answer") << ChannelValue() << hex("00 00");
    // The envelope byte counts towards the double's alignment.
    QTest::newRow("double") << ChannelValue(1.0) << hex("00 06 000000000000 000000000000f03f");
    QTest::newRow("list") << ChannelValue(ChannelValue::List{"a"}) << hex("00 0c 01 07 01 61");
}

void TestStandardCodec::successEnvelopeBytes()
{
    QFETCH(ChannelValue, result);
    QFETCH(QByteArray, bytes);
    QCOMPARE(StandardMethodCodec::encodeSuccessEnvelope(result).toHex(' '), bytes.toHex(' '));
    QCOMPARE(StandardMethodCodec::decodeEnvelope(bytes), result);
}

void TestStandardCodec::errorEnvelopeBytes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message"); // a null QString stands for no message
    QTest::addColumn<ChannelValue>("details");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("encodes"); // false: a form we only read

    QTest::newRow("code, message, no details") << "E" << "m" << ChannelValue() << hex("01 07 01 45 07 01 6d 00") << true;
    QTest::newRow("no message") << "E" << QString() << ChannelValue() << hex("01 07 01 45 00 00") << true;
    QTest::newRow("details") << "DENIED" << "no" << ChannelValue(map({{"n", 3}}))
                             << hex("01 07 06 44454e494544 07 02 6e6f 0d 01 07 01 6e 03 03000000") << true;
    // Code, null message and type byte come to six bytes, so two padding bytes reach offset 8.
    QTest::newRow("double details aligned from the envelope start")
        << "E" << QString() << ChannelValue(0.25) << hex("01 07 01 45 00 06 0000 000000000000d03f") << true;
    // An error envelope may carry a fourth item after the details, text or null; decoding accepts
    // it, and encodeErrorEnvelope takes no argument that could write it.
    QTest::newRow("with stack trace") << "E" << "m" << ChannelValue() << hex("01 07 01 45 07 01 6d 00 07 01 73") << false;
    QTest::newRow("with null stack trace") << "E" << "m" << ChannelValue() << hex("01 07 01 45 07 01 6d 00 00") << false;
}

void TestStandardCodec::errorEnvelopeBytes()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(ChannelValue, details);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, encodes);

    // A null message in the table stands for a null item in the envelope, which decodes to
    // nullopt.
    const std::optional<QString> expectedMessage = message.isNull() ? std::nullopt : std::optional(message);
    if (encodes)
        QCOMPARE(StandardMethodCodec::encodeErrorEnvelope(code, expectedMessage, details).toHex(' '), bytes.toHex(' '));
    try {
        StandardMethodCodec::decodeEnvelope(bytes);
        QFAIL("an error envelope must throw");
    } catch (const PlatformException &error) {
        QCOMPARE(error.code(), code);
        QCOMPARE(error.message(), expectedMessage);
        QCOMPARE(error.details(), details);
    }
}

void TestStandardCodec::malformedMessage_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("int32 cut short") << hex("03 0000");
    QTest::newRow("int64 cut short") << hex("04 00000000");
    // The bytes end inside the padding, before any of the double's eight bytes.
    QTest::newRow("double padding cut short") << hex("06 000000");
    QTest::newRow("double cut short") << hex("06 00000000000000 0000f03f");
    QTest::newRow("text shorter than its size") << hex("07 05 6162");
    QTest::newRow("uint16 size cut short") << hex("07 fe 01");
    QTest::newRow("uint32 size cut short") << hex("07 ff 000000");
    // The uint32 size goes far past the single byte that follows, so decoding must throw instead
    // of reading past the end.
    QTest::newRow("huge text size") << hex("07 ff ffffffff 61");
    QTest::newRow("bad UTF-8") << hex("07 02 c328");
    QTest::newRow("list shorter than its size") << hex("0c 02 01");
    // The sizes of lists and maps are checked against the remaining input the same way the size of
    // a text is.
    QTest::newRow("huge list size") << hex("0c ff ffffffff 00 00");
    QTest::newRow("huge map size") << hex("0d ff ffffff7f 00 00 00");
    QTest::newRow("map entry without value") << hex("0d 01 07 01 61");
    // Type bytes outside the header's list, such as 5, 8 and ff, must throw rather than be
    // skipped.
    QTest::newRow("unsupported type 5") << hex("05 00");
    QTest::newRow("unsupported byte list") << hex("08 01 61");
    QTest::newRow("unknown type 0xff") << hex("ff");
    // A complete value followed by more bytes is refused, so a message must end exactly where its
    // value ends.
    QTest::newRow("trailing bytes") << hex("01 01");
    // One level past StandardMessageReader::maxDepth must throw, which keeps nesting bounded.
    QTest::newRow("nesting too deep") << nestedListBytes(StandardMessageReader::maxDepth + 1);
    // 100000 list headers and no final value; the test requires only that decoding throws
    // ChannelFormatException.
    QTest::newRow("deep nesting, cut short") << hex("0c01").repeated(100000);
}

void TestStandardCodec::malformedMessage()
{
    QFETCH(QByteArray, bytes);
    QVERIFY_THROWS_EXCEPTION(ChannelFormatException, StandardMessageCodec::decodeMessage(bytes));
}

void TestStandardCodec::everyTruncationIsAnError()
{
    // Every value is self-delimiting, so no proper prefix of a message is a message.
    const ChannelValue value = ChannelValue::List{
        nullptr, true, 70000, qint64(1) << 40, 3.25, QString(300, u'x'),
        map({{"nested", ChannelValue::List{1.0, QStringLiteral("ü"), map({{false, -7}})}}}),
    };
    const QByteArray bytes = StandardMessageCodec::encodeMessage(value);
    QCOMPARE(StandardMessageCodec::decodeMessage(bytes), value);
    // Tries every length from 0 up to one short of the whole message.
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        const QByteArray prefix = bytes.left(length);
        QVERIFY_THROWS_EXCEPTION(ChannelFormatException, StandardMessageCodec::decodeMessage(prefix));
    }
}

void TestStandardCodec::randomBytesNeverCrash()
{
    // Garbage either decodes or throws the codec's own error; nothing else may happen.
    QRandomGenerator random(20240611);
    int decoded = 0;
    int refused = 0;
    for (int round = 0; round < 20000; ++round) {
        // Between 1 and 39 bytes; leaving them uninitialized is harmless because the loop writes
        // each one.
        QByteArray bytes(random.bounded(1, 40), Qt::Uninitialized);
        for (char &byte : bytes) {
            // Mostly valid type bytes, so decoding goes deep enough to matter.
            static const char types[] = {0, 1, 2, 3, 4, 6, 7, 12, 13};
            // When bounded(3) is nonzero, about two rounds in three, the byte is a known type
            // byte; otherwise it is any byte.
            byte = random.bounded(3) ? types[random.bounded(int(sizeof types))] : char(random.bounded(256));
        }
        try {
            StandardMessageCodec::decodeMessage(bytes);
            ++decoded;
        } catch (const ChannelFormatException &) {
            ++refused;
        }
        try {
            // The same bytes also go to the method-call and envelope decoders; only the codec's
            // own exceptions may come out.
            StandardMethodCodec::decodeMethodCall(bytes);
        } catch (const ChannelFormatException &) {
        }
        try {
            StandardMethodCodec::decodeEnvelope(bytes);
        } catch (const ChannelFormatException &) {
        } catch (const PlatformException &) {
        }
    }
    // Both counts above zero show that the inputs reached both outcomes, not only one of them.
    QVERIFY(decoded > 0);
    QVERIFY(refused > 0);
}

void TestStandardCodec::malformedEnvelope_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("unknown envelope byte") << hex("02 00");
    QTest::newRow("success without value") << hex("00");
    QTest::newRow("success with trailing bytes") << hex("00 01 01");
    // The error code must be text; here it is null.
    QTest::newRow("error code not text") << hex("01 00 00 00");
    QTest::newRow("error message an int") << hex("01 07 01 45 03 01000000 00");
    QTest::newRow("error cut short") << hex("01 07 01 45");
    // The optional fourth item may be text or null, but not an int.
    QTest::newRow("error stack trace an int") << hex("01 07 01 45 00 00 03 01000000");
    // After the null fourth item, one byte is left over.
    QTest::newRow("error with trailing bytes") << hex("01 07 01 45 00 00 00 00");
}

void TestStandardCodec::malformedEnvelope()
{
    QFETCH(QByteArray, bytes);
    QVERIFY_THROWS_EXCEPTION(ChannelFormatException, StandardMethodCodec::decodeEnvelope(bytes));
}

void TestStandardCodec::malformedMethodCall_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("method name not text") << hex("03 01000000 00");
    // A call needs its argument even when that argument is null; here the bytes end after the
    // name.
    QTest::newRow("no argument") << hex("07 01 6d");
    QTest::newRow("trailing bytes") << hex("07 01 6d 00 00");
}

void TestStandardCodec::malformedMethodCall()
{
    QFETCH(QByteArray, bytes);
    QVERIFY_THROWS_EXCEPTION(ChannelFormatException, StandardMethodCodec::decodeMethodCall(bytes));
}

QTEST_GUILESS_MAIN(TestStandardCodec)
#include "test_standard_codec.moc"
