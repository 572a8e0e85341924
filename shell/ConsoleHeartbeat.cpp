/*
 * Runs one thread that waits on an event, then connects or exchanges a header, until it is
 * stopped. The event starts set and is reset after each cycle, so the first wait passes at once
 * and later ones last the interval. The socket lock covers opening, closing and shutting down, not
 * the blocking exchange itself, so that stop can break into one.
 */
#include "ConsoleHeartbeat.h"

#include "connection/ConfigFile.h"
#include "connection/PacketHeader.h"
#include "connection/SocketPrimitives.h"
#include "platform/Socket.h"
#include "platform/ThreadName.h"

namespace {

constexpr int kReplyCapacity = 65536;
constexpr int kLengthOffset = 4;

std::atomic<int> g_intervalMs{ConsoleHeartbeat::kIntervalMs};

} // namespace

// The interval is copied here, so a later setIntervalForTest does not reach an object already
// built.
ConsoleHeartbeat::ConsoleHeartbeat()
    : m_intervalMs(g_intervalMs.load())
    , m_reply(kReplyCapacity)
{
}

ConsoleHeartbeat::~ConsoleHeartbeat()
{
    stop();
}

void ConsoleHeartbeat::setIntervalForTest(int ms)
{
    g_intervalMs = ms > 0 ? ms : kIntervalMs;
}

QByteArray ConsoleHeartbeat::request()
{
    PacketHeader header;
    header.command = 0;
    header.flag = PacketHeader::kFlagSession;
    return header.toBytes();
}

void ConsoleHeartbeat::start()
{
    // After stop the thread is no longer joinable; m_stop, which is not cleared again, is what
    // then refuses a second start.
    if (m_thread.joinable() || m_stop)
        return;
    m_thread = std::thread(&ConsoleHeartbeat::heartbeatLoop, this);
}

bool ConsoleHeartbeat::isRunning() const
{
    return m_thread.joinable();
}

void ConsoleHeartbeat::stop()
{
    // Set before the event: if the loop's reset wipes out the wake-up, its next look at m_stop
    // still ends it.
    m_stop = true;
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        if (m_socket != -1)
            platform::shutdownBoth(m_socket);
    }
    m_event.set();
    if (m_thread.joinable())
        m_thread.join();
    // Closed after the join, because the heartbeat thread uses the descriptor until it ends;
    // before that it is merely shut down.
    CloseSocket(&m_socket);
    m_connected = false;
}

void ConsoleHeartbeat::heartbeatLoop()
{
    platform::setCurrentThreadName(QStringLiteral("heartbeat"));
    while (!m_stop) {
        m_event.wait(m_intervalMs);
        if (m_stop) {
            m_event.reset();
            return;
        }
        if (m_connected)
            sendHeartbeat();
        else
            connectAndSend();
        m_event.reset();
    }
}

void ConsoleHeartbeat::connectAndSend()
{
    // Read at each attempt: the operator may have logged in to another console.
    const QString address = ReadConfigString(ConfigKey::ServerIp, kConfigTextUnits);
    int s = ConnectHost(address, kPort, kConnectTimeoutSeconds);
    if (s == -1)
        return;
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        // stop() may have passed its shutdown while we connected; an exchange on
        // this socket could then block for its whole idle limit.
        if (m_stop) {
            CloseSocket(&s);
            return;
        }
        m_socket = s;
        m_connected = true;
    }
    sendHeartbeat();
}

void ConsoleHeartbeat::sendHeartbeat()
{
    const QByteArray req = request();
    // Cleared so that bytes left by an earlier reply cannot pass the comparison below.
    std::fill(m_reply.begin(), m_reply.end(), '\0');
    const int r = SendRecvPacket(m_socket, req.constData(), req.size(), m_reply.data(), kReplyCapacity,
                                 kLengthOffset);
    // The length is among the 24 bytes, so a reply of any other length fails too.
    if (r != 0 || !EchoesFirst24(req.constData(), std::size_t(req.size()), m_reply.data(), m_reply.size()))
        dropConnection();
}

void ConsoleHeartbeat::dropConnection()
{
    std::lock_guard<std::mutex> lock(m_socketLock);
    CloseSocket(&m_socket);
    m_connected = false;
}
