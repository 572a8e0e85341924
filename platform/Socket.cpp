/*
 * Wraps the POSIX socket calls so that errors come back as values and interruptions are handled
 * here. A non-blocking connect takes several steps: setNonBlocking, startConnect, waitWritable,
 * then pendingError for the outcome. The functions keep no state of their own; the caller owns the
 * descriptor until closeSocket.
 */
#include "Socket.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

void setError(int *error, int value)
{
    if (error)
        *error = value;
}

// Shared by both waits. Ready means only that poll reported something, which may be an error on
// the socket.
WaitResult waitFor(int fd, short events, int timeoutMs, int *error)
{
    if (fd < 0) {
        setError(error, EBADF);
        return WaitResult::Failed;
    }
    using Clock = std::chrono::steady_clock;
    // Fixed once, so repeated interruptions cannot stretch the wait. A negative timeout becomes 0
    // and checks just once, where poll itself would wait without limit.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, events, 0};
        // Time left is cut to whole milliseconds; below one, or past the deadline, poll still
        // looks once without waiting.
        const int n = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (n > 0) {
            // poll counts a descriptor that is not open as an event, so it has to be told apart
            // from a ready socket.
            if (p.revents & POLLNVAL) {
                setError(error, EBADF);
                return WaitResult::Failed;
            }
            return WaitResult::Ready;
        }
        if (n == 0)
            return WaitResult::TimedOut;
        if (errno != EINTR) {
            setError(error, errno);
            return WaitResult::Failed;
        }
    }
}

} // namespace

int tcpSocket(int *error)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        setError(error, errno);
    return fd;
}

bool setNonBlocking(int fd, bool nonBlocking, int *error)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) {
        setError(error, errno);
        return false;
    }
    // Changes just this one flag and keeps the others; the second call is skipped when the mode is
    // already right.
    const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (wanted != flags && ::fcntl(fd, F_SETFL, wanted) < 0) {
        setError(error, errno);
        return false;
    }
    return true;
}

int startConnect(int fd, std::uint32_t addr, std::uint16_t portNet)
{
    // Linux would take 0.0.0.0 for this host; as a destination it names nobody.
    if (addr == 0)
        return EADDRNOTAVAIL;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // Port and address arrive in network order and are stored without conversion.
    sa.sin_port = portNet;
    sa.sin_addr.s_addr = addr;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0)
        return 0;
    // An interrupted non-blocking connect goes on in the background; calling
    // connect again would only say EALREADY, so it is waited for like EINPROGRESS.
    if (errno == EINPROGRESS || errno == EINTR)
        return 0;
    return errno;
}

// Reading SO_ERROR also clears it, so a second call does not repeat the same error. If the query
// itself fails, its errno is returned instead.
int pendingError(int fd)
{
    int value = 0;
    socklen_t len = sizeof value;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &value, &len) < 0)
        return errno;
    return value;
}

bool setLinger(int fd, bool on, int seconds, int *error)
{
    linger l{};
    l.l_onoff = on ? 1 : 0;
    l.l_linger = seconds;
    if (::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) < 0) {
        setError(error, errno);
        return false;
    }
    return true;
}

WaitResult waitReadable(int fd, int timeoutMs, int *error)
{
    return waitFor(fd, POLLIN, timeoutMs, error);
}

WaitResult waitWritable(int fd, int timeoutMs, int *error)
{
    return waitFor(fd, POLLOUT, timeoutMs, error);
}

// May send less than size; the caller has to send the rest. MSG_DONTWAIT keeps this call from
// blocking even on a socket in blocking mode.
long sendSome(int fd, const void *data, std::size_t size, int *error)
{
    for (;;) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno != EINTR) {
            setError(error, errno);
            return -1;
        }
    }
}

// With a size of 0 the result is 0 as well, so ask for at least one byte when 0 is to mean a
// closed peer.
long recvSome(int fd, void *data, std::size_t size, int *error)
{
    for (;;) {
        const ssize_t n = ::recv(fd, data, size, MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno != EINTR) {
            setError(error, errno);
            return -1;
        }
    }
}

void shutdownBoth(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
}

void closeSocket(int fd)
{
    // The descriptor is gone even when close reports EINTR; never close it twice.
    ::close(fd);
}

} // namespace platform
