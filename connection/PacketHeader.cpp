/*
 * Turns the 40-byte packet header into bytes and back, builds keepalives and compares replies with
 * their requests. Fields go through PutU32 and GetU32 at fixed offsets, so the layout depends
 * neither on the host's byte order nor on struct padding. writeTo() and parse() must keep the same
 * offsets.
 */
#include "PacketHeader.h"

#include <QtEndian>

#include <cstring>

void PutU32(char *dest, quint32 value)
{
    // Works at any alignment; 40 becomes the bytes 28 00 00 00.
    qToLittleEndian(value, dest);
}

quint32 GetU32(const char *src)
{
    return qFromLittleEndian<quint32>(src);
}

void PacketHeader::writeTo(char *dest) const
{
    PutU32(dest, magic);
    PutU32(dest + 4, length);
    PutU32(dest + 8, command);
    PutU32(dest + 12, flag);
    PutU32(dest + 16, version);
    PutU32(dest + 20, status);
    std::memcpy(dest + 24, reserved.data(), reserved.size());
}

QByteArray PacketHeader::toBytes() const
{
    QByteArray bytes(int(kSize), '\0');
    writeTo(bytes.data());
    return bytes;
}

bool PacketHeader::parse(const char *data, std::size_t size, PacketHeader &out)
{
    // A refused header leaves out untouched. Magic, length and version are copied unjudged, so the
    // caller has to check them.
    if (data == nullptr || size < kSize)
        return false;
    out.magic = GetU32(data);
    out.length = GetU32(data + 4);
    out.command = GetU32(data + 8);
    out.flag = GetU32(data + 12);
    out.version = GetU32(data + 16);
    out.status = GetU32(data + 20);
    std::memcpy(out.reserved.data(), data + 24, out.reserved.size());
    return true;
}

void WriteKeepalive(char *dest, quint32 command)
{
    // The defaults supply the rest: length 40, flag 1, version 256, status 0.
    PacketHeader header;
    header.command = command;
    header.writeTo(dest);
}

QByteArray BuildKeepalive(quint32 command)
{
    QByteArray bytes(int(PacketHeader::kSize), '\0');
    WriteKeepalive(bytes.data(), command);
    return bytes;
}

bool EchoesHeader(const char *request, std::size_t requestSize,
                  const char *reply, std::size_t replySize)
{
    if (request == nullptr || reply == nullptr || requestSize < 20 || replySize < 20)
        return false;
    // magic at 0, then command, flag and version at 8..19; the length at 4 may differ
    return std::memcmp(request, reply, 4) == 0 && std::memcmp(request + 8, reply + 8, 12) == 0;
}

bool EchoesFirst24(const char *request, std::size_t requestSize,
                   const char *reply, std::size_t replySize)
{
    if (request == nullptr || reply == nullptr || requestSize < 24 || replySize < 24)
        return false;
    // Unlike EchoesHeader, this also compares length and status, so a keepalive sent with status 0
    // fails on a reply with any other status.
    return std::memcmp(request, reply, 24) == 0;
}
