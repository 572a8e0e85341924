#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <cstddef>

// The 40-byte little-endian header in front of every packet to and from a service.
struct PacketHeader
{
    static constexpr std::size_t kSize = 40;
    static constexpr quint32 kMagic = 0x2E727462;   // the bytes "btr." read as a little-endian u32
    static constexpr quint32 kVersion = 256;
    static constexpr quint32 kFlagDefault = 1;
    static constexpr quint32 kFlagSession = 6;      // login, game-list transfer, console heartbeat
    static constexpr quint32 kKeepaliveDb = 0x101;  // also the console keepalive
    static constexpr quint32 kSqlCommand = 0x102;

    quint32 magic = kMagic;
    quint32 length = kSize;
    quint32 command = 0;
    quint32 flag = kFlagDefault;
    quint32 version = kVersion;
    quint32 status = 0;
    std::array<quint8, 16> reserved{};

    // Writes the 40 bytes to dest, which must hold at least kSize bytes.
    void writeTo(char *dest) const;
    QByteArray toBytes() const;

    // Reads a header from the first 40 bytes; false when fewer arrived.
    static bool parse(const char *data, std::size_t size, PacketHeader &out);
};

// Little-endian helpers for the wire; dest/src must hold 4 bytes.
void PutU32(char *dest, quint32 value);
quint32 GetU32(const char *src);

// A keepalive: a bare header with the service's keepalive command.
QByteArray BuildKeepalive(quint32 command);
void WriteKeepalive(char *dest, quint32 command);

// Reply check of pooled requests: magic, command, flag and version equal.
// False when either side is shorter than those 20 bytes.
bool EchoesHeader(const char *request, std::size_t requestSize,
                  const char *reply, std::size_t replySize);

// Reply check of keepalives: the first 24 bytes (up to and with the status) equal.
bool EchoesFirst24(const char *request, std::size_t requestSize,
                   const char *reply, std::size_t replySize);
