/*
 * Decides, from the disk and game data passed in, which games of a selection fit and which drives
 * take them. Free space is turned into bytes by freeBytes, queued bytes come from the caller's
 * callback, and sums stop at the largest value instead of wrapping. keepsReserve judges whether a
 * disk still has kReserveBytes left; downloadDiskShort and gameDiskHasRoom rest on it, while
 * fitToDownloadDisk does its own running check.
 */
#include "DownloadPlan.h"

#include <QSet>

#include <algorithm>

namespace downloadplan {

namespace {

// No callback, or a negative figure from it, counts as nothing queued.
quint64 queuedOn(const QueuedBytes &queued, quint32 drive)
{
    const qint64 bytes = queued ? queued(int(drive)) : 0;
    return bytes > 0 ? quint64(bytes) : 0;
}

quint64 saturatedAdd(quint64 a, quint64 b)
{
    return a > ~quint64(0) - b ? ~quint64(0) : a + b;
}

} // namespace

Selection collect(const QVector<quint32> &rowGids, const GameMap &games, bool skipQueued)
{
    Selection selection;
    QSet<quint32> seen;
    for (quint32 gid : rowGids) {
        if (seen.contains(gid))
            continue;
        seen.insert(gid);
        const auto game = games.constFind(gid);
        if (game != games.constEnd()) {
            if (skipQueued && game->localState == GameRecord::kQueued)
                continue;
            selection.size = saturatedAdd(selection.size, game->gsize);
            if (game->localState == GameRecord::kNotDownloaded)
                selection.hasNew = true;
        }
        // An id without a game is still kept, though it adds nothing to the size.
        selection.gids.append(gid);
    }
    return selection;
}

quint64 freeBytes(const DiskRecord &disk)
{
    // MiB to bytes: 2^44 shifted by 20 would reach 2^64 and wrap to 0, so from there on the
    // largest value is used.
    return disk.diskfreesize >= (quint64(1) << 44) ? ~quint64(0) : disk.diskfreesize << 20;
}

bool keepsReserve(quint64 free, quint64 need)
{
    // The first test keeps the unsigned difference from wrapping. Exactly kReserveBytes left over
    // is enough.
    return free > need && free - need >= kReserveBytes;
}

bool downloadDiskShort(const QVector<DiskRecord> &disks, quint64 selectedSize, const QueuedBytes &queued)
{
    for (const DiskRecord &disk : disks) {
        if (disk.disktype != DiskRecord::kDownloadDisk)
            continue;
        const quint64 need = saturatedAdd(queuedOn(queued, disk.diskdriver), selectedSize);
        if (!keepsReserve(freeBytes(disk), need))
            return true;
    }
    // No download disk at all counts as not short, so the caller does not trim.
    return false;
}

quint32 chooseDownloadDisk(const QVector<DiskRecord> &disks)
{
    quint32 best = 0;
    quint64 bestFree = 0;
    for (const DiskRecord &disk : disks) {
        if (disk.disktype == DiskRecord::kDownloadDisk)
            return disk.diskdriver;
        // The strict comparison lets the earlier of two equal disks win and never picks a full
        // one; with no candidate the result is 0.
        if (disk.diskfreesize > bestFree) {
            bestFree = disk.diskfreesize;
            best = disk.diskdriver;
        }
    }
    return best;
}

bool isDownloadDisk(const QVector<DiskRecord> &disks, quint32 drive)
{
    return std::any_of(disks.cbegin(), disks.cend(), [drive](const DiskRecord &d) {
        return d.diskdriver == drive && d.disktype == DiskRecord::kDownloadDisk;
    });
}

bool gameDiskHasRoom(const QVector<DiskRecord> &disks, quint32 drive, quint64 downloadSize,
                     const QueuedBytes &queued)
{
    quint64 free = 0;
    for (const DiskRecord &disk : disks) {
        if (disk.diskdriver == drive) {
            free = freeBytes(disk);
            break;
        }
    }
    return keepsReserve(free, saturatedAdd(queuedOn(queued, drive), downloadSize));
}

QVector<quint32> fitToDownloadDisk(const QVector<quint32> &gids, const GameMap &games,
                                   const QVector<DiskRecord> &disks, const QueuedBytes &queued, bool *stopped)
{
    if (stopped)
        *stopped = false;
    QVector<GameRecord> candidates;
    for (quint32 gid : gids) {
        const auto game = games.constFind(gid);
        if (game != games.constEnd())
            candidates.append(*game);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const GameRecord &a, const GameRecord &b) { return a.idcclick > b.idcclick; });

    // Without a download disk room stays 0 and the first candidate stops the loop.
    quint64 room = 0;
    for (const DiskRecord &disk : disks) {
        if (disk.disktype == DiskRecord::kDownloadDisk) {
            const quint64 free = freeBytes(disk);
            const quint64 busy = queuedOn(queued, disk.diskdriver);
            room = free > busy ? free - busy : 0;
            break;
        }
    }
    QVector<quint32> kept;
    quint64 sum = 0;
    for (const GameRecord &game : qAsConst(candidates)) {
        sum = saturatedAdd(sum, game.gsize);
        // sum already includes this game. With room for 7 bytes above the reserve, sizes 5, 3 and
        // 1 keep only the 5: 8 is too much, and the break leaves the 1 untried.
        if (room > sum && room - sum > kReserveBytes) {
            kept.append(game.gid);
        } else {
            if (stopped)
                *stopped = true;
            break;
        }
    }
    return kept;
}

int pickSyncTarget(const QMap<QString, QVector<DiskRecord>> &serverDisks, const QString &consoleName,
                   quint32 downloadDrive, const Draw &draw, QString &server)
{
    server.clear();
    const int n = serverDisks.size();
    if (n == 0 || !draw)
        return -1;
    for (int attempt = 0; attempt < kSyncAttempts; ++attempt) {
        const int r = draw(n);
        // A draw out of range, like an entry without a usable disk, uses up one attempt.
        if (r < 0 || r >= n)
            continue;
        const auto entry = serverDisks.constBegin() + r;
        const QVector<DiskRecord> &disks = entry.value();
        const bool console = entry.key() == consoleName;
        // The console takes part only with a download disk first in its list and at least one more
        // disk.
        if (console && (disks.size() < 2 || disks.first().disktype != DiskRecord::kDownloadDisk))
            continue;
        int result = -1;
        quint64 bestFree = 0;
        for (const DiskRecord &disk : disks) {
            // The chosen download drive is barred only on the console; another server's disk with
            // the same drive value may be taken.
            if (disk.disktype == DiskRecord::kDownloadDisk || (console && disk.diskdriver == downloadDrive))
                continue;
            if (disk.diskfreesize > bestFree) {
                bestFree = disk.diskfreesize;
                result = int(disk.diskdriver);
            }
        }
        if (result >= 0) {
            server = entry.key();
            return result;
        }
    }
    return -1;
}

} // namespace downloadplan
