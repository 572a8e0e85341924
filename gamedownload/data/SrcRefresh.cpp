#include "SrcRefresh.h"

#include "SrcDataAccess.h"

#include "connection/CommonUtil.h"
#include "connection/LNetWork.h"
#include "dataaccess/DiskQueries.h"
#include "dataaccess/ServerQueries.h"

#include <QDateTime>

#include <algorithm>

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

GameMap SrcRefresh::mergeConsoleGames(const GameMap &central, quint64 buildId)
{
    GameMap games = m_merged.start(central, buildId);
    localgames::MergeLocalRows(games, m_localTable.rows());
    taskreplies::ApplyP2PQueue(m_p2pQueue, games);
    return games;
}

GameMap SrcRefresh::serverGames(ServerState &state, const GameTableRead &table, const GameMap &games,
                                quint64 gamesSerial, bool isConsole)
{
    const quint64 from[3] = {gamesSerial, table.serial(), state.updatesSerial};
    if (state.built && std::equal(from, from + 3, state.builtFrom) && state.builtAsConsole == isConsole)
        return state.games;
    GameMap copies = localgames::ServerGames(games, table.rows(), isConsole);
    taskreplies::ApplyUpdateQueue(state.updates, copies);
    state.games = copies;
    std::copy(from, from + 3, state.builtFrom);
    state.builtAsConsole = isConsole;
    state.built = true;
    return copies;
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
    // The console by the socket table's name for it, as SendGameMgrSql finds it.
    const QString consoleName = LNetWork::instance()->serverName();
    QString error;

    if (!next("parse"))
        return Outcome::Stopped;
    GameMap central;
    m_parser.parse(m_types, central, built.ranking, QDateTime::currentSecsSinceEpoch());
    const quint64 buildId = m_parser.buildId();

    if (!next("local games"))
        return Outcome::Stopped;
    // Without the console's own rows every game would show as not downloaded
    // and never clicked (the hot-game counts all 0): the pass fails and the
    // last good picture stays.
    if (m_localTable.read(&consoleName, stopped) != 0)
        return Outcome::Failed;

    if (!next("p2p tasks"))
        return Outcome::Stopped;
    // A queue not read keeps the last one read: the games being downloaded must
    // not show as not downloaded for a reply that did not come.
    taskreplies::TaskQueue p2p;
    const int p2pResult = access.readP2PQueue(p2p, error);
    built.reachable = p2pResult != -1;
    if (p2pResult == 0 && p2p != m_p2pQueue) {
        m_p2pQueue = std::move(p2p);
        ++m_p2pSerial;
    }
    const GamesSource source{buildId, m_localTable.serial(), m_p2pSerial};
    const bool sameGames = m_games.valid && m_games.source == source;
    const quint64 gamesSerial = sameGames ? m_games.serial : ++m_gamesBuilt;
    built.games = sameGames ? m_games.games : mergeConsoleGames(central, buildId);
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
        ServerState &state = m_serverStates[server.SERVER];
        QVector<DiskRecord> disks;
        if (QueryServerDisks(server, disks, error) == 0)
            state.disks = disks;
        // A server not answered keeps the disks of its last answer, not none.
        built.serverDisks.insert(server.SERVER, state.disks);

        if (!next("server games"))
            return Outcome::Stopped;
        // The console's table was read above, moments ago: the same statements
        // on the same link are not sent twice.
        // A server whose table is not read keeps the rows of its last good read,
        // not copies that would seem to have no version on it.
        const bool readAbove = server.SERVER == consoleName;
        if (!readAbove)
            state.table.read(&server.SERVER, stopped);
        const GameTableRead &table = readAbove ? m_localTable : state.table;
        // As the P2P queue: a server not answered keeps its last update queue.
        taskreplies::TaskQueue updates;
        if (access.readUpdateQueue(server.SERVER, updates, error) == 0 && updates != state.updates) {
            state.updates = std::move(updates);
            ++state.updatesSerial;
        }
        built.serverGames.insert(server.SERVER,
                                 serverGames(state, table, built.games, gamesSerial, server.isconsole));
        built.serverUpdateTasks.insert(server.SERVER, state.updates.taskIds);
    }

    if (!next("recount"))
        return Outcome::Stopped;
    if (sameGames) {
        // The same games and so the same categories: their counts stand.
        for (auto type = m_types.begin(); type != m_types.end(); ++type) {
            const GameTypeRecord counted = m_games.counted.value(type.key());
            type->localCount = counted.localCount;
            type->withdrawnCount = counted.withdrawnCount;
        }
    } else {
        m_games.totals = srccounts::Recount(built.games, m_types);
        m_games.counted = m_types;
        m_games.games = built.games;
        m_games.source = source;
        m_games.serial = gamesSerial;
        m_games.valid = true;
        m_merged.keep(built.games, buildId);
    }
    built.customGameCount = m_games.totals.customGameCount;
    built.downloadingCount = m_games.totals.downloadingCount;
    built.taskByteSum = m_games.totals.taskByteSum;
    built.types = m_types;
    built.consoleServerName = m_consoleServerName;
    return Outcome::Complete;
}
