/*
 * Keeps one link per server, service and channel and sends request packets over it. A reload asks
 * the console for the servers and their addresses, then replaces all entries with fresh ones that
 * connect on their first request. A link that fails twice is marked unusable and left to a worker,
 * which hands a new socket back through storeReconnected. Each entry has its own lock, held for a
 * whole exchange; the channel locks guard only the maps, and m_listLock only the address list and
 * console names. Entry locks are taken before m_listLock, never the other way round.
 */
#include "LNetWork.h"

#include "CommonUtil.h"
#include "ConfigFile.h"
#include "LNetWorkReloadTh.h"
#include "LNetWorkTh.h"
#include "LSignals.h"
#include "LinkFaultLog.h"
#include "PacketHeader.h"
#include "ReplyStatusLog.h"
#include "ServiceTable.h"
#include "SocketPrimitives.h"
#include "SqlPacket.h"

#include <QStringList>

#include <exception>

// readServerNames reads the columns by position, so a change to this list needs the same change
// there.
const QString LNetWork::kServerListSql = QStringLiteral(
    "select SERVER,loadbalance,cpu,mainboard,netcard,netspeed,memory,osver,osbit,softversion,laststarttime "
    "from tServer");

// Atomic because tests may change the intervals while other threads read them.
std::atomic<int> LNetWork::s_dbReconnectMs{LNetWork::kDbReconnectMs};
std::atomic<int> LNetWork::s_extReconnectMs{LNetWork::kExtReconnectMs};
std::atomic<int> LNetWork::s_reloadRetryMs{LNetWork::kReloadRetryMs};

namespace {

// Offset of the 32-bit length in the packet header; queryConsole also reads the length of a reply
// there.
constexpr int kLengthOffset = 4;

} // namespace

LNetWork *LNetWork::instance()
{
    // Built on first use; the language makes this initialisation thread-safe.
    static LNetWork table;
    return &table;
}

LNetWork::LNetWork(QObject *parent)
    : QObject(parent)
{
    // With Qt's default connection type the slot runs in the thread this object lives in, even
    // when another thread emits, and that thread is busy until the load ends.
    connect(LSignals::instance(), &LSignals::_serverChange, this, &LNetWork::_onServerListChange);
}

LNetWork::~LNetWork()
{
    // The retry worker goes first: a reload it still had under way could fill the maps again after
    // the links were closed.
    endReloadRetry();
    closeDbLinks();
    closeExtLinks();
}

void LNetWork::_onServerListChange()
{
    reload();
}

bool LNetWork::reload()
{
    // A failed load starts the retry worker and a successful one pauses it, so retries go on just
    // until some reload succeeds, whoever called it.
    const bool loaded = reloadOnce();
    if (loaded)
        pauseReloadRetry();
    else
        scheduleReloadRetry();
    return loaded;
}

bool LNetWork::reloadOnce()
{
    // One reload at a time: two at once could reset the entries from one list while the address
    // map holds the other.
    std::lock_guard<std::mutex> reloading(m_reloadLock);
    if (!loadServerList())
        return false; // no list: every entry stays as it was
    const QStringList servers = addressMap().keys();
    // Stopped outside every lock: a worker may be waiting for its entry's lock
    // to store its socket. Taken out of their entries first, they can no longer.
    QVector<LNetWorkTh *> workers = resetChannel(kDbChannel, &servers);
    // Both channels are reset even when the list has not changed, so a successful reload drops
    // every open link.
    workers += resetChannel(kExtChannel, &servers);
    stopWorkers(workers);
    return true;
}

void LNetWork::scheduleReloadRetry()
{
    std::lock_guard<std::mutex> lock(m_retryLock);
    // Once closing has begun no new worker may be made, since endReloadRetry has already taken the
    // one it will delete.
    if (m_closing)
        return;
    if (!m_reloadRetry) {
        m_reloadRetry = new LNetWorkReloadTh(this);
    }
    m_reloadRetry->setInterval(s_reloadRetryMs.load());
    m_reloadRetry->start();
}

void LNetWork::pauseReloadRetry()
{
    std::lock_guard<std::mutex> lock(m_retryLock);
    if (m_reloadRetry)
        m_reloadRetry->pause();
}

