#pragma once

// A loopback address whose ports never answer a connection attempt: each port
// listens with a backlog of 0 that one connection, never accepted, fills; Linux
// then drops further SYNs, so a connect waits out its whole time-out as it
// would for a switched-off server.

#include <QString>
#include <QVector>

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class UnansweredHost
{
public:
    // The eight service ports of a cafe server.
    static QVector<std::uint16_t> servicePorts()
    {
        return {8000, 8001, 7000, 7001, 6000, 6001, 9400, 9401};
    }

    explicit UnansweredHost(const QString &address, const QVector<std::uint16_t> &ports = servicePorts())
    {
        const in_addr_t ip = ::inet_addr(address.toLatin1().constData());
        for (std::uint16_t port : ports) {
            if (!listenFull(ip, port))
                m_ok = false;
        }
    }
    ~UnansweredHost()
    {
        for (int fd : m_fds)
            ::close(fd);
    }
    UnansweredHost(const UnansweredHost &) = delete;
    UnansweredHost &operator=(const UnansweredHost &) = delete;

    // Every port listens with its backlog full.
    bool ok() const { return m_ok; }

private:
    bool listenFull(in_addr_t ip, std::uint16_t port)
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0)
            return false;
        m_fds << listener;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = ip;
        if (::bind(listener, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || ::listen(listener, 0) != 0)
            return false;
        // The first connection completes and waits to be accepted; the next ones
        // make sure of it (and stay half-open themselves).
        for (int i = 0; i < 3; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                return false;
            m_fds << fd;
            ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
            if (i == 0) {
                pollfd p{listener, POLLIN, 0};
                if (::poll(&p, 1, 5000) <= 0)
                    return false;
            }
        }
        return true;
    }

    QVector<int> m_fds;
    bool m_ok = true;
};
