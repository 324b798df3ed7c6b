/*
 * Encodes ChannelValue trees into the standard message codec's bytes and decodes them back. The
 * writer appends a type byte per value, then its payload: little-endian numbers, doubles aligned
 * to 8 bytes from the buffer start, and size-prefixed UTF-8 texts, lists and maps with their
 * elements written recursively. The reader walks the same layout with a cursor, checking before
 * each read that enough bytes remain and throwing ChannelFormatException with the position on any
 * mismatch.
 */
#include "platform/channel/standard_message_codec.h"

#include "platform/channel/channel_exceptions.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace kelvo {

namespace {

// Type bytes of the standard message codec.
enum TypeByte : quint8 {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    Float64 = 6,
    String = 7,
    List = 12,
    Map = 13,
};

// Sizes below this fit in the size byte itself; 254 and 255 announce a uint16 and a uint32.
constexpr quint32 maxByteSize = 253;
constexpr quint8 uint16SizeMarker = 254;
constexpr quint8 uint32SizeMarker = 255;

} // namespace

// ---- writer

void StandardMessageWriter::writeByte(quint8 byte)
{
    m_bytes.append(char(byte));
}

template<typename T>
void StandardMessageWriter::writeLittleEndian(T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    m_bytes.append(raw, sizeof(T));
}

void StandardMessageWriter::writeSize(qsizetype size)
{
    // Sizes are unsigned 32-bit on the wire; a negative or larger size is refused before any byte
    // is written.
    if (size < 0 || quint64(size) > std::numeric_limits<quint32>::max())
        throw ChannelFormatException(QStringLiteral("Size %1 does not fit the message format").arg(size));
    // E.g. 200 is one byte, 1000 is 254 then two bytes, and 70000 is 255 then four bytes.
    if (size <= qsizetype(maxByteSize)) {
        writeByte(quint8(size));
    } else if (size <= 0xffff) {
        writeByte(uint16SizeMarker);
        writeLittleEndian(quint16(size));
    } else {
        writeByte(uint32SizeMarker);
        writeLittleEndian(quint32(size));
    }
}

void StandardMessageWriter::alignTo(int alignment)
{
    // Pads with zeros up to the next multiple; a 5-byte buffer with alignment 8 gets (8 - 5) % 8 =
    // 3 bytes, an aligned one (8 - 0) % 8 = 0.
    const qsizetype padding = (alignment - m_bytes.size() % alignment) % alignment;
    m_bytes.append(padding, '\0');
}

void StandardMessageWriter::writeValue(const ChannelValue &value)
{
    switch (value.type()) {
    case ChannelValue::Type::Null:
        writeByte(Null);
        return;
    case ChannelValue::Type::Bool:
        writeByte(value.toBool() ? True : False);
        return;
    case ChannelValue::Type::Integer: {
        const qint64 n = value.toInteger();
        // Integers in the 32-bit range take the short form, so 5 costs 5 bytes and 2^40 costs 9;
        // the reader widens both to qint64, so the choice is invisible after decoding.
        if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max()) {
            writeByte(Int32);
            writeLittleEndian(qint32(n));
        } else {
            writeByte(Int64);
            writeLittleEndian(n);
        }
        return;
    }
    case ChannelValue::Type::Double: {
        writeByte(Float64);
        // Padding follows the type byte and is counted from this buffer's start, so the reader
        // must align from the message start the same way.
        alignTo(8);
        const double d = value.toDouble();
        quint64 bits;
        // The bits are copied rather than converted, so NaN payloads and the sign of zero survive.
        std::memcpy(&bits, &d, sizeof bits);
        writeLittleEndian(bits);
        return;
    }
    case ChannelValue::Type::Text: {
        const QByteArray utf8 = value.toText().toUtf8();
        writeByte(String);
        writeSize(utf8.size());
        m_bytes.append(utf8);
        return;
    }
    case ChannelValue::Type::List:
        writeByte(List);
        writeSize(value.toList().size());
        for (const ChannelValue &item : value.toList())
            writeValue(item);
        return;
    case ChannelValue::Type::Map:
        writeByte(Map);
        writeSize(value.toMap().size());
        // Keys and values alternate in the map's own order, with no sorting or duplicate check.
        for (const auto &[key, item] : value.toMap()) {
            writeValue(key);
            writeValue(item);
        }
        return;
    }
}

// ---- reader

void StandardMessageReader::fail(const QString &reason) const
{
    throw ChannelFormatException(QStringLiteral("Malformed channel message at byte %1 of %2: %3")
                                     .arg(m_position)
                                     .arg(m_bytes.size())
                                     .arg(reason));
}

