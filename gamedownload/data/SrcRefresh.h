#pragma once

#include "GameListParser.h"
#include "GameTableRead.h"
#include "MergedGameMaps.h"
#include "SrcCounts.h"
#include "SrcData.h"
#include "TaskReplies.h"

#include <QString>

#include <functional>
#include <map>

// One refresh of the resource centre's picture, built aside on the calling
// thread without any lock of the data holder: the central list, the console
// server's local games and P2P queue, the queued bytes, the servers with their
// disks, games and update tasks, and the counts. Keeps what must survive from
// one refresh to the next: the categories, the parse of the current list, the
// server list, the console server's name, and each server's last disks, game
// tables and task queues read.
//
// Most refreshes find nothing changed. Each game table is kept with the digests
// of the replies it was read from and each queue as read, and every map built
// from them is kept with what it was built from: while the list, the tables and
// the queues repeat, a refresh asks every server as before but reads no row and
// builds nothing, and hands out the maps of the last one (shared).
class SrcRefresh
{
public:
    enum class Outcome {
        Complete,
        Stopped,         // the stop check said so between two steps
        ConsoleMismatch, // the flagged console server lacks the configured address
        Failed,          // the console server's games could not be read (no reply, an error status)
    };

    // Asked between the steps; true ends the refresh.
    using StopCheck = std::function<bool()>;
    // Told the name of each step before it runs (tests).
    using StepHook = std::function<void(const char *step)>;

    Outcome run(SrcData &built, const StopCheck &stopped, const StepHook &hook = StepHook());

    // Whether the address is one of the addresses joined by "," (whole
    // addresses only: 10.0.0.1 is not in "10.0.0.10").
    static bool listsAddress(const QString &joinedAddresses, const QString &address);

private:
    // What the game map was built from: the parse of the central list, the
    // console's rows and its P2P queue (serials that move when they change).
    struct GamesSource
    {
        quint64 buildId = 0;
        quint64 localRows = 0;
        quint64 p2pQueue = 0;
        bool operator==(const GamesSource &o) const
        {
            return buildId == o.buildId && localRows == o.localRows && p2pQueue == o.p2pQueue;
        }
    };

    // The game map of the last complete refresh with its counts.
    struct BuiltGames
    {
        bool valid = false;
        GamesSource source;
        quint64 serial = 0; // names this map to the server maps built from it
        GameMap games;
        GameTypeMap counted; // the categories as counted with it
        srccounts::Totals totals;
    };

    // One server as last read, and its game map as last built.
    struct ServerState
    {
        QVector<DiskRecord> disks;      // a failed read keeps them
        taskreplies::TaskQueue updates; // a failed query keeps them
        quint64 updatesSerial = 0;
        GameTableRead table; // unread for the console, whose table is read first
        bool built = false;
        quint64 builtFrom[3] = {}; // game map serial, table serial, updates serial
        bool builtAsConsole = false;
        GameMap games;
    };

    // The central list merged with the console's rows and P2P queue.
    GameMap mergeConsoleGames(const GameMap &central, quint64 buildId);
    // The server's copies of the present games with the rows of its table and
    // its update queue; the last one while those and the game map (gamesSerial)
    // are the same.
    GameMap serverGames(ServerState &state, const GameTableRead &table, const GameMap &games,
                        quint64 gamesSerial, bool isConsole);

    GameListParser m_parser;
    MergedGameMaps m_merged;
    GameTypeMap m_types;
    QVector<ServerRecord> m_servers;
    GameTableRead m_localTable;
    // The last P2P queue read: a failed query keeps it.
    taskreplies::TaskQueue m_p2pQueue;
    quint64 m_p2pSerial = 0;
    BuiltGames m_games;
    quint64 m_gamesBuilt = 0; // game maps built so far
    std::map<QString, ServerState> m_serverStates;
    QString m_consoleServerName;
};
