#pragma once

#include "platform/channel/channel_value.h"

#include <QByteArray>

namespace kelvo {

// Writes values in the standard message codec's binary form, one after another into one
// buffer. Alignment of doubles is relative to the start of this buffer, as the format wants,
// so a method codec writes its envelope byte and its values through the same writer.
class StandardMessageWriter
{
public:
    void writeByte(quint8 byte);
    void writeValue(const ChannelValue &value);
    const QByteArray &bytes() const { return m_bytes; }

private:
    void writeSize(qsizetype size);
    void alignTo(int alignment);
    template<typename T>
    void writeLittleEndian(T value);

    QByteArray m_bytes;
};

// Reads values back. Every read checks the bytes that are there: truncated input, unknown
// type bytes, malformed UTF-8 and absurd nesting throw ChannelFormatException instead of
// reading past the end.
class StandardMessageReader
{
public:
    explicit StandardMessageReader(const QByteArray &bytes) : m_bytes(bytes) {}

    quint8 readByte();
    ChannelValue readValue();
    bool atEnd() const { return m_position == m_bytes.size(); }
    // Throws unless every byte has been read.
    void expectEnd() const;

    // Deeper nesting of lists and maps than this is refused, so hostile input cannot
    // exhaust the stack.
    static constexpr int maxDepth = 256;

private:
    ChannelValue readValue(int depth);
    quint32 readSize();
    void alignTo(int alignment);
    void need(qsizetype count, const char *what) const;
    template<typename T>
    T readLittleEndian();
    [[noreturn]] void fail(const QString &reason) const;

    QByteArray m_bytes;
    qsizetype m_position = 0;
};

// One value per message.
class StandardMessageCodec
{
public:
    static QByteArray encodeMessage(const ChannelValue &value);
    static ChannelValue decodeMessage(const QByteArray &message);
};

} // namespace kelvo
