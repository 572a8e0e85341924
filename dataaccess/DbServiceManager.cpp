/*
 * Keeps in memory what the management services report and hands out copies. load() creates the
 * request object and fills the login tables by SQL from the console server, while
 * refreshOnlineMachines() sends a bare request to the listed servers and merges their answers.
 * Apart from the areas, a table is built in a local variable and set whole after a good read, so
 * other threads see the old or the new table and a failed read changes nothing. Without load()
 * there is no request object, and SQL requests yield null buffers.
 */
#include "DbServiceManager.h"

#include "DbServiceReplies.h"
#include "PooledRequest.h"
#include "SqlQueryFrame.h"

#include "connection/MessagePacket.h"
#include "connection/NetworkAccessManager.h"
#include "connection/PacketReader.h"
#include "connection/SqlPacket.h"
#include "platform/Event.h"

using namespace dbservicereplies;
using sqlframe::GuardedOr;
using sqlframe::kOk;

DbServiceManager *DbServiceManager::instance()
{
    // A function-local static is constructed once, on the first call, even when several threads
    // make that call together.
    static DbServiceManager manager;
    return &manager;
}

DbServiceManager::DbServiceManager() = default;
DbServiceManager::~DbServiceManager() = default;

std::shared_ptr<NetworkAccessManager> DbServiceManager::requestObject() const
{
    // Callers keep the returned pointer for the whole request, so releasing the slot meanwhile
    // cannot destroy the object under them.
    return m_nam.get();
}

bool DbServiceManager::load()
{
    m_nam.ensure();
    // A malformed reply ends the load at that table.
    return GuardedOr(
        "DbServiceManager::load",
        [this] {
            // The first four results are dropped on purpose of the return value: a table that
            // reports failure does not stop the next one, and true tells just that the options
            // were read. An exception does skip the remaining tables.
            loadAreas();
            loadClients();
            loadHardware();
            loadServerAddresses();
            return loadOptions();
        },
        false);
}

QByteArray DbServiceManager::execSql(const SqlStatement &statement, int service)
{
    const auto nam = requestObject();
    // A statement that is not ok is never sent. The null buffer returned instead reaches the
    // readers as "no reply", so callers need no separate check.
    if (!nam || !statement.ok())
        return QByteArray();
    return PooledRequest(*nam, nam->serverName(), ServiceId(service), BuildSqlRequest(statement.toString()),
                         NetworkAccessManager::kDbtPort);
}

bool DbServiceManager::loadAreas()
{
    const QByteArray reply = execSql(kAreaSelect, int(ServiceId::VService));
    // The one table appended to row by row, each row under the lock.
    return ReadAreas(reply, [this](const AreaRecord &area) {
               // Areas appended before a malformed row stay in the table, since no local list is
               // discarded on failure.
               m_areas.update([&](QList<AreaRecord> &areas) { areas.append(area); });
           }) == kOk;
}

bool DbServiceManager::loadClients()
{
    int count = 0;
    // A count of zero also returns false here and leaves the cached clients as they are.
    if (sqlframe::ReadCount(execSql(kClientCount, int(ServiceId::VService)), count, nullptr) != kOk || count <= 0)
        return false;
    ServiceClientMap clients;
    QString errorText;
    // A count beyond any cafe keeps the table as it was.
    if (!sqlframe::CountIsSane(quint64(count), "DbServiceManager::loadClients"))
        return false;
    // A page not read, or answered with an error status, keeps the table as it was.
    if (sqlframe::PagedRead(count, [&](quint32 page) { return loadClientPage(clients, page, errorText); }) != kOk)
        return false;
    // The pages were collected in a local map without holding the lock, which is taken just for
    // this replacement and not during the requests.
    m_clients.set(std::move(clients));
    return true;
}

int DbServiceManager::loadClientPage(ServiceClientMap &clients, quint32 page, QString &errorText)
{
    return ReadClientPage(execSql(ClientPageStatement(page), int(ServiceId::VService)), clients, errorText);
}

bool DbServiceManager::hardwareCount(quint32 &count)
{
    return sqlframe::ReadLastCellCount(execSql(kHardwareCount, int(ServiceId::VService)), count) == kOk;
}

bool DbServiceManager::loadHardware()
{
    quint32 count = 0;
    if (!hardwareCount(count))
        return false;
    PcHdInfoMap hardware;
    const auto readPage = [&](quint32 page) {
        // Turns a page number into a row offset: page 0 starts at offset 0, and page 3 skips three
        // full pages of kPageRows. Limit and step must be the same value, or rows would be skipped
        // or read twice.
        return loadHardwarePage(int(sqlframe::kPageRows), int(page * sqlframe::kPageRows), hardware);
    };
    // A page not read, or answered with an error status, keeps the table as it was.
    if (sqlframe::PagedReadToEmptyPage(count, readPage, "DbServiceManager::loadHardware") != kOk)
        return false;
    m_hardware.set(std::move(hardware));
    return true;
}

