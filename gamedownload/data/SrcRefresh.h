#pragma once

#include "GameListParser.h"
#include "MergedGameMaps.h"
#include "SrcData.h"
#include "TaskReplies.h"

#include <QString>

#include <functional>

// One refresh of the resource centre's picture, built aside on the calling
// thread without any lock of the data holder: the central list, the console
// server's local games and P2P queue, the queued bytes, the servers with their
// disks, games and update tasks, and the counts. Keeps what must survive from
// one refresh to the next: the categories, the parse of the current list, the
// server list, the console server's name, and each server's last disks, games
// and task queues read.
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
    GameListParser m_parser;
    MergedGameMaps m_merged;
    GameTypeMap m_types;
    QVector<ServerRecord> m_servers;
    // Each server's disks as last read: a failed read keeps them.
    QMap<QString, QVector<DiskRecord>> m_disks;
    // The last P2P queue and each server's last update queue read: a failed
    // query keeps them.
    taskreplies::TaskQueue m_p2pQueue;
    QMap<QString, taskreplies::TaskQueue> m_updateQueues;
    // Each server's games as last read whole: a failed read keeps them.
    QMap<QString, GameMap> m_serverGames;
    QString m_consoleServerName;
};