void LNetWork::endReloadRetry()
{
    LNetWorkReloadTh *worker = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_retryLock);
        m_closing = true;
        // Taken out under the lock but stopped outside it: reload() needs m_retryLock after its
        // load, so waiting here with the lock held could block both sides.
        std::swap(worker, m_reloadRetry);
    }
    if (!worker)
        return;
    worker->stop();
    delete worker; // waits for a load still under way
}

void LNetWork::closeDbLinks()
{
    // Without a server list the maps stay empty, so later sends return -1 until a reload fills
    // them.
    stopWorkers(resetChannel(kDbChannel, nullptr));
}

void LNetWork::closeExtLinks()
{
    stopWorkers(resetChannel(kExtChannel, nullptr));
}

QVector<LNetWorkTh *> LNetWork::resetChannel(int channel, const QStringList *servers)
{
    // Works in two steps. The maps are swapped to fresh entries under the channel lock, then the
    // old entries are retired under their own locks. Waiting for a slow exchange thus does not
    // hold up look-ups, which already find the new entries.
    QVector<EntryPtr> retired;
    {
        Channel &ch = m_channels[std::size_t(channel)];
        std::lock_guard<std::mutex> lock(ch.lock);
        for (EntryMap &map : ch.maps) {
            for (const EntryPtr &entry : qAsConst(map))
                retired.append(entry);
            map.clear();
            if (servers) {
                for (const QString &server : *servers)
                    map.insert(server, std::make_shared<LNetWorkEntry>());
            }
        }
    }
    QVector<LNetWorkTh *> workers;
    for (const EntryPtr &entry : qAsConst(retired)) {
        // Waits for an exchange under way on the entry (its own time-outs bound it).
        std::lock_guard<std::mutex> lock(entry->lock);
        // A sender that looked this entry up earlier still holds it through its shared pointer;
        // the flag tells it to look again.
        entry->retired = true;
        CloseSocket(&entry->socket);
        if (entry->worker) {
            workers.append(entry->worker);
            // The caller now owns the worker. With the pointer cleared, storeReconnected no longer
            // accepts a socket from it for this entry.
            entry->worker = nullptr;
        }
    }
    return workers;
}

void LNetWork::stopWorkers(const QVector<LNetWorkTh *> &workers)
{
    // All are told to stop before the first delete waits, so their endings overlap instead of
    // adding up.
    for (LNetWorkTh *worker : workers)
        worker->stop();
    qDeleteAll(workers); // each waits for a pass still under way
}

QString LNetWork::serverName() const
{
    std::lock_guard<std::mutex> lock(m_listLock);
    return m_consoleName;
}

QString LNetWork::consoleAddress() const
{
    std::lock_guard<std::mutex> lock(m_listLock);
    return m_consoleAddress;
}

QMap<QString, QVector<quint32>> LNetWork::addressMap() const
{
    std::lock_guard<std::mutex> lock(m_listLock);
    return m_addresses;
}

bool LNetWork::isListed(const QString &server) const
{
    std::lock_guard<std::mutex> lock(m_listLock);
    return m_addresses.contains(server);
}

int LNetWork::mapIndex(int serviceId)
{
    switch (serviceId) {
    case int(ServiceId::VService): return 0;
    case int(ServiceId::VDiskless): return 1;
    case int(ServiceId::VGameMgr): return 2;
    case int(ServiceId::VSafeCenter): return 3;
    // Callers must check for -1 before using the result as an index into the four maps.
    default: return -1;
    }
}

LNetWork::EntryPtr LNetWork::findEntry(int channel, int serviceId, const QString &server)
{
    const int index = mapIndex(serviceId);
    if (index < 0 || channel < 0 || channel > 1)
        return nullptr;
    Channel &ch = m_channels[std::size_t(channel)];
    std::lock_guard<std::mutex> lock(ch.lock);
    // value() copies the shared pointer, so the entry outlives a reload that clears the map, and
    // it gives null for an unknown server without inserting one.
    return ch.maps[std::size_t(index)].value(server);
}

int LNetWork::sendDb(const QString &server, int serviceId, const char *packet, int length, char *reply)
{
    return send(kDbChannel, server, serviceId, packet, length, reply);
}

int LNetWork::sendExt(const QString &server, int serviceId, const char *packet, int length, char *reply)
{
    return send(kExtChannel, server, serviceId, packet, length, reply);
}

