/*
 * Keeps links to the services of the listed servers ready for requests from other threads. Init()
 * opens the console link and starts a thread, on which OnStart() and then OnTimer() read the
 * server list over that link, find the console's server and bring the link maps into line with the
 * list. Requests look a link up under the map lock and run their exchange outside it. While the
 * thread runs it is the one writer of the maps, so it reads them unlocked but locks to change
 * them. Uninit() stops it before clearing what it uses.
 */
#include "NetWorkMgr.h"

#include "CLogger.h"
#include "ConfigFile.h"
#include "LinkFaultLog.h"
#include "NetWorkImp.h"
#include "PacketHeader.h"
#include "ReplyStatusLog.h"
#include "SocketPrimitives.h"
#include "SqlPacket.h"
#include "platform/Event.h"
#include "platform/IPv4.h"
#include "platform/Socket.h"

#include <QtEndian>

#include <exception>

namespace {

constexpr int kLengthOffset = 4;
constexpr int kLogKeepDays = 7;
const quint8 kEveryServer[] = {quint8(ServiceId::VService), quint8(ServiceId::VGameMgr),
                               quint8(ServiceId::VDiskless)};

// Init() copies both values, so a change takes effect at the next start, not in a running manager.
std::atomic<int> g_tickMs{NetWorkMgr::kDefaultTickMs};
std::atomic<int> g_listMaxAgeMs{NetWorkMgr::kDefaultListMaxAgeMs};

} // namespace

NetWorkMgr &NetWorkMgr::Instance()
{
    static NetWorkMgr instance;
    return instance;
}

NetWorkMgr::NetWorkMgr() = default;

NetWorkMgr::~NetWorkMgr()
{
    // Stops the thread while the members it works on still exist.
    Uninit();
    releaseLinks(m_db);
    releaseLinks(m_extern);
}

void NetWorkMgr::SetTimingForTest(int tickMs, int listMaxAgeMs)
{
    g_tickMs.store(tickMs > 0 ? tickMs : kDefaultTickMs);
    g_listMaxAgeMs.store(listMaxAgeMs > 0 ? listMaxAgeMs : kDefaultListMaxAgeMs);
}

int NetWorkMgr::Init()
{
    // A second start would replace the console link under the running thread.
    if (m_started)
        return -2;
    ResolveSRWLockApi();
    // Kept in network byte order, as ConnectAddr takes it, and turned back for the log name: on a
    // little-endian machine 8001 (0x1F41) is stored as 0x411F.
    m_consolePort = qToBigEndian(ServicePort(ReadConfigInt(ConfigKey::VServiceDbPort)));
    m_consoleAddress = platform::parseIPv4(ReadConfigString(ConfigKey::ServerIp, kConfigTextUnits));
    m_consoleLink = LinkFaultLog::linkName(QString(), m_consoleAddress, qFromBigEndian(m_consolePort));
    // Has to be cleared before openConsole(), which closes the new socket and fails while the flag
    // is set.
    m_stopping.store(false);
    closeConsole(); // a link left from an earlier run is never leaked
    if (!openConsole())
        return -1;

    {
        std::lock_guard<std::mutex> lock(m_eventLock);
        m_readyEvent = std::make_shared<platform::Event>(true, false);
        m_consoleReadyEvent = std::make_shared<platform::Event>(true, false);
        m_refreshEvent = std::make_shared<platform::Event>(false, false);
    }
    liblog::setProcessLogger(std::make_shared<liblog::CLogger>(QStringLiteral("vconsole"), kLogKeepDays));
    // Only the low byte counts: a setting of 260 gives 4 connections.
    m_connectionCount = quint8(ReadConfigInt(ConfigKey::ConnectionNum) & 0xFF);
    m_consoleRequest.assign(kBufferSize, 0);
    m_consoleReply.assign(kBufferSize, 0);
    m_tickMs = g_tickMs.load();
    m_listMaxAgeMs = g_listMaxAgeMs.load();

    // Once started, the thread uses the buffers, times and connection count set above without a
    // lock, so they have to be in place before Start().
    CreateStopEvent();
    SetInterval(quint32(m_tickMs));
    SetThreadName(QStringLiteral("NetWorkMgr"));
    if (!Start())
        return -2;
    m_started = true;
    return 0;
}

int NetWorkMgr::WaitReady(int timeoutMs)
{
    return waitFor(&NetWorkMgr::m_readyEvent, timeoutMs);
}

