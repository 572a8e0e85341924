/*
 * Reads numbers and counted UTF-16 texts from a received packet, moving a cursor forward. Each
 * read passes through need(), which throws std::out_of_range before a byte beyond the packet's end
 * is touched. That end is the smaller of the header's length field and the bytes received: length
 * 100 with 60 received gives 60.
 */
#include "PacketReader.h"

#include "PacketHeader.h"

#include <QtEndian>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {
const char kOverrun[] = "packageex out of range";
const char kTooLong[] = "package out of range";
} // namespace

PacketReader::PacketReader(const char *data, quint64 lengthField, std::size_t received,
                           std::size_t cursor)
    : m_data(data),
      m_end(data == nullptr ? 0 : std::size_t(std::min<quint64>(lengthField, received))),
      m_cursor(cursor)
{
}

PacketReader PacketReader::forPacket(const char *data, std::size_t received, std::size_t cursor)
{
    // With fewer than 8 bytes there is no length field to read; the end becomes 0 and any read of
    // one byte or more throws.
    const quint64 lengthField = (data != nullptr && received >= 8) ? GetU32(data + 4) : 0;
    return PacketReader(data, lengthField, received, cursor);
}

void PacketReader::need(std::size_t offset, quint64 bytes) const
{
    // Compared as "bytes left", so nothing here can wrap around.
    const quint64 left = offset < m_end ? quint64(m_end - offset) : 0;
    if (bytes > left)
        throw std::out_of_range(kOverrun);
}

quint32 PacketReader::peekU32(std::size_t offset) const
{
    need(offset, 4);
    return GetU32(m_data + offset);
}

quint32 PacketReader::ReadU32(quint32 &out)
{
    // The cursor moves only after the peek succeeded, so a throw leaves it in place.
    out = peekU32(m_cursor);
    m_cursor += 4;
    return out;
}

quint32 PacketReader::ReadU32()
{
    quint32 value = 0;
    return ReadU32(value);
}

PacketReader &PacketReader::ReadWChars(char16_t *dest, quint64 m)
{
    // Keeps 2 * m from wrapping around in 64 bits, which would let a huge count pass need().
    if (m > (quint64(1) << 62))
        throw std::out_of_range(kOverrun);
    need(m_cursor, 2 * m);
    const char *src = m_data + m_cursor;
    for (quint64 i = 0; i < m; ++i)
        dest[i] = char16_t(qFromLittleEndian<quint16>(src + 2 * i));
    m_cursor += std::size_t(2 * m);
    return *this;
}

std::size_t PacketReader::checkedText(std::size_t limit) const
{
    const quint64 n = peekU32(m_cursor);
    // The count leaves out the terminating zero, so limit 4 admits n = 3 and refuses n = 4. The
    // sum is 64-bit, so a count of 0xFFFFFFFF cannot wrap to 0.
    if (n + 1 > limit)
        throw std::out_of_range(kTooLong);
    need(m_cursor + 4, 2 * (n + 1));
    return std::size_t(n);
}

PacketReader &PacketReader::ReadString(char16_t *dest, std::size_t limit)
{
    const std::size_t n = checkedText(limit);
    m_cursor += 4;
    return ReadWChars(dest, n + 1);
}

PacketReader &PacketReader::ReadText(QString &out, std::size_t limit)
{
    const std::size_t n = checkedText(limit);
    // Allocated only after the count has passed both the limit and the bytes present, so a bogus
    // count cannot ask for a huge buffer.
    std::vector<char16_t> units(n + 1);
    m_cursor += 4;
    ReadWChars(units.data(), n + 1);
    // The destination is a zero-terminated text: it ends at the first zero.
    const auto zero = std::find(units.begin(), units.begin() + n, char16_t(0));
    // Raw units: no byte-order mark handling, every unit kept as it came.
    out = QString(reinterpret_cast<const QChar *>(units.data()), int(zero - units.begin()));
    return *this;
}

QString PacketReader::ReadText(std::size_t limit)
{
    QString text;
    ReadText(text, limit);
    return text;
}
