/*
 * Converts between dotted text and a 32-bit address whose lowest byte is the first part. The
 * QString and value-returning forms all lead to one strict parser, so they accept the same
 * notation.
 */
#include "IPv4.h"

#include <QByteArray>

namespace platform {

bool parseIPv4(const char *text, std::uint32_t *address)
{
    if (!text)
        return false;
    std::uint32_t value = 0;
    const char *p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *p++ != '.')
            return false;
        const char *digits = p;
        unsigned octet = 0;
        // Stops after three digits; a fourth then fails as a missing dot or as trailing text.
        while (*p >= '0' && *p <= '9' && p - digits < 3)
            octet = octet * 10 + unsigned(*p++ - '0');
        const long length = long(p - digits);
        // Refuses an empty part, a value above 255 and leading zeros, which some parsers read as
        // octal: 0 passes, 010 does not.
        if (length == 0 || octet > 255 || (length > 1 && digits[0] == '0'))
            return false;
        value |= std::uint32_t(octet) << (8 * part);
    }
    if (*p != '\0')
        return false;
    // Written only after the whole text has passed, so a failed parse leaves the caller's value
    // untouched.
    if (address)
        *address = value;
    return true;
}

bool parseIPv4(const QString &text, std::uint32_t *address)
{
    // Anything outside ASCII is no part of an address (and would not survive toLatin1).
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return parseIPv4(text.toLatin1().constData(), address);
}

std::uint32_t parseIPv4(const char *text)
{
    std::uint32_t address = kAddressNone;
    return parseIPv4(text, &address) ? address : kAddressNone;
}

std::uint32_t parseIPv4(const QString &text)
{
    std::uint32_t address = kAddressNone;
    return parseIPv4(text, &address) ? address : kAddressNone;
}

QString formatIPv4(std::uint32_t address, ZeroAddress zero)
{
    // The caller chooses whether address 0 appears as empty text or as 0.0.0.0.
    if (address == 0 && zero == ZeroAddress::Empty)
        return QString();
    return QString::asprintf("%u.%u.%u.%u", address & 0xFFu, (address >> 8) & 0xFFu, (address >> 16) & 0xFFu,
                             (address >> 24) & 0xFFu);
}

} // namespace platform
