/*
 * Runs request and reply exchanges over a small pool of TCP connections to one port, with a timer
 * thread that sends keepalives on them. Connect() fills the pool and then starts the thread; from
 * there Request() and OnTimer() both go through pick(), which hands out the next connection, and
 * exchange(), which sends, waits and checks the reply. A failed exchange closes its connection and
 * marks it dead, and a later pick() takes it out. The locks are split so that a long exchange
 * blocks its own connection, not the pool.
 */
#include "NetWorkImp.h"

#include "CLogger.h"
#include "LinkFaultLog.h"
#include "PacketHeader.h"
#include "SocketPrimitives.h"
#include "platform/IPv4.h"
#include "platform/Socket.h"

#include <QtEndian>

namespace {

constexpr int kLengthOffset = 4;

std::atomic<int> g_keepaliveMs{NetWorkImp::kDefaultKeepaliveMs};

} // namespace

NetWorkImp::Connection::~Connection()
{
    // The last owner: nobody else can hold the exchange lock any more.
    CloseSocket(&fd);
}

NetWorkImp::NetWorkImp() = default;

NetWorkImp::~NetWorkImp()
{
    // A keepalive blocked on a silent server must not hold up the join.
    m_closing.store(true);
    // The flag is set before this, so that an exchange cut short by the shutdown is not logged as
    // a fault of the link.
    wakeAll();
    // Has to run here: OnTimer() uses members of this class, which are gone once this destructor
    // has ended.
    Stop();
}

void NetWorkImp::SetKeepaliveIntervalForTest(int ms)
{
    g_keepaliveMs.store(ms > 0 ? ms : kDefaultKeepaliveMs);
}

bool NetWorkImp::Connect(const QString &serverName, quint32 address, quint16 portNet,
                         quint32 keepaliveCommand, quint8 service, quint8 connectionCount,
                         const std::atomic<bool> *cancel, SuccessLog successLog)
{
    for (int attempt = 0; attempt < connectionCount; ++attempt) {
        if (cancel && cancel->load())
            break;
        const int s = ConnectAddr(address, portNet);
        if (s == -1)
            continue;
        std::lock_guard<std::mutex> lock(m_tableLock);
        m_slots.push_back(std::make_shared<Connection>(s));
        ++m_liveCount;
    }
    // One open connection is enough: with 3 attempts and 2 failures the link works with a pool of
    // 1. On false no thread has been started.
    if (LiveCount() == 0)
        return false;

    m_address = address;
    m_port = portNet;
    m_serverName = serverName;
    m_keepaliveCommand = keepaliveCommand;
    m_service = service;
    m_linkName = LinkFaultLog::linkName(serverName, address, qFromBigEndian(portNet));
    WriteKeepalive(m_keepaliveRequest.data(), keepaliveCommand);

    CreateStopEvent();
    SetInterval(quint32(g_keepaliveMs.load()));
    // "ka8001 SRV": the keepalive of one pooled link, by port and server.
    SetThreadName(QStringLiteral("ka%1 %2").arg(qFromBigEndian(portNet)).arg(serverName));
    Start();

    if (successLog == SuccessLog::UnlessFailing && LinkFaultLog::isFailing(m_linkName))
        return true;
    liblog::CLogger::Log(liblog::Info,
                         QStringLiteral("start connect server[%1] [%2:%3] success.")
                             .arg(serverName, platform::formatIPv4(address, platform::ZeroAddress::Empty))
                             .arg(qFromBigEndian(portNet)));
    return true;
}

quint8 NetWorkImp::LiveCount() const
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    return m_liveCount;
}

NetWorkImp::ConnectionPtr NetWorkImp::pick(int *slot)
{
    *slot = -1;
    std::lock_guard<std::mutex> lock(m_tableLock);
    if (m_liveCount == 0)
        return nullptr;
    int index = int(m_turn % m_liveCount);
    ++m_turn;
    if (!m_slots[index]->dead.load())
        return m_slots[*slot = index];

    // Drop the failed connection: the last of the pool takes its place.
    m_slots[index] = m_slots.back();
    m_slots.pop_back();
    --m_liveCount;
    // The search starts at the slot just refilled. With 3 slots and slot 1 dead, the former slot 2
    // now sits in 1, and the search tries 1, then 0; had slot 2 been the dead one, the modulo
    // brings the start back to 0. Other dead slots passed over here stay until a later turn.
    for (int i = 0; i < m_liveCount; ++i) {
        const int candidate = (index + i) % m_liveCount;
        if (!m_slots[candidate]->dead.load())
            return m_slots[*slot = candidate];
    }
    // Every remaining connection failed too: the pool is exhausted, so that the
    // owner sees a live count of 0 and replaces the link.
    m_slots.clear();
    m_liveCount = 0;
    return nullptr;
}

