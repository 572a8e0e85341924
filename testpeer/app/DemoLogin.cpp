/*
 * Answers the demo console's login by walking the protobuf wire format by hand. The handler set by
 * serveDemoLogin extracts the password field from each request, compares its bytes with the
 * expected UTF-8 and replies with a small encoded result.
 */
#include "DemoLogin.h"

#include "testpeer/TestPeer.h"

#include <cstdint>

using testpeer::PortKind;
using testpeer::Reply;
using testpeer::Request;
using testpeer::Service;

namespace {

constexpr std::uint32_t kLoginCommand = 13;
constexpr int kWrongPassword = -2;

// Reads seven bits per byte, lowest group first; false when the input ends early or ten bytes
// bring no final one. AC 02 gives 0x2c + (2 << 7) = 300.
bool readVarint(const QByteArray &in, int &pos, std::uint64_t &value)
{
    value = 0;
    for (int shift = 0; shift < 64 && pos < in.size(); shift += 7) {
        const auto byte = static_cast<std::uint8_t>(in[pos++]);
        value |= std::uint64_t(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

void writeVarint(QByteArray &out, std::uint64_t value)
{
    while (value >= 0x80) {
        out.append(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

} // namespace

QByteArray loginRequestPassword(const QByteArray &message)
{
    int pos = 0;
    QByteArray password;
    while (pos < message.size()) {
        std::uint64_t key = 0;
        if (!readVarint(message, pos, key))
            return {};
        const int wireType = int(key & 7);
        if (wireType == 0) {
            std::uint64_t ignored = 0;
            if (!readVarint(message, pos, ignored))
                return {};
        } else if (wireType == 2) {
            std::uint64_t length = 0;
            // The length is compared as 64-bit with the bytes left, so the int casts below cannot
            // truncate it.
            if (!readVarint(message, pos, length) || length > std::uint64_t(message.size() - pos))
                return {};
            if ((key >> 3) == 2)
                password = message.mid(pos, int(length));
            pos += int(length);
        } else {
            return {}; // loginaccount_req has no other wire types
        }
    }
    return password;
}

QByteArray loginAckMessage(int loginsuccess)
{
    QByteArray out;
    // Zero is the proto3 default and is left out, so success is an empty message.
    if (loginsuccess != 0) {
        writeVarint(out, 1 << 3); // field 1, varint
        // int32 goes on the wire sign-extended to 64 bits.
        writeVarint(out, std::uint64_t(std::int64_t(loginsuccess)));
    }
    return out;
}

void serveDemoLogin(testpeer::TestPeer &console, const QString &password)
{
    const QByteArray expected = password.toUtf8();
    // The handler holds its own copy of the expected bytes, as it outlives this call.
    console.setHandler(Service::Management, PortKind::Extern, kLoginCommand, [expected](const Request &request) {
        const bool accepted = loginRequestPassword(request.message) == expected;
        return Reply::message(loginAckMessage(accepted ? 0 : kWrongPassword));
    });
}
