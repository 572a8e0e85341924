#pragma once

#include "dataaccess/DiskRecord.h"
#include "gamedownload/data/GameRecord.h"

#include <QMap>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

// The decisions of the download command, without any request: which games,
// which disk of the console server, what to drop when the download disk is
// short, and which server's disk takes the update registration.
namespace downloadplan {

// Room that must stay free on the disk.
constexpr quint64 kReserveBytes = quint64(10) << 30;
constexpr int kSyncAttempts = 4;

// Bytes the download queue still has to fetch to a drive.
using QueuedBytes = std::function<qint64(int drive)>;
// A number from 0 to n - 1.
using Draw = std::function<int(int n)>;

// The selected games, each once, in selection order. Games in the download
// queue are left out when skipQueued; ids the map lacks stay in the list but
// add no size.
struct Selection
{
    QVector<quint32> gids;
    quint64 size = 0;     // bytes of the games found
    bool hasNew = false;  // some game is not downloaded
};
Selection collect(const QVector<quint32> &rowGids, const GameMap &games, bool skipQueued);

// A disk's free bytes (its free size is in MiB), saturated.
quint64 freeBytes(const DiskRecord &disk);
// Whether `free` bytes hold `need` more and keep the reserve: free > need and
// free - need >= 10 GiB.
bool keepsReserve(quint64 free, quint64 need);

// Some download disk of the list cannot take the selection and keep the reserve.
bool downloadDiskShort(const QVector<DiskRecord> &disks, quint64 selectedSize, const QueuedBytes &queued);

// The first download disk's number; without one, the disk with the most free
// room (strictly more than the ones before it and than 0); 0 when none is taken.
quint32 chooseDownloadDisk(const QVector<DiskRecord> &disks);

// Whether a download disk of the list has the number.
bool isDownloadDisk(const QVector<DiskRecord> &disks, quint32 drive);

// The check for a disk that is not a download disk: its free room keeps the
// reserve after what is queued and the download.
bool gameDiskHasRoom(const QVector<DiskRecord> &disks, quint32 drive, quint64 downloadSize,
                     const QueuedBytes &queued);

// The games that fit on the first download disk while more than 10 GiB stay
// free, most popular first (equal popularity in selection order). The walk
// stops at the first game that does not fit; `stopped` tells.
QVector<quint32> fitToDownloadDisk(const QVector<quint32> &gids, const GameMap &games,
                                   const QVector<DiskRecord> &disks, const QueuedBytes &queued, bool *stopped);

// A disk of a cafe server for the update registration: up to four random
// draws among the servers (by name), each looking at one server's disks
// (not its download disks; on the console server not the P2P download's disk,
// and the console server only when its first disk is a download disk and it
// has a second). The disk number, or -1 with `server` empty.
int pickSyncTarget(const QMap<QString, QVector<DiskRecord>> &serverDisks, const QString &consoleName,
                   quint32 downloadDrive, const Draw &draw, QString &server);

} // namespace downloadplan
