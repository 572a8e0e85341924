#include "LNetWork.h"

#include "CommonUtil.h"
#include "ConfigFile.h"
#include "LNetWorkTh.h"
#include "LSignals.h"
#include "PacketHeader.h"
#include "ServiceTable.h"
#include "SocketPrimitives.h"
#include "SqlPacket.h"

#include <QStringList>

#include <exception>

const QString LNetWork::kServerListSql = QStringLiteral(
    "select SERVER,loadbalance,cpu,mainboard,netcard,netspeed,memory,osver,osbit,softversion,laststarttime "
    "from tServer");

std::atomic<int> LNetWork::s_dbReconnectMs{LNetWork::kDbReconnectMs};
std::atomic<int> LNetWork::s_extReconnectMs{LNetWork::kExtReconnectMs};

namespace {

constexpr int kLengthOffset = 4;

} // namespace

LNetWork *LNetWork::instance()
{
    static LNetWork table;
    return &table;
}

LNetWork::LNetWork(QObject *parent)
    : QObject(parent)
{
    connect(LSignals::instance(), &LSignals::_serverChange, this, &LNetWork::_onServerListChange);
}

LNetWork::~LNetWork()
{
    closeDbLinks();
    closeExtLinks();
}

void LNetWork::_onServerListChange()
{
    reload();
}

bool LNetWork::reload()
{
    const bool loaded = loadServerList();
    const QStringList servers = addressMap().keys();
    // Stopped outside the channel locks: a worker may be waiting for one to store
    // its socket. Taken out of their entries first, they can no longer store it.
    QVector<LNetWorkTh *> workers = resetChannel(kDbChannel, &servers);
    workers += resetChannel(kExtChannel, &servers);
    stopWorkers(workers);
    return loaded;
}

void LNetWork::closeDbLinks()
{
    stopWorkers(resetChannel(kDbChannel, nullptr));
}

void LNetWork::closeExtLinks()
{
    stopWorkers(resetChannel(kExtChannel, nullptr));
}

QVector<LNetWorkTh *> LNetWork::resetChannel(int channel, const QStringList *resetServers)
{
    QVector<LNetWorkTh *> workers;
    Channel &ch = m_channels[std::size_t(channel)];
    std::lock_guard<std::mutex> lock(ch.lock);
    const auto takeEntry = [&workers](LNetWorkEntry &entry) {
        CloseSocket(&entry.socket);
        if (entry.worker) {
            workers.append(entry.worker);
            entry.worker = nullptr;
        }
    };
    for (EntryMap &map : ch.maps) {
        if (!resetServers) {
            for (LNetWorkEntry &entry : map)
                takeEntry(entry);
            continue;
        }
        for (const QString &server : *resetServers) {
            LNetWorkEntry &entry = map[server];
            takeEntry(entry);
            entry.usable = true;
        }
    }
    return workers;
}

