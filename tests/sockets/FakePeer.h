#pragma once

// A tiny raw-socket server for tests: listens on one loopback address and runs a
// script on the first accepted connection in a thread of its own.

#include <QByteArray>
#include <QtGlobal>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fakepeer {

constexpr int kBoundMs = 5000;

inline quint32 addrOf(const char *ip)
{
    return ::inet_addr(ip);
}

// A listening socket on ip with an ephemeral port; -1 on failure.
inline int listenOn(const char *ip, int backlog, quint16 *portHost, int rcvBuf = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (rcvBuf > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvBuf, sizeof rcvBuf);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addrOf(ip);
    socklen_t len = sizeof sa;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || ::listen(fd, backlog) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *portHost = ntohs(sa.sin_port);
    return fd;
}

inline bool waitIn(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// Reads exactly n bytes, each wait bounded; the bytes read so far otherwise.
inline QByteArray readExactly(int fd, int n)
{
    QByteArray out;
    char buf[65536];
    while (out.size() < n && waitIn(fd, kBoundMs)) {
        const ssize_t r = ::recv(fd, buf, std::min<size_t>(sizeof buf, size_t(n - out.size())), 0);
        if (r <= 0)
            break;
        out.append(buf, int(r));
    }
    return out;
}

// Counts the bytes that arrive until the other side closes (bounded).
inline qint64 drainToEof(int fd)
{
    qint64 total = 0;
    char buf[65536];
    while (waitIn(fd, kBoundMs)) {
        const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0)
            break;
        total += r;
    }
    return total;
}

inline bool writeAll(int fd, const QByteArray &data)
{
    int sent = 0;
    while (sent < data.size()) {
        const ssize_t r = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (r <= 0)
            return false;
        sent += int(r);
    }
    return true;
}

class FakePeer
{
public:
    using Script = std::function<void(int fd)>;

    FakePeer(const char *ip, Script script, int rcvBuf = 0)
        : m_listen(listenOn(ip, 4, &m_port, rcvBuf))
    {
        if (m_listen < 0)
            return;
        m_thread = std::thread([this, script] {
            if (!waitIn(m_listen, kBoundMs))
                return;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            script(fd);
            ::close(fd);
            m_done = true;
        });
    }

    ~FakePeer()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }

    bool ok() const { return m_listen >= 0; }
    quint16 port() const { return m_port; }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool done() const { return m_done; }

private:
    quint16 m_port = 0;
    int m_listen;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
};

} // namespace fakepeer
