/*
 * Opens listening sockets and moves exact byte counts over non-blocking ones. Reading and sending
 * try the call first and wait in poll only when it would block, watching the stop pipe beside the
 * socket. Nothing here reads from the stop pipe, so a single byte in it ends the waits of all
 * threads that share it.
 */
#include "SocketIo.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testpeer::io {

namespace {

// Short slices so that every wait stays bounded even if a wake-up were missed.
constexpr int SliceMs = 200;

// Reads errno, so it must run before another call can change it; openListener builds its message
// before closing the socket for that reason.
QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Waits for `events` on fd or for the stop pipe; false when stopped.
bool waitFor(int fd, short events, int stopFd)
{
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, SliceMs);
        if (n < 0 && errno != EINTR)
            return true; // let the caller's next call report the error
        // A timeout or an interrupting signal just starts the next slice.
        if (n <= 0)
            continue;
        // Stop is looked at first, so it wins when the socket is ready too.
        if (fds[1].revents)
            return false;
        // poll also reports errors and hang-ups that were not asked for; the caller's next recv or
        // send then meets them.
        if (fds[0].revents)
            return true;
    }
}

} // namespace

int openListener(const QString &address, std::uint16_t port, std::uint16_t *boundPort, QString *error)
{
    const QString where = QStringLiteral("%1:%2").arg(address).arg(port);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // inet_pton takes dotted IPv4 text and no host names, so "localhost" fails here.
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &sa.sin_addr) != 1) {
        *error = QStringLiteral("cannot listen on %1: not an IPv4 address").arg(where);
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QStringLiteral("cannot listen on %1: %2").arg(where, lastError());
        return -1;
    }
    // Lets a restarted peer bind its port again while old connections linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || ::listen(fd, 64) != 0) {
        *error = QStringLiteral("cannot listen on %1: %2").arg(where, lastError());
        ::close(fd);
        return -1;
    }
    // Asks for the bound address, because with port 0 the system has chosen the number.
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    *boundPort = ntohs(sa.sin_port);
    return fd;
}

// Gives Closed also when the other side ends midway, with the bytes read so far left in the
// buffer. With n at 0 it returns Ok without touching the socket.
Result readExact(int fd, char *buffer, std::size_t n, int stopFd)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::recv(fd, buffer + done, n - done, MSG_DONTWAIT);
        if (got > 0) {
            done += std::size_t(got);
            continue;
        }
        if (got == 0)
            return Result::Closed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return errno == ECONNRESET ? Result::Closed : Result::Error;
        if (!waitFor(fd, POLLIN, stopFd))
            return Result::Stopped;
    }
    return Result::Ok;
}

Result sendAll(int fd, const char *data, std::size_t n, int stopFd)
{
    std::size_t done = 0;
    while (done < n) {
        // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which ends the
        // process by default; this way it shows as EPIPE. A send may take part of the data, and
        // the loop goes on from there.
        const ssize_t sent = ::send(fd, data + done, n - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            done += std::size_t(sent);
            continue;
        }
        if (sent == 0)
            return Result::Closed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return (errno == EPIPE || errno == ECONNRESET) ? Result::Closed : Result::Error;
        if (!waitFor(fd, POLLOUT, stopFd))
            return Result::Stopped;
    }
    return Result::Ok;
}

// Serves as a sleep that stopping cuts short. The byte stays in the pipe for the other threads.
bool waitForStop(int stopFd, int ms)
{
    pollfd p{stopFd, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&p, 1, ms);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

bool makePipe(int fds[2])
{
    return ::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0;
}

// Setting -1 makes a second call do nothing, so clean-up paths may overlap.
void closeFd(int *fd)
{
    if (*fd >= 0) {
        ::close(*fd);
        *fd = -1;
    }
}

} // namespace testpeer::io