int LNetWork::send(int channel, const QString &server, int serviceId, const char *packet, int length,
                   char *reply)
{
    if (server.isEmpty())
        return -1;
    // A reload may retire the entry between the look-up and its lock: the
    // fresh one that took its place is used then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Only a retired entry leads to another attempt; a failed exchange returns -1 at once. The
        // reply buffer must hold kReplyCapacity bytes.
        const EntryPtr entry = findEntry(channel, serviceId, server);
        if (!entry)
            return -1;
        // Held until the reply is in, so requests to the same entry go one after another and
        // cannot mix their bytes on the socket.
        std::lock_guard<std::mutex> lock(entry->lock);
        if (entry->retired)
            continue;
        const int result = sendOn(*entry, channel, server, serviceId, packet, length, reply);
        if (result == 0)
            ReplyStatusLog::note(QStringLiteral("server[%1]").arg(server), serviceId, packet, std::size_t(length),
                                 reply, kReplyCapacity);
        return result;
    }
    return -1;
}

int LNetWork::sendOn(LNetWorkEntry &entry, int channel, const QString &server, int serviceId,
                     const char *packet, int length, char *reply)
{
    // While the worker is reconnecting, requests fail at once instead of each waiting for a
    // connect time-out. The caller holds the entry's lock throughout.
    if (!entry.usable)
        return -1;
    // A reset entry has no socket yet: its first request connects here.
    if (entry.socket != -1 && exchangeOn(entry, packet, length, reply))
        return 0;
    // An open socket may have been dropped by the server since its last use, so one new connection
    // is tried before giving up. The packet is then sent again in full, so the server can receive
    // the same request twice.
    CloseSocket(&entry.socket);
    entry.socket = connectOn(channel, server, serviceId, &entry.link);
    if (entry.socket != -1 && exchangeOn(entry, packet, length, reply))
        return 0;

    CloseSocket(&entry.socket);
    entry.usable = false;
    // The worker is made on the first failure and kept for later ones, so it keeps the interval
    // read here. Name, channel and service are the key by which storeReconnected finds the entry
    // again.
    if (!entry.worker) {
        entry.worker = new LNetWorkTh(this);
        entry.worker->setInterval(channel == kDbChannel ? s_dbReconnectMs.load() : s_extReconnectMs.load());
        entry.worker->setServerName(server);
        entry.worker->setChannel(channel);
        entry.worker->setServiceId(serviceId);
    }
    entry.worker->start();
    return -1;
}

bool LNetWork::exchangeOn(LNetWorkEntry &entry, const char *packet, int length, char *reply)
{
    // True means that a reply came in, not that it answers the request: a wrong echo is logged and
    // the reply still goes to the caller.
    const int r = SendRecvPacket(entry.socket, packet, length, reply, kReplyCapacity, kLengthOffset);
    if (r == 0) {
        // The caller judges the reply; for the log only one that answers the
        // request shows that the link works (the pooled links of the same
        // server and port share its name).
        if (EchoesHeader(packet, std::size_t(length), reply, std::size_t(kReplyCapacity)))
            LinkFaultLog::worked(entry.link, LinkFaultLog::Exchange::Request);
        else
            LinkFaultLog::failed(entry.link, LinkFaultLog::wrongEchoCause(), LinkFaultLog::Exchange::Request);
        return true;
    }
    // An oversized reply is logged by its reader; the link itself answers.
    if (r != kSendRecvReplyTooLong)
        LinkFaultLog::failed(entry.link, LinkFaultLog::exchangeCause(r), LinkFaultLog::Exchange::Request);
    return false;
}

void LNetWork::storeReconnected(LNetWorkTh *worker, int socket, const QString &link)
{
    // Takes over the socket: it ends up either in the entry or closed, so the worker must not use
    // it afterwards.
    const EntryPtr entry = findEntry(worker->channel(), worker->serviceId(), worker->serverName());
    if (entry) {
        std::lock_guard<std::mutex> lock(entry->lock);
        // After a reload the same key leads to a fresh entry. Comparing the worker keeps an old
        // one from putting its socket there.
        if (!entry->retired && entry->worker == worker) {
            CloseSocket(&entry->socket);
            entry->socket = socket;
            entry->link = link;
            entry->usable = true;
            // Paused under the lock, so that a sender that loses the entry again
            // right after this starts the worker anew instead of being overridden.
            worker->pause();
            return;
        }
    }
    // Taken out of its entry by a reload or a close: the socket has no home.
    CloseSocket(&socket);
    worker->pause();
}

