/*
 * Exchanges requests with the management and diskless services and publishes the parsed replies as
 * tables that other threads can read. Each request borrows the current request object, sends a
 * packet through PooledRequest and hands the reply to a reader from dynamicreplies, inside a guard
 * that turns a thrown error into a failure result. New tables are built aside and swapped in only
 * after the reading succeeded, so a failed exchange leaves the last published data standing.
 * Without a request object, login and the image and online-count queries fail at once.
 */
#include "DynamicManager.h"

#include "DynamicReplies.h"
#include "PooledRequest.h"
#include "SqlQueryFrame.h"

#include "connection/MessagePacket.h"
#include "connection/NetworkAccessManager.h"
#include "platform/Event.h"

using namespace dynamicreplies;

namespace {

constexpr int kExtern = NetworkAccessManager::kExterntPort;

} // namespace

DynamicManager *DynamicManager::instance()
{
    static DynamicManager manager;
    return &manager;
}

DynamicManager::DynamicManager()
{
    m_nam.ensure();
}

DynamicManager::~DynamicManager() = default;

void DynamicManager::init()
{
    m_nam.ensure();
}

void DynamicManager::release()
{
    m_nam.release();
}

// The caller gets its own shared reference, so a release() during a running exchange does not
// destroy the object under it.
std::shared_ptr<NetworkAccessManager> DynamicManager::requestObject() const
{
    return m_nam.get();
}

int DynamicManager::login(const QString &password)
{
    const auto nam = requestObject();
    if (!nam)
        return kNoLogin;
    // A malformed reply counts as a failed exchange.
    return sqlframe::GuardedOr(
        "DynamicManager::login",
        [&] {
            return ReadLogin(
                PooledRequest(*nam, nam->serverName(), ServiceId::VService, LoginRequest(password), kExtern));
        },
        kNoLogin);
}

void DynamicManager::load()
{
    // The result is dropped: if the read fails, the login still stands and the former image table
    // stays.
    loadMirrors();
}

bool DynamicManager::loadMirrors()
{
    const auto nam = requestObject();
    if (!nam)
        return false;
    MirrorMap table;
    const bool read = sqlframe::GuardedOr(
        "DynamicManager::loadMirrors",
        [&] {
            return ReadMirrors(PooledRequest(*nam, nam->serverName(), ServiceId::VDiskless,
                                             BuildBareRequest(kMirrorsCommand), kExtern),
                               table);
        },
        false);
    if (!read)
        return false;
    m_mirrors.set(std::move(table));
    return true;
}

bool DynamicManager::refreshClientStatistics(platform::Event *stopEvent)
{
    const auto nam = requestObject();
    // Without a request object the list stays empty, so the loop below never dereferences nam.
    ServerList servers;
    if (nam)
        nam->getServerList(servers);
    // A copy, so that no lock is held while the servers are being asked.
    const std::map<QString, StatisticsAnswer> previous = m_statisticsByServer.get();
    std::map<QString, StatisticsAnswer> byServer;
    bool changed = false;
    const QByteArray request = BuildBareRequest(kStatisticsCommand);
    const bool read = sqlframe::GuardedOr(
        "DynamicManager::refreshClientStatistics",
        [&] {
            for (const auto &server : servers) {
                if (stopEvent == nullptr || stopEvent->wait(0))
                    break;
                const QByteArray reply =
                    PooledRequest(*nam, server.first, ServiceId::VDiskless, request, kExtern);
                const QByteArray digest = replyDigest(reply);
                const auto last = previous.find(server.first);
                // An empty digest never counts as a match; such a reply is parsed anew.
                if (last != previous.end() && !digest.isEmpty() && last->second.digest == digest) {
                    byServer[server.first] = last->second; // the same answer as last time
                    continue;
                }
                StatisticsMap one;
                if (ReadStatistics(reply, one)) {
                    byServer[server.first] = {digest, std::make_shared<const StatisticsMap>(std::move(one))};
                    changed = true;
                } else if (last != previous.end()) {
                    // A server without an earlier answer gets no entry at all. Keeping an old
                    // answer does not set changed.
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
    // In the list's order: an address two servers report takes the later one's entry.
    StatisticsMap table;
    for (const auto &server : servers) {
        const auto one = byServer.find(server.first);
        if (one == byServer.end())
            continue;
        // Only pointers are copied; the merged table shares its entries with the per-server
        // tables.
        for (const auto &entry : *one->second.table)
            table[entry.first] = entry.second;
    }
    m_statisticsByServer.set(std::move(byServer));
    m_statistics.set(std::move(table));
    return true;
}

// Leaves out untouched for an unknown address. The pointer handed out stays valid after a later
// refresh replaces the table.
bool DynamicManager::clientStatistics(quint32 clientAddress, StatisticsPtr &out) const
{
    return m_statistics.read([&](const StatisticsMap &statistics) {
        const auto found = statistics.find(clientAddress);
        if (found == statistics.end())
            return false;
        out = found->second;
        return true;
    });
}

bool DynamicManager::hasClientStatistics(quint32 clientAddress) const
{
    return m_statistics.read([&](const StatisticsMap &statistics) { return statistics.count(clientAddress) != 0; });
}

MirrorMap DynamicManager::mirrors() const
{
    return m_mirrors.get();
}

int DynamicManager::queryMaxOnlineCount(QString &errorText)
{
    const auto nam = requestObject();
    if (!nam) {
        errorText = QStringLiteral("执行命令失败.");
        return -1;
    }
    return sqlframe::Guarded("DynamicManager::queryMaxOnlineCount", [&] {
        return ReadMaxOnlineCount(PooledRequest(*nam, nam->serverName(), ServiceId::VService,
                                                BuildBareRequest(kMaxOnlineCommand), kExtern),
                                  errorText);
    });
}

void DynamicManager::resetForTest()
{
    // A fresh object, as after the first start.
    m_nam.release();
    m_nam.ensure();
    m_statistics.clear();
    // Must go together with m_statistics: with the old digests kept, identical replies would count
    // as unchanged and the emptied table would not be refilled.
    m_statisticsByServer.clear();
    m_mirrors.clear();
}