int DbServiceManager::loadHardwarePage(int limit, int offset, PcHdInfoMap &hardware)
{
    return ReadHardwarePage(execSql(HardwarePageStatement(limit, offset), int(ServiceId::VService)), hardware);
}

bool DbServiceManager::loadServerAddresses()
{
    QVector<ServerAddressRecord> addresses;
    if (ReadAddresses(execSql(kAddressSelect, int(ServiceId::VService)), addresses) != kOk)
        return false;
    m_addresses.set(std::move(addresses));
    return true;
}

bool DbServiceManager::loadOptions()
{
    OptionMap options;
    if (ReadOptions(execSql(kOptionSelect, int(ServiceId::VService)), options, PacketReader::kOptionValueLimit) != kOk)
        return false;
    m_options.set(std::move(options));
    return true;
}

void DbServiceManager::option(const QString &name, QString &value, const QString &defaultValue) const
{
    // The lookup and the copy of the text both happen under the lock, so no iterator or reference
    // into the map leaves it. Names match exactly, including case, and a stored empty value is
    // returned as it is, not replaced by the default.
    value = m_options.read([&](const OptionMap &options) {
        const auto found = options.find(name);
        return found != options.end() ? found->second : defaultValue;
    });
}

bool DbServiceManager::isOnline(const QString &machine) const
{
    return m_online.read([&](const OnlineMap &online) { return online.contains(machine); });
}

bool DbServiceManager::refreshOnlineMachines(platform::Event *stopEvent)
{
    const auto nam = requestObject();
    ServerList servers;
    // Without a request object the list stays empty, so the loop below never dereferences a null
    // nam.
    if (nam)
        nam->getServerList(servers);
    // Works on a copy so that no lock is held while servers are being asked.
    const std::map<QString, OnlineAnswer> previous = m_onlineByServer.get();
    std::map<QString, OnlineAnswer> byServer;
    bool changed = false;
    const QByteArray request = BuildBareRequest(kOnlineCommand);
    const bool read = GuardedOr(
        "DbServiceManager::refreshOnlineMachines",
        [&] {
            for (const auto &server : servers) {
                // wait(0) polls without blocking. It is checked before each request, so a stop
                // takes effect once the request under way has ended.
                if (stopEvent == nullptr || stopEvent->wait(0))
                    break;
                const QByteArray reply = PooledRequest(*nam, server.first, ServiceId::VService, request,
                                                       NetworkAccessManager::kExterntPort);
                const QByteArray digest = replyDigest(reply);
                const auto last = previous.find(server.first);
                // An empty digest never counts as a repeat; such a reply goes on to the reader,
                // which decides whether there was an answer.
                if (last != previous.end() && !digest.isEmpty() && last->second.digest == digest) {
                    byServer[server.first] = last->second; // the same answer as last time
                    continue;
                }
                OnlineMap one;
                if (ReadOnlineMachines(reply, one)) {
                    byServer[server.first] = {digest, one};
                    // Set for a new server as well as for a differing answer. A server that fails
                    // and has no earlier answer gets no entry at all.
                    changed = true;
                } else if (last != previous.end()) {
                    byServer[server.first] = last->second; // not asked: as last known
                }
            }
            return true;
        },
        false);
    if (!read)
        return false;
    // Every server answered as last time: the table stands as it is.
    if (!changed && sameServers(byServer, previous))
        return true;
    // In the list's order: a machine two servers list takes the later one's entry.
    OnlineMap table;
    for (const auto &server : servers) {
        const auto one = byServer.find(server.first);
        if (one == byServer.end())
            continue;
        // The values are shared pointers, so merging copies no machine records and the per-server
        // tables stay valid.
        for (auto it = one->second.table.constBegin(); it != one->second.table.constEnd(); ++it)
            table.insert(it.key(), it.value());
    }
    // Two separate locks are taken in turn. isOnline() and onlineMachines() look at m_online
    // alone, so the moment between the two calls does not show there.
    m_onlineByServer.set(std::move(byServer));
    m_online.set(std::move(table));
    return true;
}

QList<AreaRecord> DbServiceManager::areas() const
{
    return m_areas.get();
}

ServiceClientMap DbServiceManager::clients() const
{
    // The copy shares its const records with the cache, and its shared pointers keep them alive
    // after a later load replaces the table.
    return m_clients.get();
}

PcHdInfoMap DbServiceManager::hardware() const
{
    return m_hardware.get();
}

QVector<ServerAddressRecord> DbServiceManager::serverAddresses() const
{
    return m_addresses.get();
}

OptionMap DbServiceManager::options() const
{
    return m_options.get();
}

OnlineMap DbServiceManager::onlineMachines() const
{
    return m_online.get();
}

void DbServiceManager::resetForTest()
{
    // Once the object is released, execSql() returns null buffers until load() creates it again.
    m_nam.release();
    m_areas.clear();
    m_clients.clear();
    m_hardware.clear();
    m_online.clear();
    m_onlineByServer.clear();
    m_addresses.clear();
    m_options.clear();
}
