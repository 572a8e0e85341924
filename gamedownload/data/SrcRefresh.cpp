#include "SrcRefresh.h"

#include "SrcCounts.h"
#include "SrcDataAccess.h"

#include "connection/CommonUtil.h"
#include "dataaccess/DiskQueries.h"
#include "dataaccess/ServerQueries.h"

#include <QDateTime>

bool SrcRefresh::listsAddress(const QString &joinedAddresses, const QString &address)
{
    const QString wanted = address.trimmed();
    if (wanted.isEmpty())
        return false;
    const QStringList listed = joinedAddresses.split(QLatin1Char(','));
    for (const QString &one : listed) {
        if (one.trimmed() == wanted)
            return true;
    }
    return false;
}

SrcRefresh::Outcome SrcRefresh::run(SrcData &built, const StopCheck &stopped, const StepHook &hook)
{
    // Between two steps: the hook (tests), then the stop check.
    const auto next = [&](const char *step) {
        if (hook)
            hook(step);
        return !(stopped && stopped());
    };

    SrcDataAccess access;
    const QString consoleAddress = CommonUtil::serverIp();
    QString error;

    if (!next("parse"))
        return Outcome::Stopped;
    GameMap central;
    m_parser.parse(m_types, central, built.ranking, QDateTime::currentSecsSinceEpoch());
    const quint64 buildId = m_parser.buildId();
    built.games = m_merged.start(central, buildId);

    if (!next("local games"))
        return Outcome::Stopped;
    // Without the console's own rows every game would show as not downloaded
    // and never clicked (the hot-game counts all 0): the pass fails and the
    // last good picture stays.
    if (access.loadLocalGames(built.games, stopped) != 0)
        return Outcome::Failed;

    if (!next("p2p tasks"))
        return Outcome::Stopped;
    // A queue not read keeps the last one read: the games being downloaded must
    // not show as not downloaded for a reply that did not come.
    taskreplies::TaskQueue p2p;
    const int p2pResult = access.readP2PQueue(p2p, error);
    built.reachable = p2pResult != -1;
    if (p2pResult == 0)
        m_p2pQueue = p2p;
    taskreplies::ApplyP2PQueue(m_p2pQueue, built.games);
    built.sendSpeed = m_p2pQueue.sendSpeed;
    built.summedSpeed = m_p2pQueue.summedSpeed;
    built.p2pTaskIds = m_p2pQueue.taskIds;
    built.queuedBytes = srccounts::QueuedBytes(built.p2pTaskIds, built.games);

    if (!next("servers"))
        return Outcome::Stopped;
    // A failed read keeps the list of the last refresh.
    QueryServers(m_servers, error);
    built.servers = m_servers;

    for (const ServerRecord &server : qAsConst(m_servers)) {
        if (server.isconsole) {
            if (!listsAddress(server.enabledips, consoleAddress))
                return Outcome::ConsoleMismatch;
            m_consoleServerName = server.SERVER;
        }
        if (!next("server disks"))
            return Outcome::Stopped;
        QVector<DiskRecord> disks;
        if (QueryServerDisks(server, disks, error) == 0)
            m_disks.insert(server.SERVER, disks);
        // A server not answered keeps the disks of its last answer, not none.
        built.serverDisks.insert(server.SERVER, m_disks.value(server.SERVER));

        if (!next("server games"))
            return Outcome::Stopped;
        GameMap games;
        // As the disks: a server whose games were not read keeps its last ones,
        // not copies that seem to have no version on it.
        if (access.loadServerGames(server.SERVER, games, built.games, server.isconsole, stopped) == 0)
            m_serverGames.insert(server.SERVER, games);
        else if (m_serverGames.contains(server.SERVER))
            games = m_serverGames.value(server.SERVER);
        // As the P2P queue: a server not answered keeps its last update queue.
        taskreplies::TaskQueue updates;
        if (access.readUpdateQueue(server.SERVER, updates, error) == 0)
            m_updateQueues.insert(server.SERVER, updates);
        updates = m_updateQueues.value(server.SERVER);
        taskreplies::ApplyUpdateQueue(updates, games);
        built.serverGames.insert(server.SERVER, games);
        built.serverUpdateTasks.insert(server.SERVER, updates.taskIds);
    }

    if (!next("recount"))
        return Outcome::Stopped;
    const srccounts::Totals totals = srccounts::Recount(built.games, m_types);
    built.customGameCount = totals.customGameCount;
    built.downloadingCount = totals.downloadingCount;
    built.taskByteSum = totals.taskByteSum;
    built.types = m_types;
    built.consoleServerName = m_consoleServerName;
    m_merged.keep(built.games, buildId);
    return Outcome::Complete;
}
