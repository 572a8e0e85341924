/*
 * Opens TCP connections within a time limit and runs request and reply exchanges over them.
 * Connecting makes the socket non-blocking, waits for the outcome and makes it blocking again. An
 * exchange sends the whole request, then reads until the length announced in the reply is reached;
 * each half counts its own idle steps, but both share one deadline. The step length and the last
 * idle run are atomics shared by the whole process.
 */
#include "SocketPrimitives.h"

#include "platform/IPv4.h"
#include "platform/LocalAddresses.h"
#include "platform/Socket.h"

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>

namespace {

constexpr int kDefaultIdleSteps = 10;
constexpr int kHeaderSize = 40;
constexpr int kHeaderLengthOffset = 4;

// Internal wait outcomes; never results of an exchange.
constexpr int kReady = 0;
constexpr int kWaitAgain = -2;

std::atomic<int> g_idleStepMs{1000};
std::atomic<int> g_lastIdleRun{0};

// 0 once the started connect completed within timeoutMs, else its errno:
// ETIMEDOUT when nothing answered in time.
int awaitConnect(int fd, qint64 timeoutMs)
{
    // Clamped to what an int can hold; a negative timeout becomes 0.
    const int waitMs = static_cast<int>(std::min<qint64>(std::max<qint64>(timeoutMs, 0), 0x7FFFFFFF));
    // EIO is what the caller gets should a failed wait leave error unset.
    int error = EIO;
    switch (platform::waitWritable(fd, waitMs, &error)) {
    case platform::WaitResult::TimedOut:
        return ETIMEDOUT;
    case platform::WaitResult::Failed:
        return error;
    case platform::WaitResult::Ready:
        break;
    }
    // Writable alone is not enough: a refused connect is writable too.
    return platform::pendingError(fd);
}

// 0 when the socket is (or now is) blocking as asked, else its errno.
int makeBlocking(int fd, bool blocking)
{
    int error = EIO;
    return platform::setNonBlocking(fd, !blocking, &error) ? 0 : error;
}

int connectTo(quint32 addr, quint16 portNet, qint64 timeoutMs, int *error)
{
    int failure = EIO;
    int fd = platform::tcpSocket(&failure);
    if (fd >= 0) {
        // Non-blocking lets awaitConnect, not the system's own connect timeout, limit the wait.
        failure = makeBlocking(fd, false);
        if (failure == 0)
            failure = platform::startConnect(fd, addr, portNet);
        if (failure == 0)
            failure = awaitConnect(fd, timeoutMs);
        if (failure == 0)
            failure = makeBlocking(fd, true);
        // Whichever step failed first, the socket is closed here and its error is kept for the
        // caller.
        if (failure != 0) {
            platform::closeSocket(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        if (error)
            *error = failure;
        return -1;
    }
    platform::setLinger(fd, true, 0);
    return fd;
}

using Clock = std::chrono::steady_clock;

// The whole exchange, sending included, ends within this many idle steps
// however the bytes trickle in (10 s with the default step).
Clock::time_point exchangeDeadline(int idleSteps)
{
    // The bound never drops below 10 steps: 3 idle steps still give 10, while 30 give 30.
    const int steps = std::max(idleSteps, kDefaultIdleSteps);
    return Clock::now() + std::chrono::milliseconds(qint64(steps) * g_idleStepMs.load());
}

// Counts consecutive idle steps of one direction of an exchange, within the
// exchange's overall deadline.
class IdleCounter
{
public:
    // A limit of 0 or less still allows one step. The step length is copied, so a later change
    // does not affect a running exchange.
    IdleCounter(int limit, Clock::time_point deadline)
        : m_limit(std::max(limit, 1))
        , m_stepMs(g_idleStepMs.load())
        , m_deadline(deadline)
    {
    }

    // Waits one step: kReady, kWaitAgain, or the exchange's result.
    int wait(int fd, bool forWriting)
    {
        const qint64 left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
        // An idle run of 0 records that the deadline, not silence, ended the exchange.
        if (left <= 0)
            return timedOut(0);
        // The last step is shortened to the time left: with 300 ms to go, a 1000 ms step waits
        // 300.
        const int stepMs = int(std::min<qint64>(m_stepMs, left));
        int error = 0;
        const platform::WaitResult r = forWriting ? platform::waitWritable(fd, stepMs, &error)
                                                  : platform::waitReadable(fd, stepMs, &error);
        if (r == platform::WaitResult::Failed)
            return error;
        if (r == platform::WaitResult::TimedOut) {
            // Tested before the deadline, so a silent peer that uses up both together is recorded
            // with its idle run, not with 0.
            if (++m_count >= m_limit)
                return timedOut(m_count);
            return Clock::now() >= m_deadline ? timedOut(0) : kWaitAgain;
        }
        // Progress restarts the run, so only consecutive idle steps count; a trickling peer is
        // stopped by the deadline instead.
        m_count = 0;
        return kReady;
    }

private:
    static int timedOut(int idleRun)
    {
        g_lastIdleRun.store(idleRun);
        return kSendRecvTimeout;
    }

    const int m_limit;
    const int m_stepMs;
    const Clock::time_point m_deadline;
    int m_count = 0;
};

bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

// Tries to send first and waits only when the socket would block. Partial sends continue from the
// bytes already sent.
int sendAll(int s, const char *req, int reqLen, int idleSteps, Clock::time_point deadline)
{
    IdleCounter idle(idleSteps, deadline);
    int sent = 0;
    while (sent < reqLen) {
        int error = 0;
        const long n = platform::sendSome(s, req + sent, static_cast<size_t>(reqLen - sent), &error);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n == 0)
            return -1;
        if (!wouldBlock(error))
            return error;
        // A peer that stops reading must not hold the exchange for ever.
        const int w = idle.wait(s, true);
        // A single idle step is no failure; the loop simply tries to send again.
        if (w != kReady && w != kWaitAgain)
            return w;
    }
    return 0;
}

int receiveReply(int s, char *reply, int capacity, int lengthOffset, int idleSteps,
                 Clock::time_point deadline)
{
    IdleCounter idle(idleSteps, deadline);
    // A length at offset 4 belongs to the 40-byte header, so it must cover that header; at another
    // offset it must only cover itself, for example 4 bytes at offset 0.
    const int minLength = lengthOffset == kHeaderLengthOffset ? kHeaderSize : lengthOffset + 4;
    int received = 0;
    int limit = capacity;
    bool lengthKnown = false;
    for (;;) {
        const int w = idle.wait(s, false);
        if (w == kWaitAgain)
            continue;
        if (w != kReady)
            return w;
        int error = 0;
        // At least one byte is always asked for: capacity covers the length field, and the loop
        // ends once limit is reached. A result of 0 therefore means that the peer closed.
        const long n = platform::recvSome(s, reply + received, static_cast<size_t>(limit - received), &error);
        if (n == 0)
            return -1;
        if (n < 0) {
            // Readable, yet nothing to take: wait again, with the deadline still bounding such
            // wake-ups.
            if (wouldBlock(error))
                continue;
            return error;
        }
        received += static_cast<int>(n);
        if (!lengthKnown && received >= lengthOffset + 4) {
            const quint32 length = qFromLittleEndian<quint32>(reply + lengthOffset);
            // Compared unsigned, so 0xFFFFFFFF counts as too long, not as negative.
            if (length > static_cast<quint32>(capacity))
                return kSendRecvReplyTooLong;
            // A length inside its own header would leave bytes of an earlier reply
            // in the buffer looking like this one's.
            if (length < static_cast<quint32>(minLength))
                return kSendRecvBadFrame;
            // From here reads stop at the end of this reply: with 60 of 100 bytes received, the
            // next read asks for 40.
            limit = static_cast<int>(length);
            lengthKnown = true;
        }
        if (lengthKnown && received >= limit)
            return 0;
    }
}

} // namespace

int ConnectHost(const QString &address, quint16 port, int timeoutSeconds, int *error)
{
    // A null string skips the parser and fails as EINVAL below, before a socket is created.
    const quint32 addr = address.isNull() ? platform::kAddressNone : platform::parseIPv4(address);
    if (addr == platform::kAddressNone || port == 0) {
        if (error)
            *error = EINVAL;
        return -1;
    }
    // Widened before multiplying, as large timeouts in milliseconds would overflow an int.
    return connectTo(addr, qToBigEndian(port), static_cast<qint64>(timeoutSeconds) * 1000, error);
}

int ConnectAddr(quint32 addr, quint16 portNetOrder, int *error)
{
    if (addr == 0 || portNetOrder == 0 || addr == platform::kAddressNone) {
        if (error)
            *error = EINVAL;
        return -1;
    }
    return connectTo(addr, portNetOrder, 1000, error);
}

int SendRecvPacketEx(int s, const char *req, int reqLen, char *reply, int replyCapacity,
                     int lengthOffset, int idleSeconds)
{
    // The buffer must at least hold the length field, or reading it would overrun.
    if (lengthOffset < 0 || replyCapacity < lengthOffset || replyCapacity - lengthOffset < 4
        || !reply || (reqLen > 0 && !req))
        return kSendRecvInvalidParameter;
    // One deadline covers both halves: if sending takes 7 of 10 s, 3 s remain for the reply.
    const Clock::time_point deadline = exchangeDeadline(idleSeconds);
    if (reqLen > 0) {
        const int r = sendAll(s, req, reqLen, idleSeconds, deadline);
        if (r != 0)
            return r;
    }
    return receiveReply(s, reply, replyCapacity, lengthOffset, idleSeconds, deadline);
}

int SendPacketEx(int s, const char *req, int reqLen, int idleSeconds)
{
    if (reqLen < 0 || (reqLen > 0 && !req))
        return kSendRecvInvalidParameter;
    return reqLen > 0 ? sendAll(s, req, reqLen, idleSeconds, exchangeDeadline(idleSeconds)) : 0;
}

int SendRecvPacket(int s, const char *req, int reqLen, char *reply, int replyCapacity,
                   int lengthOffset)
{
    return SendRecvPacketEx(s, req, reqLen, reply, replyCapacity, lengthOffset, kDefaultIdleSteps);
}

void CloseSocket(int *s)
{
    if (!s || *s == -1)
        return;
    platform::shutdownBoth(*s);
    platform::closeSocket(*s);
    *s = -1;
}

bool IsLocalAddress(quint32 addr, bool loopbackAllowed)
{
    if (addr == 0)
        return false;
    if (loopbackAllowed && (addr & 0xFFu) == 127)
        return true;
    const std::vector<std::uint32_t> local = platform::localIPv4Addresses();
    return std::find(local.begin(), local.end(), addr) != local.end();
}

char16_t *IpToString(quint32 addr, char16_t *buffer, quint32 bufferUnits)
{
    if (addr == 0 || !buffer || bufferUnits == 0)
        return buffer;
    const QString text = platform::formatIPv4(addr);
    const quint32 n = std::min<quint32>(static_cast<quint32>(text.size()), bufferUnits - 1);
    for (quint32 i = 0; i < n; ++i)
        buffer[i] = static_cast<char16_t>(text.at(int(i)).unicode());
    buffer[n] = 0;
    return buffer;
}

void SetSocketIdleStepForTest(int ms)
{
    // Zero or a negative value restores the normal 1000 ms.
    g_idleStepMs.store(ms > 0 ? ms : 1000);
}

int SocketLastIdleRunForTest()
{
    return g_lastIdleRun.load();
}