void LNetWork::stopWorkers(const QVector<LNetWorkTh *> &workers)
{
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

LNetWork::EntryMap *LNetWork::entryMap(Channel &channel, int serviceId)
{
    switch (serviceId) {
    case int(ServiceId::VService): return &channel.maps[0];
    case int(ServiceId::VDiskless): return &channel.maps[1];
    case int(ServiceId::VGameMgr): return &channel.maps[2];
    case int(ServiceId::VSafeCenter): return &channel.maps[3];
    default: return nullptr;
    }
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
    Channel &ch = m_channels[std::size_t(channel)];
    std::lock_guard<std::mutex> lock(ch.lock);
    EntryMap *map = entryMap(ch, serviceId);
    if (!map)
        return -1;
    const auto it = map->find(server);
    if (it == map->end() || !it->usable)
        return -1;
    LNetWorkEntry &entry = *it;

    // A reset entry has no socket yet: its first request connects here.
    if (entry.socket != -1
        && SendRecvPacket(entry.socket, packet, length, reply, kReplyCapacity, kLengthOffset) == 0)
        return 0;
    CloseSocket(&entry.socket);
    entry.socket = connectOn(channel, server, serviceId);
    if (entry.socket != -1
        && SendRecvPacket(entry.socket, packet, length, reply, kReplyCapacity, kLengthOffset) == 0)
        return 0;

    CloseSocket(&entry.socket);
    entry.usable = false;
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

void LNetWork::storeReconnected(LNetWorkTh *worker, int socket)
{
    Channel &ch = m_channels[std::size_t(worker->channel())];
    std::lock_guard<std::mutex> lock(ch.lock);
    EntryMap *map = entryMap(ch, worker->serviceId());
    const auto it = map ? map->find(worker->serverName()) : EntryMap::iterator();
    if (!map || it == map->end() || it->worker != worker) {
        // Taken out of its entry by a reload or a close: the socket has no home.
        CloseSocket(&socket);
        worker->pause();
        return;
    }
    CloseSocket(&it->socket);
    it->socket = socket;
    it->usable = true;
    // Paused under the lock, so that a sender that loses the entry again right
    // after this starts the worker anew instead of being overridden.
    worker->pause();
}

int LNetWork::connectDb(const QString &server, int serviceId)
{
    return connectOn(kDbChannel, server, serviceId);
}

int LNetWork::connectExt(const QString &server, int serviceId)
{
    return connectOn(kExtChannel, server, serviceId);
}

int LNetWork::connectOn(int channel, const QString &server, int serviceId)
{
    const int port = channel == kDbChannel ? dbPort(serviceId) : externPort(serviceId);
    const QVector<quint32> addresses = [&] {
        std::lock_guard<std::mutex> lock(m_listLock);
        return m_addresses.value(server);
    }();
    for (quint32 address : addresses) {
        const int s = ConnectHost(CommonUtil::ipToString(address), ServicePort(port), kConnectTimeoutSeconds);
        if (s != -1)
            return s;
    }
    return -1;
}

int LNetWork::dbPort(int serviceId)
{
    switch (serviceId) {
    case int(ServiceId::VService): return ReadConfigInt(ConfigKey::VServiceDbPort);
    case int(ServiceId::VDiskless): return ReadConfigInt(ConfigKey::VDisklessDbPort);
    case int(ServiceId::VGameMgr): return ReadConfigInt(ConfigKey::VGameMgrDbPort);
    case int(ServiceId::VSafeCenter): return ReadConfigInt(ConfigKey::VSafeCenterDbPort);
    default: return 0;
    }
}

int LNetWork::externPort(int serviceId)
{
    switch (serviceId) {
    case int(ServiceId::VService): return ReadConfigInt(ConfigKey::VServiceExternPort);
    case int(ServiceId::VDiskless): return ReadConfigInt(ConfigKey::VDisklessExternPort);
    case int(ServiceId::VGameMgr): return ReadConfigInt(ConfigKey::VGameMgrExternPort);
    case int(ServiceId::VSafeCenter): return ReadConfigInt(ConfigKey::VSafeCenterExternPort);
    default: return 0;
    }
}

QByteArray LNetWork::queryConsole(const QString &address, const QString &sql)
{
    QString statement = sql;
    const int zero = statement.indexOf(QChar(0));
    if (zero >= 0)
        statement.truncate(zero);
    statement.truncate(kMaxStatementUnits);
    const QByteArray request = BuildSqlRequest(statement);

    const int port = ReadConfigInt(ConfigKey::VServiceDbPort);
    int s = ConnectHost(address, ServicePort(port), kConnectTimeoutSeconds);
    if (s == -1)
        return QByteArray();
    QByteArray reply(kReplyCapacity, '\0');
    const int result = SendRecvPacket(s, request.constData(), request.size(), reply.data(), kReplyCapacity,
                                      kLengthOffset);
    CloseSocket(&s);
    if (result != 0
        || !EchoesHeader(request.constData(), std::size_t(request.size()), reply.constData(),
                         std::size_t(reply.size()))
        || GetU32(reply.constData() + kLengthOffset) > quint32(kReplyCapacity))
        return QByteArray();
    return reply;
}

bool LNetWork::loadServerList()
{
    const QString console = CommonUtil::serverIp();
    {
        std::lock_guard<std::mutex> lock(m_listLock);
        m_consoleAddress = console;
    }
    QMap<QString, QVector<quint32>> addresses;
    QString consoleName;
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
    try {
        SqlReply reply(bytes);
        if (!reply.ok())
            return finish(false);
        const quint32 rows = reply.rowCount();
        reply.columnCount();
        for (quint32 row = 0; row < rows; ++row) {
            servers.append(reply.readText()); // SERVER
            reply.readU32();                  // loadbalance
            reply.readText();                 // cpu
            reply.readText();                 // mainboard
            reply.readText();                 // netcard
            reply.readU32();                  // netspeed
            reply.readU32();                  // memory
            reply.readText();                 // osver
            reply.readU32();                  // osbit
            reply.readText();                 // softversion
            reply.readU32();                  // laststarttime
        }
    } catch (const std::exception &) {
        // A malformed list counts as no list.
        return finish(false);
    }

    for (const QString &server : servers) {
        ServerIpList rows;
        queryServerIps(server, rows);
        QVector<quint32> enabled;
        for (const ServerIpRecord &row : rows) {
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
    const QString sql = QLatin1String(kServerIpsSelect) + SqlQuoted(server);
    const QByteArray bytes = queryConsole(consoleAddress(), sql);
    if (bytes.isNull())
        return false;
    try {
        SqlReply reply(bytes);
        if (!reply.ok())
            return false;
        const quint32 rows = reply.rowCount();
        reply.columnCount();
        for (quint32 row = 0; row < rows; ++row)
            list.append(ReadServerIpRecord(reply));
    } catch (const std::exception &) {
        list.clear();
        return false;
    }
    return true;
}

void LNetWork::setReconnectIntervalsForTest(int dbMs, int extMs)
{
    s_dbReconnectMs.store(dbMs > 0 ? dbMs : kDbReconnectMs);
    s_extReconnectMs.store(extMs > 0 ? extMs : kExtReconnectMs);
}