void StandardMessageReader::need(qsizetype count, const char *what) const
{
    // Compares against what is left instead of adding to the position, so a huge count cannot
    // overflow; a negative count also fails.
    if (count < 0 || count > m_bytes.size() - m_position)
        fail(QStringLiteral("truncated %1 (%2 bytes needed, %3 left)")
                 .arg(QLatin1String(what))
                 .arg(count)
                 .arg(m_bytes.size() - m_position));
}

template<typename T>
T StandardMessageReader::readLittleEndian()
{
    need(sizeof(T), "number");
    const T value = qFromLittleEndian<T>(m_bytes.constData() + m_position);
    m_position += sizeof(T);
    return value;
}

quint8 StandardMessageReader::readByte()
{
    need(1, "byte");
    return quint8(m_bytes.at(m_position++));
}

quint32 StandardMessageReader::readSize()
{
    const quint8 first = readByte();
    // Mirrors writeSize, though non-minimal forms such as 254 followed by a uint16 of 5 are
    // accepted too.
    if (first < uint16SizeMarker)
        return first;
    if (first == uint16SizeMarker)
        return readLittleEndian<quint16>();
    return readLittleEndian<quint32>();
}

void StandardMessageReader::alignTo(int alignment)
{
    // Padding is computed from the position in the whole message, matching the writer's alignment
    // to its buffer start.
    const qsizetype padding = (alignment - m_position % alignment) % alignment;
    need(padding, "alignment padding");
    m_position += padding;
}

void StandardMessageReader::expectEnd() const
{
    if (!atEnd())
        fail(QStringLiteral("%1 unexpected trailing bytes").arg(m_bytes.size() - m_position));
}

ChannelValue StandardMessageReader::readValue()
{
    return readValue(0);
}

ChannelValue StandardMessageReader::readValue(int depth)
{
    // Kept so that an unknown type byte is reported at its own position rather than after it.
    const qsizetype start = m_position;
    const quint8 type = readByte();
    switch (type) {
    case Null:
        return {};
    case True:
        return true;
    case False:
        return false;
    case Int32:
        return qint64(readLittleEndian<qint32>());
    case Int64:
        return readLittleEndian<qint64>();
    case Float64: {
        alignTo(8);
        const quint64 bits = readLittleEndian<quint64>();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case String: {
        const quint32 size = readSize();
        // The claimed byte count is checked before decoding, so a false size fails as truncation.
        need(size, "string");
        // Stateless, so an incomplete sequence at the end of the slice counts as an error instead
        // of being held for a later call; hasError then rejects any invalid byte.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(QByteArrayView(m_bytes.constData() + m_position, size));
        if (decoder.hasError())
            fail(QStringLiteral("string is not valid UTF-8"));
        m_position += size;
        return text;
    }
    case List:
    case Map: {
        // The top value reads at depth 0 and each container's elements one deeper, which bounds
        // the recursion to maxDepth nested lists and maps.
        if (depth >= maxDepth)
            fail(QStringLiteral("lists and maps nested deeper than %1").arg(maxDepth));
        const quint32 size = readSize();
        // Every value takes at least one byte: a size beyond what is left is a lie, and
        // must not make us reserve memory for it.
        const qsizetype valuesNeeded = qsizetype(size) * (type == Map ? 2 : 1);
        // E.g. a map claiming 10 entries needs at least 20 bytes after its size.
        if (valuesNeeded > m_bytes.size() - m_position)
            fail(QStringLiteral("%1 of %2 entries cannot fit in the bytes left")
                     .arg(type == Map ? QStringLiteral("map") : QStringLiteral("list"))
                     .arg(size));
        if (type == List) {
            ChannelValue::List items;
            items.reserve(size);
            for (quint32 i = 0; i < size; ++i)
                items.append(readValue(depth + 1));
            return items;
        }
        ChannelValue::Map entries;
        entries.reserve(size);
        for (quint32 i = 0; i < size; ++i) {
            ChannelValue key = readValue(depth + 1);
            ChannelValue item = readValue(depth + 1);
            entries.append({std::move(key), std::move(item)});
        }
        return entries;
    }
    default:
        m_position = start;
        fail(QStringLiteral("unsupported type byte %1").arg(type));
    }
}

// ---- codec

QByteArray StandardMessageCodec::encodeMessage(const ChannelValue &value)
{
    StandardMessageWriter writer;
    writer.writeValue(value);
    return writer.bytes();
}

ChannelValue StandardMessageCodec::decodeMessage(const QByteArray &message)
{
    StandardMessageReader reader(message);
    ChannelValue value = reader.readValue();
    // Bytes left after the top-level value are an error, so each message holds exactly one value.
    reader.expectEnd();
    return value;
}

} // namespace kelvo
