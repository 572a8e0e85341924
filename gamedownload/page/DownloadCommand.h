#pragma once

#include "DownloadPlan.h"

#include "dataaccess/ServerRecord.h"

#include <QMap>
#include <QStringList>
#include <QVector>

// The part of the download command that talks to the servers. It runs on a
// worker thread with a copy of what the page decided on: the fresh disks of
// every server, the capacity checks, the trimming, the P2P registration on
// the console server and the update registration on a randomly chosen disk.
// Its messages are collected for the page to show once it is done.
namespace downloadcommand {

struct Request
{
    QVector<quint32> gids; // selected, not queued, in selection order
    quint64 selectedSize = 0;
    GameMap games;
    QVector<ServerRecord> servers;
    QMap<QString, QVector<DiskRecord>> serverDisks; // as the last refresh read them
    QString consoleName;
    downloadplan::QueuedBytes queued;
    downloadplan::Draw draw;
};

struct Outcome
{
    QStringList messages;     // in the order they arose
    bool p2pSent = false;
    bool p2pAccepted = false; // the game manager took the P2P registration
    QVector<quint32> downloadGids;
    quint32 downloadDrive = 0;
    QString syncServer;       // empty: no update registration sent
    int syncDisk = -1;
};

// The messages of the command.
QString queuedMessage(const QString &gameName);
extern const char *const kNoSelection;
extern const char *const kNoDisk;
extern const char *const kGameDiskFull;
extern const char *const kTrimStopped;
extern const char *const kNothingFits;
extern const char *const kNetworkError;

// Runs on the calling thread; every request is bounded by the connection
// layer's time-outs.
Outcome run(const Request &request);

} // namespace downloadcommand