int NetWorkMgr::WaitConsoleReady(int timeoutMs)
{
    return waitFor(&NetWorkMgr::m_consoleReadyEvent, timeoutMs);
}

int NetWorkMgr::waitFor(std::shared_ptr<platform::Event> NetWorkMgr::*event, int timeoutMs)
{
    std::shared_ptr<platform::Event> ready;
    {
        std::lock_guard<std::mutex> lock(m_eventLock);
        // The copied pointer keeps the event alive for the wait even if Uninit() drops it
        // meanwhile, and the lock is free again for the thread that sets the event.
        ready = this->*event;
    }
    if (!ready)
        return kWaitFailed;
    return ready->wait(timeoutMs) ? 0 : kWaitTimeout;
}

void NetWorkMgr::Uninit()
{
    if (m_started) {
        {
            // Wakes an exchange on the console link at once; openConsole sees the
            // flag under the same lock, so no new link can slip in after this.
            std::lock_guard<std::mutex> lock(m_consoleLock);
            m_stopping.store(true);
            if (m_consoleSocket != -1)
                platform::shutdownBoth(m_consoleSocket);
        }
        // The thread must have ended before the steps below: closeConsole() closes the socket it
        // uses, and forgetServers() changes fields that it reads without a lock.
        Stop();
        m_started = false;
    }
    closeConsole();
    {
        std::lock_guard<std::mutex> lock(m_eventLock);
        m_readyEvent.reset();
        m_consoleReadyEvent.reset();
    }
    // Nothing of this run serves the next: its links and list may belong to
    // another cafe whose servers carry the same names.
    forgetServers();
    liblog::setProcessLogger(nullptr);
}

void NetWorkMgr::forgetServers()
{
    releaseLinks(m_db);
    releaseLinks(m_extern);
    ServerList old;
    {
        LockGuard guard(m_listLock, false);
        old.swap(m_serverList);
    }
    m_failedTargets.clear();
    m_consoleServerName.clear();
    m_consoleIp = platform::kAddressNone;
    m_listAge = -1;
}

void NetWorkMgr::ResetForTest()
{
    Uninit();
    std::lock_guard<std::mutex> lock(m_eventLock);
    m_refreshEvent.reset();
}

void NetWorkMgr::releaseLinks(Links &links)
{
    LinkMap gone;
    {
        LockGuard guard(links.lock, false);
        gone.swap(links.map);
    }
    // gone goes here, outside the lock: each link joins its keepalive thread.
}

int NetWorkMgr::RequestExt(const QString &server, quint8 service, const char *request, int length,
                           char *reply, int capacity)
{
    // The parameter request hides the method of that name, hence this->.
    return this->request(m_extern, server, service, request, length, reply, capacity);
}

int NetWorkMgr::RequestDb(const QString &server, quint8 service, const char *request, int length,
                          char *reply, int capacity)
{
    return this->request(m_db, server, service, request, length, reply, capacity);
}

int NetWorkMgr::request(Links &links, const QString &server, quint8 service, const char *request,
                        int length, char *reply, int capacity)
{
    // The shared pointer outlives the map lock: a refresh may drop the link from the map while
    // this request still runs, and the link then goes with its last owner. Holding the lock for
    // the exchange would instead block changes to the map for as long as a server stays silent.
    std::shared_ptr<NetWorkImp> link;
    {
        LockGuard guard(links.lock, true);
        const auto found = links.map.find(server);
        if (found != links.map.end()) {
            const auto it = found->second.find(service);
            if (it != found->second.end())
                link = it->second;
        }
    }
    if (!link)
        return -1;
    // A reply that answers another request closes its connection there.
    const int r = link->Request(request, length, reply, capacity, NetWorkImp::ReplyCheck::Echoed);
    if (r == -1)
        return -1;
    if (r != 0 || length < 0)
        return -2;
    const quint32 replyLength = GetU32(reply + kLengthOffset);
    // With a capacity of 1024, a reply that announces 2000 bytes is refused with -2.
    if (replyLength > quint32(capacity))
        return -2;
    return EchoesHeader(request, std::size_t(length), reply, replyLength) ? 0 : -2;
}

void NetWorkMgr::GetServerList(ServerList &out) const
{
    LockGuard guard(m_listLock, true);
    out = m_serverList;
}

void NetWorkMgr::RefreshServerList()
{
    std::lock_guard<std::mutex> lock(m_eventLock);
    if (m_refreshEvent)
        m_refreshEvent->set();
}

