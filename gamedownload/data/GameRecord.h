#pragma once

#include "TaskRecord.h"

#include <QMap>
#include <QString>
#include <QVector>
#include <QtGlobal>

// One game of the resource centre: the central list's fields, the cafe's own
// tGameList columns, the pinyin initials of its name, its local state, its
// task flags and a copy of its last task.
struct GameRecord
{
    // Ids up to this one are the cafe's own games.
    static constexpr quint32 kMaxCustomGameId = 10000;

    // localState
    static constexpr quint32 kNotDownloaded = 0;
    static constexpr quint32 kQueued = 1;
    static constexpr quint32 kPresent = 2;

    // From the central list.
    quint32 gid = 0;
    quint32 cid = 0;
    QString gname; // a local row's name replaces the central one
    QString galias;
    QString nameInitials;
    QString gexefile;
    QString gmemo;
    QString grungame;
    QString gprogress;
    quint32 gidcdate = 0;
    quint64 gsize = 0; // bytes
    quint32 gfrom = 0;
    quint32 idcdelete = 0; // 1: withdrawn from the central list
    quint32 idcver = 0;
    quint32 idcclick = 0; // network-wide popularity
    QString gconfig;
    QString torrentid;
    quint32 idcuptime = 0; // Unix seconds; 0 none
    quint32 wait = 0;
    quint32 updatemode = 0;
    bool categoryShown = false; // the page lists only games with this set

    // From the local row.
    QString downpath;
    quint32 downver = 0;
    QString syncpath;
    quint32 syncver = 0;
    quint64 localSize = 0; // bytes (the row's kilobytes times 1024)
    bool autoupdate = false;
    quint32 gfirstdowntime = 0;
    quint32 gupdatetime = 0;
    QString gparameter;
    QString localProgress;
    QString localRunGame;
    quint32 glastclicktime = 0;
    quint32 svrclick = 0; // popularity in the cafe
    quint32 svrclick2 = 0;

    quint32 localState = kNotDownloaded;
    quint32 p2pTask = 0;    // 1: a present game also has a P2P task
    quint32 updateTask = 0; // 1: the game has an update task on this copy's server
    TaskRecord task;

    bool isCustom() const { return gid <= kMaxCustomGameId; }
};

// Field by field (a model can tell which rows changed).
bool operator==(const GameRecord &a, const GameRecord &b);
inline bool operator!=(const GameRecord &a, const GameRecord &b)
{
    return !(a == b);
}

// gid -> game, ascending.
using GameMap = QMap<quint32, GameRecord>;
// Game ids in ranking order.
using GameIdList = QVector<quint32>;
