#pragma once

#include "GameRecord.h"
#include "P2PSettings.h"
#include "SpeedLimitRecord.h"
#include "TaskReplies.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <memory>

class NetworkAccessManager;

// The resource centre's access to the game manager (service 4) of the cafe
// servers: SQL text on tGameList, tOption and tSpeedLimit through the socket
// table (dbtport), and the protobuf task commands and status queries through
// its own request object (externtport). Every call is synchronous on the
// caller's thread; each user makes a short-lived object of its own.
//
// Results: 0 success (or a row count where said), 1 the server answered with a
// non-zero status (its error text handed back where there is a parameter for
// it), -1 no reply, a refused statement or a malformed reply.
class SrcDataAccess
{
public:
    // Task commands, by the number in the packet header.
    static constexpr quint32 kAddP2PDb = 0x1001;
    static constexpr quint32 kAddP2PTask = 0x1002;
    static constexpr quint32 kAddUpdateDb = 0x2001;
    static constexpr quint32 kUpdateCommand = 0x4003;
    static constexpr quint32 kGetP2PTasks = 0x1007;
    static constexpr quint32 kGetUpdateTasks = 0x2004;

    SrcDataAccess();
    ~SrcDataAccess();
    SrcDataAccess(const SrcDataAccess &) = delete;
    SrcDataAccess &operator=(const SrcDataAccess &) = delete;

    // One packet to the console server's game manager on externtport: the reply
    // buffer, or a null array when the request failed.
    QByteArray request(const QByteArray &packet);

    // Task commands (the entries follow the order of the ids).
    int addP2PDb(const QVector<quint32> &gameIds, quint32 disk, QString &errorText);
    int addP2PTask(const QVector<quint32> &gameIds, bool forceRepair, QString &errorText);
    int addUpdateDb(const QString &server, const QVector<quint32> &gameIds, quint32 disk, QString &errorText);
    int sendUpdateCommand(QString &errorText);

    // The console server's P2P queue and the named server's update tasks, read
    // but not applied (taskreplies::Apply*Queue does that): 0, the service's
    // error status with its text, or -1. The queue changes only on 0.
    int readP2PQueue(taskreplies::TaskQueue &queue, QString &errorText);
    int readUpdateQueue(const QString &server, taskreplies::TaskQueue &queue, QString &errorText);

    // More rows than any cafe's tGameList holds; a larger count is read this far.
    static constexpr quint64 kMaxGameRows = 1000000;
    // Asked between the pages of a table; true ends the reading.
    using StopCheck = std::function<bool()>;

    // tGameList. loadLocalGames: the console server's rows merged into the game
    // map; 0, 1 for a count or a page answered with an error status, -1 without
    // a reply (or the count when it is below 0). The pages end at a short one,
    // at a failed one, at the stop and at kMaxGameRows. A read that fails
    // merges no row: a part of the table is no answer.
    int loadLocalGames(GameMap &games, const StopCheck &stopped = StopCheck());
    int loadLocalGamePage(GameMap &games, quint32 page);
    // One server's view of the present games (pages as loadLocalGames).
    int loadServerGames(const QString &server, GameMap &serverGames, const GameMap &games, bool isConsole,
                        const StopCheck &stopped = StopCheck());
    int loadServerGamePage(const QString &server, GameMap &serverGames, quint32 page, bool isConsole);
    // Writes the game's local columns to the console server's row.
    int updateGame(const GameRecord &game, QString &errorText);

    // Download settings (tOption, tSpeedLimit) on the console server. A read
    // answered with an error status gives 1 and the server's text in *errorText.
    int loadOptions(QMap<QString, QString> &options, QString *errorText = nullptr);
    // The record changes only when the options were read; a missing p2ptasknum
    // row is created with "3".
    int getP2PSettings(P2PSettings &settings, QString *errorText = nullptr);
    // Update when a row of the name exists, else insert.
    int setOption(const QString &name, const QString &value);
    // The four options in order (p2ptasknum, p2pfibermode, p2pdspeed,
    // enablep2ptimespeed); stops at the first result that is not 0. *stored:
    // how many of them were written.
    int setP2PSettings(const P2PSettings &settings, int *stored = nullptr);
    // Hours without a row keep what the caller put in.
    int getSpeedLimits(SpeedLimitDay &hours, QString *errorText = nullptr);
    // What a write of the hours could not store: the hours the service answered
    // with an error, and the hour at which it stopped answering (-1: none).
    struct SpeedLimitFailures
    {
        QVector<int> refused;
        int unanswered = -1;
    };
    // Hour by hour; an hour whose statement is answered with an error is
    // skipped; -1 at the first statement without a reply (earlier hours stay
    // stored).
    int setSpeedLimits(const SpeedLimitDay &hours, SpeedLimitFailures *failures = nullptr);

private:
    std::unique_ptr<NetworkAccessManager> m_nam;
};
