/*
 * Builds request packets that carry a serialized message behind the header, and takes the message
 * out of a reply. Both directions count on the same layout, and the overloads pass their bytes on
 * to the pointer versions.
 */
#include "MessagePacket.h"

#include "PacketHeader.h"
#include "PacketReader.h"

#include <cstring>
#include <stdexcept>

namespace {
const std::size_t kBodyOffset = 44;
} // namespace

QByteArray BuildMessagePacket(quint32 command, quint32 flag, const char *message, std::size_t size)
{
    // The length field is a u32, and QByteArray holds at most 2 GiB.
    if (size > std::size_t(0x7FFFFFFF) - kBodyOffset)
        throw std::length_error("message packet: message too large");
    // A 10-byte message gives a 54-byte packet: 54 goes into the header's length, 10 into the
    // count at 40.
    const std::size_t length = kBodyOffset + size;
    QByteArray packet(int(length), '\0');
    char *p = packet.data();

    PacketHeader header;
    header.length = quint32(length);
    header.command = command;
    header.flag = flag;
    header.writeTo(p);
    PutU32(p + 40, quint32(size));
    // An empty message may come with a null pointer, which memcpy must not get.
    if (size != 0)
        std::memcpy(p + kBodyOffset, message, size);
    return packet;
}

QByteArray BuildMessagePacket(quint32 command, quint32 flag, const std::string &message)
{
    return BuildMessagePacket(command, flag, message.data(), message.size());
}

QByteArray BuildMessagePacket(quint32 command, quint32 flag, const QByteArray &message)
{
    return BuildMessagePacket(command, flag, message.constData(), std::size_t(message.size()));
}

QByteArray BuildBareRequest(quint32 command, quint32 flag)
{
    PacketHeader header;
    header.command = command;
    header.flag = flag;
    return header.toBytes();
}

QByteArray ReadMessageBytes(const char *reply, std::size_t received)
{
    PacketReader reader = PacketReader::forPacket(reply, received, 40);
    const quint32 n = reader.ReadU32();
    // Reading the count has moved the reader to 44: in a 54-byte packet 10 bytes remain, so a
    // count of 10 passes and 11 throws. The second limit keeps the cast to int from overflowing.
    if (quint64(n) > reader.remaining() || n > 0x7FFFFFFFu)
        throw std::out_of_range("packageex out of range");
    return QByteArray(reply + kBodyOffset, int(n));
}

QByteArray ReadMessageBytes(const QByteArray &reply)
{
    return ReadMessageBytes(reply.constData(), std::size_t(reply.size()));
}