int LNetWork::connectDb(const QString &server, int serviceId)
{
    // The socket belongs to the caller and is not stored in an entry; -1 when no address answers.
    return connectOn(kDbChannel, server, serviceId);
}

int LNetWork::connectExt(const QString &server, int serviceId)
{
    return connectOn(kExtChannel, server, serviceId);
}

int LNetWork::connectOn(int channel, const QString &server, int serviceId, QString *link)
{
    const int port = channel == kDbChannel ? dbPort(serviceId) : externPort(serviceId);
    // Copied under the lock, so the slow connects below do not block readers of the list.
    const QVector<quint32> addresses = [&] {
        std::lock_guard<std::mutex> lock(m_listLock);
        return m_addresses.value(server);
    }();
    // Addresses are tried in list order and the first that connects wins, so each dead one before
    // it can cost a full time-out. An unknown server has no addresses and gives -1.
    for (quint32 address : addresses) {
        const QString text = CommonUtil::ipToString(address);
        int error = 0;
        const int s = ConnectHost(text, ServicePort(port), kConnectTimeoutSeconds, &error);
        const QString name = LinkFaultLog::linkName(server, text, ServicePort(port));
        if (s != -1) {
            if (link)
                *link = name;
            return s;
        }
        LinkFaultLog::failed(name, LinkFaultLog::connectCause(error), LinkFaultLog::Exchange::Connect);
    }
    return -1;
}

int LNetWork::dbPort(int serviceId)
{
    return ConfiguredServicePort(serviceId, PortKind::DbtPort);
}

int LNetWork::externPort(int serviceId)
{
    return ConfiguredServicePort(serviceId, PortKind::ExterntPort);
}

// Uses a connection of its own for each statement, apart from the entries, because the server list
// has to load before any entry exists. Failure gives a null array, which callers test with
// isNull().
QByteArray LNetWork::queryConsole(const QString &address, const QString &sql)
{
    QString statement = sql;
    const int zero = statement.indexOf(QChar(0));
    if (zero >= 0)
        statement.truncate(zero);
    // The limit applies after the cut at the first zero, so text behind a zero does not count
    // towards it.
    statement.truncate(kMaxStatementUnits);
    const QByteArray request = BuildSqlRequest(statement);

    const int port = ReadConfigInt(ConfigKey::VServiceDbPort);
    const QString link = LinkFaultLog::linkName(QString(), address, ServicePort(port));
    int error = 0;
    int s = ConnectHost(address, ServicePort(port), kConnectTimeoutSeconds, &error);
    if (s == -1) {
        LinkFaultLog::failed(link, LinkFaultLog::connectCause(error), LinkFaultLog::Exchange::Connect);
        return QByteArray();
    }
    // The array keeps its full capacity whatever the reply's length; bytes that are not written
    // stay zero.
    QByteArray reply(kReplyCapacity, '\0');
    const int result = SendRecvPacket(s, request.constData(), request.size(), reply.data(), kReplyCapacity,
                                      kLengthOffset);
    CloseSocket(&s);
    if (result != 0) {
        if (result != kSendRecvReplyTooLong)
            LinkFaultLog::failed(link, LinkFaultLog::exchangeCause(result), LinkFaultLog::Exchange::Request);
        return QByteArray();
    }
    // A reply that does not echo the request's header belongs to something else and is not parsed
    // as rows.
    if (!EchoesHeader(request.constData(), std::size_t(request.size()), reply.constData(),
                      std::size_t(reply.size()))) {
        LinkFaultLog::failed(link, LinkFaultLog::wrongEchoCause(), LinkFaultLog::Exchange::Request);
        return QByteArray();
    }
    LinkFaultLog::worked(link, LinkFaultLog::Exchange::Request);
    // A length beyond the buffer means the rows cannot be complete here, so the reply is dropped
    // although the link counts as working.
    if (GetU32(reply.constData() + kLengthOffset) > quint32(kReplyCapacity))
        return QByteArray();
    ReplyStatusLog::note(link, int(ServiceId::VService), request.constData(), std::size_t(request.size()),
                         reply.constData(), std::size_t(reply.size()));
    return reply;
}

