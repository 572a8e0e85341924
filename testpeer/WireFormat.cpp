/*
 * Builds and reads the packets of the wire protocol: a header of little-endian 32-bit words
 * followed by a body. Bodies come from textBody() or messageBody(), and packet() puts the header
 * in front with the length filled in. The functions share no state.
 */
#include "WireFormat.h"

#include <QStringList>

namespace testpeer::wire {

// Needs four readable bytes. Going through unsigned char keeps bytes above 0x7f from being
// sign-extended; 02 01 00 00 gives 258 on any host.
std::uint32_t readU32(const char *data)
{
    const auto *b = reinterpret_cast<const unsigned char *>(data);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
           (std::uint32_t(b[3]) << 24);
}

// Out of range gives 0, which looks the same as a stored 0.
std::uint32_t readU32(const QByteArray &bytes, int offset)
{
    if (offset < 0 || offset + 4 > bytes.size())
        return 0;
    return readU32(bytes.constData() + offset);
}

void appendU32(QByteArray &bytes, std::uint32_t value)
{
    char b[4] = {char(value & 0xff), char((value >> 8) & 0xff), char((value >> 16) & 0xff),
                 char((value >> 24) & 0xff)};
    bytes.append(b, 4);
}

// Overwrites in place and leaves the array unchanged when the four bytes do not fit.
void putU32(QByteArray &bytes, int offset, std::uint32_t value)
{
    if (offset < 0 || offset + 4 > bytes.size())
        return;
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xff);
}

// Reads 24 bytes without a check, so the caller must have them.
Header parseHeader(const char *data)
{
    Header h;
    h.magic = readU32(data);
    h.length = readU32(data + 4);
    h.command = readU32(data + 8);
    h.flag = readU32(data + 12);
    h.version = readU32(data + 16);
    h.status = readU32(data + 20);
    return h;
}

QByteArray headerBytes(const Header &header)
{
    QByteArray bytes;
    bytes.reserve(HeaderSize);
    appendU32(bytes, header.magic);
    appendU32(bytes, header.length);
    appendU32(bytes, header.command);
    appendU32(bytes, header.flag);
    appendU32(bytes, header.version);
    appendU32(bytes, header.status);
    // Six words and these 16 zeros make 40 bytes; HeaderSize has to agree, as packet() counts it
    // into the length.
    bytes.append(16, '\0');
    return bytes;
}

// The count is in UTF-16 units and leaves out the two-byte terminator: "ab" becomes 02 00 00 00 61
// 00 62 00 00 00.
void appendText(QByteArray &bytes, const QString &text)
{
    appendU32(bytes, std::uint32_t(text.size()));
    for (QChar c : text) {
        const ushort u = c.unicode();
        bytes.append(char(u & 0xff));
        bytes.append(char(u >> 8));
    }
    bytes.append(2, '\0');
}

QByteArray textBody(const QString &text)
{
    QByteArray bytes;
    appendText(bytes, text);
    return bytes;
}

// Unlike text, the count is in bytes and no terminator follows.
QByteArray messageBody(const QByteArray &message)
{
    QByteArray bytes;
    appendU32(bytes, std::uint32_t(message.size()));
    bytes.append(message);
    return bytes;
}

QByteArray sqlRequest(const QString &sql, std::uint32_t flag)
{
    Header h;
    h.command = SqlCommand;
    h.flag = flag;
    return packet(h, textBody(sql));
}

// Replaces whatever length the caller set, in a copy of the header.
QByteArray packet(Header header, const QByteArray &body)
{
    header.length = std::uint32_t(HeaderSize + body.size());
    return headerBytes(header) + body;
}

std::uint32_t ipValue(const QString &dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return 0;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint octet = parts[i].toUInt(&ok);
        if (!ok || octet > 255)
            return 0;
        value |= std::uint32_t(octet) << (8 * i);
    }
    return value;
}

// The inverse of ipValue(), lowest byte first.
QString ipText(std::uint32_t value)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value & 0xff)
        .arg((value >> 8) & 0xff)
        .arg((value >> 16) & 0xff)
        .arg((value >> 24) & 0xff);
}

} // namespace testpeer::wire
