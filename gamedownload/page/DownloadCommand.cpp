/*
 * Carries one download request through to the servers in a fixed order: read the console's disks,
 * then the other servers', choose the drive, check or trim against its free space, register the
 * games for P2P download and finally register the update on a drawn disk. A failure of the console
 * query, of the space checks or of the P2P registration adds its message and returns before the
 * later requests are sent.
 */
#include "DownloadCommand.h"

#include "dataaccess/DiskQueries.h"
#include "gamedownload/data/SrcDataAccess.h"

namespace downloadcommand {

const char *const kNoSelection = "请首先选中一个游戏.";
const char *const kNoDisk = "请先设置下载盘或游戏盘";
const char *const kGameDiskFull = "超出磁盘允许下载容量,请保证磁盘至少10GB的余量";
const char *const kTrimStopped = "由于磁盘空间不足,游戏无法下载";
const char *const kNothingFits = "磁盘空间不足,无法下载游戏";
const char *const kNetworkError = "网络错误";

QString queuedMessage(const QString &gameName)
{
    return QStringLiteral("游戏%1已在下载中.").arg(gameName);
}

Outcome run(const Request &request)
{
    using namespace downloadplan;
    Outcome out;
    QString error;

    // Every server's disks afresh, the console server's first.
    QMap<QString, QVector<DiskRecord>> serverDisks = request.serverDisks;
    QVector<DiskRecord> consoleDisks;
    bool consoleRead = false;
    for (const ServerRecord &server : request.servers) {
        // Without a matching console server consoleDisks stays empty, and the room check below
        // then ends the command with kGameDiskFull.
        if (server.isconsole && server.SERVER == request.consoleName && !consoleRead) {
            // The disk rules need the console's disks as they are now: a query
            // that fails is the network's fault, not the disks'.
            if (QueryServerDisks(server, consoleDisks, error) != 0) {
                out.messages << QString::fromUtf8(kNetworkError);
                return out;
            }
            consoleRead = true;
            serverDisks.insert(server.SERVER, consoleDisks);
        }
    }
    const bool needTrim = downloadDiskShort(consoleDisks, request.selectedSize, request.queued);
    for (const ServerRecord &server : request.servers) {
        if (server.SERVER == request.consoleName && consoleRead)
            continue;
        QVector<DiskRecord> disks;
        // Another server not answered keeps the disks of the last refresh.
        if (QueryServerDisks(server, disks, error) == 0)
            serverDisks.insert(server.SERVER, disks);
    }
    // The draw counts entries of this map, so the console gets one even with no disks known;
    // pickSyncTarget then passes it over.
    if (!serverDisks.contains(request.consoleName))
        serverDisks.insert(request.consoleName, QVector<DiskRecord>());

    quint64 downloadSize = 0;
    for (quint32 gid : request.gids) {
        const auto game = request.games.constFind(gid);
        if (game != request.games.constEnd())
            downloadSize += game->gsize;
    }
    out.downloadDrive = chooseDownloadDisk(consoleDisks);
    // A download disk is not judged here: when it is short, the list is trimmed below instead of
    // the command being refused.
    if (!isDownloadDisk(consoleDisks, out.downloadDrive)
        && !gameDiskHasRoom(consoleDisks, out.downloadDrive, downloadSize, request.queued)) {
        out.messages << QString::fromUtf8(kGameDiskFull);
        return out;
    }

    out.downloadGids = request.gids;
    if (needTrim) {
        bool stopped = false;
        // The list comes back ordered by popularity and may be cut short; what remains is still
        // downloaded, with the message added.
        out.downloadGids = fitToDownloadDisk(request.gids, request.games, consoleDisks, request.queued, &stopped);
        if (stopped)
            out.messages << QString::fromUtf8(kTrimStopped);
    }
    if (out.downloadGids.isEmpty()) {
        out.messages << QString::fromUtf8(kNothingFits);
        return out;
    }

    SrcDataAccess access;
    out.p2pSent = true;
    // A failed disk query may have left its text here, which would otherwise be shown as the
    // server's refusal.
    error.clear();
    const int result = access.addP2PDb(out.downloadGids, out.downloadDrive, error);
    if (result != 0) {
        if (result == -1)
            out.messages << QString::fromUtf8(kNetworkError);
        else
            out.messages << (error.isEmpty() ? QStringLiteral("下载请求被服务器拒绝") : error);
        return out;
    }
    out.p2pAccepted = true;

    QString target;
    const int disk = pickSyncTarget(serverDisks, request.consoleName, out.downloadDrive, request.draw, target);
    if (disk >= 0) {
        out.syncServer = target;
        out.syncDisk = disk;
        // A failed update registration leaves the download standing.
        QString ignored;
        access.addUpdateDb(target, out.downloadGids, quint32(disk), ignored);
    }
    return out;
}

} // namespace downloadcommand