bool LNetWork::loadServerList()
{
    const QString console = CommonUtil::serverIp();
    {
        std::lock_guard<std::mutex> lock(m_listLock);
        // Stored before any query, because queryServerIps takes the address from here.
        m_consoleAddress = console;
    }
    QMap<QString, QVector<quint32>> addresses;
    QString consoleName;
    // Every way out passes through here. A failed load stores an empty address map, so connectOn
    // finds no address until a later load succeeds, while entries with open sockets stay in use.
    // The console name is replaced only when a new one was found.
    const auto finish = [&](bool loaded) {
        std::lock_guard<std::mutex> lock(m_listLock);
        m_addresses = addresses;
        if (!consoleName.isEmpty())
            m_consoleName = consoleName;
        return loaded;
    };
    if (console.isEmpty())
        return finish(false);
    const quint32 consoleIp = CommonUtil::stringToIp(console);

    const QByteArray bytes = queryConsole(console, kServerListSql);
    if (bytes.isNull())
        return finish(false);
    QStringList servers;
    if (!readServerNames(bytes, servers))
        return finish(false);

    for (const QString &server : servers) {
        ServerIpList rows;
        // The result is not checked: a server whose query fails stays listed with no addresses,
        // and the load still counts as successful.
        queryServerIps(server, rows);
        QVector<quint32> enabled;
        for (const ServerIpRecord &row : rows) {
            // Disabled addresses are neither connected to nor used to recognise the console.
            if (!row.enabled)
                continue;
            enabled.append(row.ip);
            if (row.ip == consoleIp)
                consoleName = server; // the tServer name, which keys the map; a later match wins
        }
        addresses.insert(server, enabled);
    }
    return finish(true);
}

bool LNetWork::queryServerIps(const QString &server, ServerIpList &list)
{
    list.clear();
    // The quoted name is appended directly, so the select text has to end where the value belongs.
    const QString sql = QLatin1String(kServerIpsSelect) + SqlQuoted(server);
    const QByteArray bytes = queryConsole(consoleAddress(), sql);
    return !bytes.isNull() && readServerIps(bytes, list);
}

bool LNetWork::readServerNames(const QByteArray &reply, QStringList &servers)
{
    servers.clear();
    try {
        SqlReply rows(reply);
        if (!rows.ok())
            return false;
        const quint32 count = rows.rowCount();
        rows.columnCount();
        for (quint32 row = 0; row < count; ++row) {
            // The reply is read in sequence, so unused columns must be read as well; leaving one
            // out would shift all that follow.
            servers.append(rows.readText()); // SERVER
            rows.readU32();                  // loadbalance
            rows.readText();                 // cpu
            rows.readText();                 // mainboard
            rows.readText();                 // netcard
            rows.readU32();                  // netspeed
            rows.readU32();                  // memory
            rows.readText();                 // osver
            rows.readU32();                  // osbit
            rows.readText();                 // softversion
            rows.readU32();                  // laststarttime
        }
    } catch (const std::exception &) {
        // A malformed list counts as no list.
        servers.clear();
        return false;
    }
    return true;
}

bool LNetWork::readServerIps(const QByteArray &reply, ServerIpList &list)
{
    list.clear();
    try {
        SqlReply rows(reply);
        if (!rows.ok())
            return false;
        const quint32 count = rows.rowCount();
        rows.columnCount();
        for (quint32 row = 0; row < count; ++row)
            list.append(ReadServerIpRecord(rows));
    } catch (const std::exception &) {
        // Rows read before the error are dropped too, so a partial list is never taken for a whole
        // one.
        list.clear();
        return false;
    }
    return true;
}

void LNetWork::setReconnectIntervalsForTest(int dbMs, int extMs)
{
    // Zero or less restores the default. Workers that already exist keep the interval they were
    // made with.
    s_dbReconnectMs.store(dbMs > 0 ? dbMs : kDbReconnectMs);
    s_extReconnectMs.store(extMs > 0 ? extMs : kExtReconnectMs);
}

void LNetWork::setReloadRetryIntervalForTest(int ms)
{
    // Read at each scheduling, so an existing retry worker takes the new value at the next failed
    // load.
    s_reloadRetryMs.store(ms > 0 ? ms : kReloadRetryMs);
}