bool NetWorkMgr::OnStart()
{
    try {
        // A failed read leaves both ready events unset, so waiters go on waiting until a tick has
        // made its pass.
        if (ParseServerList() != 0)
            return true; // the first tick reads again (age -1)
        FindConsoleServer();
        // The login waits for the console server's links alone: they come
        // first, and the run is ready before any other server is tried.
        refreshBothKinds(Servers::Console);
        setConsoleReady();
        refreshBothKinds(Servers::Others);
        m_listAge = 0;
        setReady();
    } catch (const std::exception &) {
        // the next tick starts over; the thread goes on
    }
    return true;
}

bool NetWorkMgr::OnTimer()
{
    try {
        std::shared_ptr<platform::Event> refresh;
        {
            std::lock_guard<std::mutex> lock(m_eventLock);
            refresh = m_refreshEvent;
        }
        if (refresh && refresh->wait(0))
            m_listAge = -1;
        // The unsigned comparison turns an age of -1 into 4294967295, past the limit, so the list
        // is read now. Otherwise the age grows by one tick: with a tick of 1000 and a limit of
        // 3000 it climbs from 0 to 4000, and the tick that finds 4000 reads. After a failed read
        // the age stays, so the next tick tries again.
        if (quint32(m_listAge) <= quint32(m_listMaxAgeMs)) {
            m_listAge += m_tickMs;
        } else if (ParseServerList() == 0) {
            FindConsoleServer();
            m_listAge = 0;
        }
        // Runs after the list read, so a link that broke during the read is noticed and closed
        // here, and the next tick connects anew.
        consoleKeepalive();
        refreshBothKinds(Servers::Console);
        // The ready events are set after their pass whether or not links could be opened; an
        // exception skips them until a later tick gets through.
        setConsoleReady();
        refreshBothKinds(Servers::Others);
        setReady();
    } catch (const std::exception &) {
        // a failed tick is retried at the next one
    }
    return true;
}

void NetWorkMgr::setConsoleReady()
{
    std::lock_guard<std::mutex> lock(m_eventLock);
    if (m_consoleReadyEvent)
        m_consoleReadyEvent->set();
}

void NetWorkMgr::setReady()
{
    std::lock_guard<std::mutex> lock(m_eventLock);
    if (m_readyEvent)
        m_readyEvent->set();
}

bool NetWorkMgr::openConsole(int *error)
{
    // Connects without the lock, so that Uninit() can set its flag meanwhile; the check under the
    // lock then discards the new socket.
    int s = ConnectAddr(m_consoleAddress, m_consolePort, error);
    if (s == -1)
        return false;
    std::lock_guard<std::mutex> lock(m_consoleLock);
    if (m_stopping.load()) {
        CloseSocket(&s);
        return false;
    }
    m_consoleSocket = s;
    return true;
}

void NetWorkMgr::closeConsole()
{
    // The lock keeps Uninit() from shutting down the descriptor while it is being closed here.
    std::lock_guard<std::mutex> lock(m_consoleLock);
    CloseSocket(&m_consoleSocket);
}

// False does not mean that something was logged: while stopping, and for an oversized reply, the
// fault log hears nothing, but the caller still sees a failure.
bool NetWorkMgr::noteConsoleExchange(int result, bool echoed, LinkFaultLog::Exchange what)
{
    if (result == 0 && echoed) {
        LinkFaultLog::worked(m_consoleLink, what);
        return true;
    }
    // Uninit cuts an exchange short; an oversized reply is its reader's to log.
    if (!m_stopping.load() && result != kSendRecvReplyTooLong)
        LinkFaultLog::failed(
            m_consoleLink, result != 0 ? LinkFaultLog::exchangeCause(result) : LinkFaultLog::wrongEchoCause(),
            what);
    return false;
}

bool NetWorkMgr::ensureConsole()
{
    // Read without m_consoleLock: between Start() and Stop() the socket is opened and closed on
    // the manager's own thread.
    if (m_consoleSocket != -1)
        return true;
    int error = 0;
    if (openConsole(&error))
        return true;
    if (!m_stopping.load())
        LinkFaultLog::failed(m_consoleLink, LinkFaultLog::connectCause(error),
                             LinkFaultLog::Exchange::Connect);
    return false;
}

