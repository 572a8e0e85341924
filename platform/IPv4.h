#pragma once

#include <QString>

#include <cstdint>

// Dotted IPv4 text and the 32-bit value the program keeps: the first octet of
// the text in the lowest byte (network order in memory, the inet_addr form).
namespace platform {

// The value that a text which is no address gives, like the broadcast address.
constexpr std::uint32_t kAddressNone = 0xFFFFFFFFu;

// Exactly four decimal parts of 0 to 255 separated by dots, without leading
// zeros ("0" itself is a part), signs or blanks. inet_addr's octal, hex and
// short forms ("010.0.0.1" is 8.0.0.1) are refused: they reach another host.
bool parseIPv4(const char *text, std::uint32_t *address);
bool parseIPv4(const QString &text, std::uint32_t *address);

// The same, kAddressNone for a text that is no address (and for the broadcast
// address, as inet_addr gives it).
std::uint32_t parseIPv4(const char *text);
std::uint32_t parseIPv4(const QString &text);

// How formatIPv4 writes the address 0.
enum class ZeroAddress { Dotted, Empty };

// "a.b.c.d" from the lowest byte up; 0 gives "0.0.0.0", or nothing where the
// caller takes 0 for "no address".
QString formatIPv4(std::uint32_t address, ZeroAddress zero = ZeroAddress::Dotted);

} // namespace platform
