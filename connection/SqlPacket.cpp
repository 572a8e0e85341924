/*
 * Packs SQL text into a binary request and takes the service's reply apart. SqlReply keeps the
 * reply bytes, reads the status once during construction, and walks the cells with one moving
 * reader; the fixed fields each get a fresh reader, so asking for them never moves the cell
 * cursor.
 */
#include "SqlPacket.h"

#include "PacketHeader.h"

#include <QtEndian>

#include <algorithm>
#include <stdexcept>

QByteArray BuildSqlRequest(const QString &statement)
{
    const int n = statement.size();
    // QByteArray holds at most 2 GiB; a longer QString would overflow the length.
    if (n > (0x7FFFFFFF - int(PacketHeader::kSize) - 6) / 2)
        throw std::length_error("sql packet: statement too large");
    // With the 40-byte header, three units give 40 + 4 + 2 * (3 + 1) = 52 bytes.
    const int length = int(PacketHeader::kSize) + 4 + 2 * (n + 1);
    QByteArray packet(length, '\0');
    char *p = packet.data();

    PacketHeader header;
    header.length = quint32(length);
    header.command = PacketHeader::kSqlCommand;
    header.writeTo(p);
    PutU32(p + 40, quint32(n));
    qToLittleEndian<quint16>(statement.utf16(), n, p + 44);
    // the terminator is already zero
    return packet;
}

namespace {
QByteArray copyPacket(const char *data, std::size_t received)
{
    if (data == nullptr)
        return QByteArray();
    std::size_t size = received;
    // The length field fills bytes 4 to 7, so it needs eight received bytes. Of 100 received, a
    // length of 60 keeps 60 and a length of 200 keeps 100.
    if (received >= 8)
        size = std::min<std::size_t>(received, GetU32(data + 4));
    return QByteArray(data, int(std::min<std::size_t>(size, 0x7FFFFFFF)));
}
} // namespace

// m_cells is made from m_bytes, so m_bytes must stay declared before it in the class.
SqlReply::SqlReply(const QByteArray &reply)
    : m_bytes(reply),
      m_cells(readerAt(PacketReader::kRowsOffset))
{
    m_status = readerAt(20).ReadU32();
}

SqlReply::SqlReply(const char *data, std::size_t received)
    : SqlReply(copyPacket(data, received))
{
}

PacketReader SqlReply::readerAt(std::size_t offset) const
{
    return PacketReader::forPacket(m_bytes.constData(), std::size_t(m_bytes.size()), offset);
}

QString SqlReply::errorText() const
{
    return readerAt(PacketReader::kErrorTextOffset).ReadText(PacketReader::kTextLimit);
}

// Meaningful only when ok(): an error reply has its text at this same offset.
quint32 SqlReply::rowCount() const
{
    return readerAt(40).ReadU32();
}

quint32 SqlReply::columnCount() const
{
    return readerAt(44).ReadU32();
}

QString SqlReply::readText(std::size_t limit)
{
    return m_cells.ReadText(limit);
}

quint32 SqlReply::readU32()
{
    return m_cells.ReadU32();
}

QString SqlQuoted(const QString &value)
{
    QString doubled = value;
    // O'Neil ends up as 'O''Neil'.
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}
