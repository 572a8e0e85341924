// Feeds arbitrary bytes as what a service sends back on a connection to the
// reply framing (SendRecvPacketEx over a socket pair: the length field, its
// bounds, a reply cut short by the peer's close) and then to the header echo
// checks the callers run on a framed reply (EchoesHeader, EchoesFirst24).
// Input: byte 0 = capacity (bits 0-1: 65536, 40, 44, 48 + 16 * byte 1), length
// field offset (bits 2-3: 4, 4, 0, 36), request (bit 4: keepalive or SQL text);
// byte 1 = capacity step; then the bytes the peer sends before it closes.

#include "FuzzSupport.h"

#include "connection/PacketHeader.h"
#include "connection/SocketPrimitives.h"
#include "connection/SqlPacket.h"

#include <QByteArray>
#include <QString>

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using fuzzsupport::check;

namespace {

struct Pair
{
    int fds[2] = {-1, -1};
    Pair() { check(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0, "socketpair"); }
    ~Pair()
    {
        for (int fd : fds) {
            if (fd != -1)
                ::close(fd);
        }
    }
};

// The peer's side: everything is sent, then the write side closes.
void sendAndClose(int fd, const char *bytes, std::size_t n)
{
    const int buffer = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    std::size_t sent = 0;
    while (sent < n) {
        const ssize_t w = ::send(fd, bytes + sent, n - sent, MSG_NOSIGNAL);
        check(w > 0, "the socket pair takes the reply");
        sent += std::size_t(w);
    }
    ::shutdown(fd, SHUT_WR);
}

quint32 u32At(const char *p)
{
    return GetU32(p);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const int offsets[] = {4, 4, 0, 36};
    const int choice = data[0] & 3;
    const int capacity = choice == 0 ? 65536 : choice == 1 ? 40 : choice == 2 ? 44 : 48 + 16 * data[1];
    const int offset = offsets[(data[0] >> 2) & 3];
    const QByteArray request = (data[0] & 0x10) ? BuildSqlRequest(QStringLiteral("select SERVER from tServer"))
                                                 : BuildKeepalive(PacketHeader::kKeepaliveDb);
    const char *peer = reinterpret_cast<const char *>(data) + 2;
    const std::size_t n = size - 2;

    Pair pair;
    sendAndClose(pair.fds[1], peer, n);
    // Exactly the capacity: a write past it is caught.
    std::vector<char> reply(std::size_t(capacity), char(0x5A));
    const int r = SendRecvPacketEx(pair.fds[0], request.constData(), request.size(), reply.data(), capacity,
                                   offset, 1);

    // What the rules say for these bytes: the length field must arrive, lie
    // between the frame's least length and the capacity, and be followed by
    // that many bytes in all before the close.
    const std::size_t need = std::size_t(offset) + 4;
    const quint32 least = offset == 4 ? 40 : quint32(need);
    int expected = -1;
    quint32 length = 0;
    if (n >= need) {
        length = u32At(peer + offset);
        if (length > quint32(capacity))
            expected = kSendRecvReplyTooLong;
        else if (length < least)
            expected = kSendRecvBadFrame;
        else if (n >= length)
            expected = 0;
    }
    check(r == expected, "framing result");
    if (r != 0)
        return 0;
    check(std::memcmp(reply.data(), peer, length) == 0, "the frame is the bytes sent");

    // The callers' checks on a framed reply.
    const bool header = EchoesHeader(request.constData(), std::size_t(request.size()), reply.data(), length);
    const bool first24 =
        EchoesFirst24(request.constData(), std::size_t(request.size()), reply.data(), std::size_t(capacity));
    check(!first24 || header || length < 20, "24 equal bytes hold the echoed header");
    if (header) {
        check(std::memcmp(reply.data(), request.constData(), 4) == 0, "magic echoed");
        check(u32At(reply.data() + 8) == u32At(request.constData() + 8), "command echoed");
    }
    return 0;
}