void NetWorkMgr::consoleKeepalive()
{
    if (!ensureConsole())
        return;
    WriteKeepalive(m_consoleRequest.data(), PacketHeader::kKeepaliveDb);
    const int r = SendRecvPacket(m_consoleSocket, m_consoleRequest.data(), int(PacketHeader::kSize),
                                 m_consoleReply.data(), kBufferSize, kLengthOffset);
    const bool echoed = r == 0
        && EchoesFirst24(m_consoleRequest.data(), PacketHeader::kSize, m_consoleReply.data(),
                         m_consoleReply.size());
    // A wrong echo closes the link just as a failed exchange does, because a late reply could
    // otherwise be taken for the answer to the next request.
    if (!noteConsoleExchange(r, echoed, LinkFaultLog::Exchange::Keepalive))
        closeConsole();
}

bool NetWorkMgr::QueryServerList(char *reply)
{
    if (!ensureConsole())
        return false;
    const QByteArray request = BuildSqlRequest(ServerListStatement());
    const int r = SendRecvPacket(m_consoleSocket, request.constData(), request.size(), reply,
                                 kBufferSize, kLengthOffset);
    // A failed read leaves the link to the next console keepalive.
    const bool read = noteConsoleExchange(
        r, r == 0 && EchoesHeader(request.constData(), std::size_t(request.size()), reply, kBufferSize),
        LinkFaultLog::Exchange::Request);
    if (read)
        ReplyStatusLog::note(m_consoleLink, int(ServiceId::VService), request.constData(),
                             std::size_t(request.size()), reply, kBufferSize);
    return read;
}

int NetWorkMgr::ParseServerList()
{
    std::vector<char> reply(kBufferSize, 0);
    if (!QueryServerList(reply.data()))
        return -1;
    ServerList fresh;
    // The leading colons select the global function instead of this method. It fills a separate
    // list, so a bad reply cannot damage the one in use.
    if (::ParseServerList(reply.data(), reply.size(), fresh) != 0)
        return -2; // the list stays as it was
    // The guard is declared after fresh and so goes first: the old list, which fresh holds after
    // the swap, is freed once the lock is released.
    LockGuard guard(m_listLock, false);
    m_serverList.swap(fresh);
    return 0;
}

bool NetWorkMgr::FindConsoleServer()
{
    const quint32 console =
        platform::parseIPv4(ReadConfigString(ConfigKey::ServerIp, kConfigTextUnits, QString()));
    m_consoleIp = console;
    LockGuard guard(m_listLock, true);
    for (const auto &server : m_serverList) {
        for (const ServerAddress &address : server.second) {
            if (address.ip == console) {
                m_consoleServerName = server.first;
                return true;
            }
        }
    }
    return false;
}

void NetWorkMgr::refreshBothKinds(Servers which)
{
    refreshLinks(m_db, PortKind::DbtPort, which);
    refreshLinks(m_extern, PortKind::ExterntPort, which);
}

// Reads m_serverList without locking: refreshLinks() already holds the list lock when it calls
// this.
bool NetWorkMgr::carriesConsoleAddress(const QString &server) const
{
    // Every server that carries the configured address: the request object may
    // take another of them than FindConsoleServer does.
    if (server == m_consoleServerName)
        return true;
    const auto found = m_serverList.find(server);
    if (found == m_serverList.end())
        return false;
    ServerAddress probe;
    probe.ip = m_consoleIp;
    return found->second.count(probe) != 0;
}

void NetWorkMgr::RefreshConnections(Links &links, PortKind kind)
{
    refreshLinks(links, kind, Servers::Console);
    refreshLinks(links, kind, Servers::Others);
}

void NetWorkMgr::refreshLinks(Links &links, PortKind kind, Servers which)
{
    // Held for the whole pass, connects included. The helpers called from here read m_serverList
    // under this guard and must not lock it again, because the lock is not re-entrant.
    LockGuard listGuard(m_listLock, true);
    // This thread is the only writer of the link maps: it reads them without their lock.
    for (auto it = links.map.begin(); it != links.map.end();) {
        if (m_serverList.count(it->first) != 0) {
            ++it;
            continue;
        }
        ServiceMap gone;
        {
            // Exclusive, because request() reads the map from other threads.
            LockGuard guard(links.lock, false);
            gone.swap(it->second);
            it = links.map.erase(it);
        }
        // gone's links close here, outside the map lock
    }
    for (const auto &server : m_serverList) {
        if (m_stopping.load())
            return;
        // Skips the servers of the other group: for a console server, the Others pass compares
        // true with false and skips it, while the Console pass compares true with true and goes
        // on.
        if (carriesConsoleAddress(server.first) != (which == Servers::Console))
            continue;
        ServiceMap *services = nullptr;
        const auto found = links.map.find(server.first);
        if (found != links.map.end()) {
            services = &found->second;
        } else {
            LockGuard guard(links.lock, false);
            // The pointer stays good after the unlock, since entries are erased on this same
            // thread. While the new entry is still empty, request() finds the server but no
            // service and returns -1.
            services = &links.map[server.first];
        }
        refreshServer(links, *services, server.first, kind);
    }
}

