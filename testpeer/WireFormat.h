#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The packet framing of the cafe services, written here independently of the
// client's own packet code so that a fault in one shows up against the other.
namespace testpeer::wire {

constexpr int HeaderSize = 40;
constexpr std::uint32_t Magic = 0x2E727462; // the bytes "btr." read little-endian
constexpr std::uint32_t Version = 256;
constexpr std::uint32_t SqlCommand = 0x102;
constexpr std::uint32_t DbKeepalive = 0x101;

// The fixed fields of a header, as read from the wire.
struct Header {
    std::uint32_t magic = Magic;
    std::uint32_t length = HeaderSize;
    std::uint32_t command = 0;
    std::uint32_t flag = 1;
    std::uint32_t version = Version;
    std::uint32_t status = 0;
};

std::uint32_t readU32(const char *data);
std::uint32_t readU32(const QByteArray &bytes, int offset);
void appendU32(QByteArray &bytes, std::uint32_t value);
void putU32(QByteArray &bytes, int offset, std::uint32_t value);

Header parseHeader(const char *data);
// 40 bytes; the reserved 16 bytes are zero.
QByteArray headerBytes(const Header &header);

// u32 n, then n + 1 UTF-16 units, the last one zero.
void appendText(QByteArray &bytes, const QString &text);
// The same as a whole body (error texts).
QByteArray textBody(const QString &text);
// u32 byte count, then the bytes (MessagePacket body).
QByteArray messageBody(const QByteArray &message);

// The SQL request packet: header with command 0x102, u32 n, n units, terminator.
QByteArray sqlRequest(const QString &sql, std::uint32_t flag = 1);
// A packet made of a header and a body; the length field is filled in.
QByteArray packet(Header header, const QByteArray &body);

// The inet_addr form: first octet in the lowest byte. 0 for text that is no address.
std::uint32_t ipValue(const QString &dotted);
QString ipText(std::uint32_t value);

} // namespace testpeer::wire
