/*
 * Drives one non-blocking IPv4 TCP socket with poll, so that connecting, sending and reading each
 * have a time limit. connectTo must succeed before bytes can move, and it drops any earlier
 * connection first. The reads share one loop, which notes the peer's end of stream or reset in
 * m_peerClosed; that flag stays set until the next connectTo. readPacket, readFor and waitClosed
 * build on that loop, and exchange is a send followed by readPacket.
 */
#include "RawClient.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::uint32_t le32(const QByteArray &b, int offset)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData() + offset);
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Clamped at 0 because poll takes a negative timeout as a wait without end: 300 ms allowed and 320
// elapsed gives 0, not -20.
int remaining(const QElapsedTimer &timer, int timeoutMs)
{
    const qint64 left = timeoutMs - timer.elapsed();
    return left > 0 ? int(left) : 0;
}

} // namespace

RawClient::~RawClient()
{
    close();
}

bool RawClient::connectTo(const QString &address, std::uint16_t port, int timeoutMs)
{
    close();
    m_peerClosed = false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, address.toLatin1().constData(), &sa.sin_addr);
    // A non-blocking connect normally reports EINPROGRESS; the socket turns writable when the
    // attempt ends, and SO_ERROR then tells success from refusal.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return false;
    }
    pollfd p{fd, POLLOUT, 0};
    int soError = 0;
    socklen_t len = sizeof soError;
    if (::poll(&p, 1, timeoutMs) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 ||
        soError != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool RawClient::send(const QByteArray &bytes)
{
    int done = 0;
    QElapsedTimer timer;
    timer.start();
    while (m_fd >= 0 && done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR) && timer.elapsed() < 5000) {
            pollfd p{m_fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        return false;
    }
    return m_fd >= 0;
}

QByteArray RawClient::read(int n, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (m_fd >= 0 && out.size() < n && !m_peerClosed) {
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, remaining(timer, timeoutMs));
        if (ready <= 0)
            break;
        char buffer[65536];
        // Asking for no more than is still wanted leaves the bytes of a following packet in the
        // socket.
        const ssize_t got = ::recv(m_fd, buffer, std::min<size_t>(sizeof buffer, size_t(n - out.size())), 0);
        if (got > 0)
            out.append(buffer, int(got));
        else if (got == 0 || errno == ECONNRESET)
            m_peerClosed = true;
        else if (errno != EAGAIN && errno != EINTR)
            break;
    }
    return out;
}

QByteArray RawClient::readPacket(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray packet = read(40, timeoutMs);
    if (packet.size() < 40)
        return packet;
    // The length field counts the 40 header bytes too: 160 means 120 more to read. The 64 MiB
    // ceiling keeps the value within int.
    const std::uint32_t length = le32(packet, 4);
    if (length > 40)
        packet += read(int(std::min<std::uint32_t>(length, 64u << 20) - 40), remaining(timer, timeoutMs));
    return packet;
}

QByteArray RawClient::exchange(const QByteArray &request, int timeoutMs)
{
    if (!send(request))
        return QByteArray();
    return readPacket(timeoutMs);
}

bool RawClient::waitClosed(int timeoutMs, QByteArray *received)
{
    QElapsedTimer timer;
    timer.start();
    // Pending data has to be drained first, since the end of the stream is seen only after it.
    while (!m_peerClosed && m_fd >= 0 && timer.elapsed() < timeoutMs) {
        const QByteArray got = read(65536, remaining(timer, timeoutMs));
        if (received)
            *received += got;
    }
    return m_peerClosed;
}

QByteArray RawClient::readFor(int waitMs)
{
    return read(1 << 20, waitMs);
}

void RawClient::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