void NetWorkMgr::refreshServer(Links &links, ServiceMap &services, const QString &server,
                               PortKind kind)
{
    for (const quint8 service : kEveryServer)
        RefreshService(links, services, server, service, kind);
    // Goes by the name that FindConsoleServer() chose, so another server that merely carries the
    // same address does not get this service.
    if (server == m_consoleServerName)
        RefreshService(links, services, server, quint8(ServiceId::VSafeCenter), kind);
}

void NetWorkMgr::RefreshService(Links &links, ServiceMap &services, const QString &server,
                                quint8 service, PortKind kind)
{
    const auto it = services.find(service);
    if (it != services.end()) {
        // A link is known by its server's name and its address: a server listed
        // at other addresses now gets new links.
        if (it->second->LiveCount() != 0 && isListedAddress(server, it->second->Address()))
            return;
        // Declared outside the lock's scope, so that the map lock is released before the old link
        // is let go, and that happens before the new one connects. A request still using the old
        // link keeps it alive until its exchange ends. Until a new link is stored, further
        // requests for this service get -1.
        std::shared_ptr<NetWorkImp> exhausted;
        {
            LockGuard guard(links.lock, false);
            exhausted = std::move(it->second);
            services.erase(it);
        }
    }
    // Connects without the map lock: with 4 connections of up to 1 s each, a silent server would
    // otherwise block requests to the others for seconds. On failure the service stays without a
    // link, and the next pass tries again.
    std::shared_ptr<NetWorkImp> link = ConnectService(server, service, kind);
    if (!link)
        return;
    LockGuard guard(links.lock, false);
    services[service] = std::move(link);
}

bool NetWorkMgr::isListedAddress(const QString &server, quint32 address) const
{
    const auto found = m_serverList.find(server);
    if (found == m_serverList.end())
        return false;
    ServerAddress probe;
    probe.ip = address;
    return found->second.count(probe) != 0;
}

std::shared_ptr<NetWorkImp> NetWorkMgr::ConnectService(const QString &server, quint8 service,
                                                       PortKind kind)
{
    const auto found = m_serverList.find(server);
    if (found == m_serverList.end())
        return nullptr;
    // The addresses are tried in the list's order, and the first that opens at least one
    // connection wins.
    for (const ServerAddress &address : found->second) {
        if (m_stopping.load())
            break;
        const ServiceInfo *info = FindServiceInfo(ServiceKey(ServiceId(service), kind));
        // A service that has no entry for this kind of port ends up without a link.
        if (!info)
            continue;
        auto link = std::make_shared<NetWorkImp>();
        const quint16 port = ServicePort(ReadConfigInt(info->portKey));
        const QString addressText = platform::formatIPv4(address.ip, platform::ZeroAddress::Empty);
        const QString target = QStringLiteral("[%1][%2:%3]").arg(server, addressText).arg(port);
        // Its success answers a failed connect that was logged; a link that
        // merely keeps failing its exchanges is connected anew quietly.
        const NetWorkImp::SuccessLog successLog = m_failedTargets.count(target) != 0
            ? NetWorkImp::SuccessLog::Always
            : NetWorkImp::SuccessLog::UnlessFailing;
        if (link->Connect(server, address.ip, qToBigEndian(port), info->keepaliveCommand, service,
                          m_connectionCount, &m_stopping, successLog)) {
            // Forgetting the target lets a later failure be logged again.
            m_failedTargets.erase(target);
            return link;
        }
        if (m_stopping.load())
            break; // cut short, not a failure of the server
        // insert() tells whether the target is new, so a server that stays down is logged once,
        // not at every tick.
        if (m_failedTargets.insert(target).second) {
            liblog::CLogger::Log(liblog::Error,
                                 QStringLiteral("start connect server[%1] [%2:%3] fail.")
                                     .arg(server, addressText)
                                     .arg(port));
        }
    }
    return nullptr;
}
