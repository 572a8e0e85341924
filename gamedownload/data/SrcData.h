#pragma once

#include "GameRecord.h"
#include "GameTypeRecord.h"

#include "dataaccess/DiskRecord.h"
#include "dataaccess/ServerRecord.h"

#include <QChar>
#include <QMap>
#include <QString>
#include <QVector>
#include <QtGlobal>

// The whole picture of the resource centre after one refresh. The data holder
// builds a new one aside on its own thread and swaps it in; readers get copies
// (the containers share their data until one side changes them).
struct SrcData
{
    GameTypeMap types;     // categories are added or updated, never removed
    GameMap games;         // the central list merged with the console server's tGameList
    GameIdList ranking;    // central games by descending idcclick, ties in list order
    GameIdList p2pTaskIds; // one id per entry of the last P2P queue reply

    QString consoleServerName;
    QVector<ServerRecord> servers;                  // in the order the server list gives
    QMap<QString, GameMap> serverGames;             // each server's copies of the present games
    QMap<QString, GameIdList> serverUpdateTasks;    // each server's update-task game ids
    QMap<QString, QVector<DiskRecord>> serverDisks; // download disks, then game disks

    QMap<QChar, qint64> queuedBytes; // drive letter -> bytes the P2P queue still has to fetch

    quint32 customGameCount = 0;  // present custom games
    quint32 downloadingCount = 0; // games queued or with a P2P task
    bool reachable = false;       // the last P2P queue query got a reply
    quint32 sendSpeed = 0;
    quint32 summedSpeed = 0;
    quint64 taskByteSum = 0;

    quint64 refreshCount = 0; // complete refreshes so far; 0: nothing read yet
    // Moves when a published picture's games differ from those of the picture
    // before it (found out on the refresh's thread): readers compare this, not
    // every game.
    quint64 gamesVersion = 0;
};