int NetWorkImp::PickSocket()
{
    // Asking also uses up a turn and can drop a dead connection.
    int slot = -1;
    pick(&slot);
    return slot;
}

bool NetWorkImp::exchange(Connection &connection, const char *request, int length, char *reply,
                          int capacity, bool keepalive, ReplyCheck check)
{
    // Held for the whole exchange, so that two requests on one connection queue up instead of
    // mixing their bytes and replies.
    std::lock_guard<std::mutex> lock(connection.exchange);
    // Closed by another exchange after our pick: its descriptor may belong to
    // someone else by now.
    if (connection.dead.load())
        return false;
    const int r = SendRecvPacket(connection.fd, request, length, reply, capacity, kLengthOffset);
    const bool echoed = r == 0
        && (keepalive
                ? EchoesFirst24(request, std::size_t(length), reply, std::size_t(capacity))
                : length < 0 || EchoesHeader(request, std::size_t(length), reply, std::size_t(capacity)));
    // With ReplyCheck::None a whole reply that echoes wrongly still goes to the caller and the
    // connection stays open, though noteOutcome() reports the wrong echo. For a keepalive, or with
    // Echoed, the same reply closes the connection.
    const bool ok = r == 0 && (echoed || (!keepalive && check == ReplyCheck::None));
    if (!ok) {
        std::lock_guard<std::mutex> fdLock(connection.fdLock);
        CloseSocket(&connection.fd);
        connection.dead.store(true);
    }
    noteOutcome(r, echoed, keepalive);
    return ok;
}

void NetWorkImp::noteOutcome(int result, bool echoed, bool keepalive)
{
    const LinkFaultLog::Exchange what =
        keepalive ? LinkFaultLog::Exchange::Keepalive : LinkFaultLog::Exchange::Request;
    if (echoed) {
        LinkFaultLog::worked(m_linkName, what);
        return;
    }
    // An oversized reply is logged by its reader, once per kind of request:
    // the link itself still answers.
    if (m_closing.load() || result == kSendRecvReplyTooLong)
        return;
    LinkFaultLog::failed(
        m_linkName, result != 0 ? LinkFaultLog::exchangeCause(result) : LinkFaultLog::wrongEchoCause(), what);
}

int NetWorkImp::Request(const char *request, int length, char *reply, int capacity, ReplyCheck check)
{
    int slot = -1;
    // The shared pointer keeps the connection alive even if another thread's pick() drops it from
    // the pool meanwhile.
    const ConnectionPtr connection = pick(&slot);
    if (!connection)
        return -1;
    return exchange(*connection, request, length, reply, capacity, false, check) ? 0 : -2;
}

// A keepalive takes a turn like a request: at 5000 ms and with 3 connections, an otherwise idle
// link sends on a given connection every 15 seconds. A failed exchange does not end the thread; an
// empty pool does.
bool NetWorkImp::OnTimer()
{
    int slot = -1;
    const ConnectionPtr connection = pick(&slot);
    if (!connection)
        return false;
    std::array<char, kKeepaliveSize> reply{};
    exchange(*connection, m_keepaliveRequest.data(), int(kKeepaliveSize), reply.data(),
             int(kKeepaliveSize), true, ReplyCheck::None);
    return true;
}

void NetWorkImp::wakeAll()
{
    std::vector<ConnectionPtr> connections;
    {
        std::lock_guard<std::mutex> lock(m_tableLock);
        connections = m_slots;
    }
    for (const ConnectionPtr &connection : connections) {
        // Takes fdLock and not the exchange lock, which a blocked exchange is holding. The
        // shutdown wakes that exchange, which then closes the descriptor itself.
        std::lock_guard<std::mutex> fdLock(connection->fdLock);
        if (connection->fd != -1)
            platform::shutdownBoth(connection->fd);
    }
}
