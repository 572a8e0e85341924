// The demo cafe's resource centre: what the game manager of each server holds.
#include "DemoGames.h"

#include "testpeer/GameListServer.h"
#include "testpeer/GameManagerTables.h"
#include "testpeer/GameTaskQueues.h"
#include "testpeer/ServerDisks.h"
#include "testpeer/TestPeer.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <chrono>

using testpeer::TestPeer;
using testpeer::cafe::ServerDisk;
using testpeer::gamemgr::P2PTask;
using testpeer::gamemgr::UpdateTask;
namespace gamemgr = testpeer::gamemgr;

namespace {

constexpr int kPresentGames = 160; // the console's most popular games are there
// Must not exceed kPresentGames: the other servers take the first entries of the console's list.
constexpr int kSyncedGames = 120;  // of which each other server holds a copy
constexpr quint32 kKiB = 1024;

// Gives the same names as DemoCafe::serverName, so the disk rows belong to the servers listed in
// tServer.
QString serverName(int i)
{
    return QStringLiteral("SERVER%1").arg(i + 1);
}

// 网络游戏\英雄联盟: the game's folder below the drive.
QString folderOf(const DemoGame &g, const QVector<DemoCategory> &categories)
{
    // Stays empty when no category has the game's cid; the folder then begins with the backslash.
    QString category;
    for (const DemoCategory &c : categories) {
        if (c.id == g.cid)
            category = c.name;
    }
    return QStringLiteral("%1\\%2").arg(category, g.name);
}

QString folderOf(const DemoGame &g, const QVector<DemoCategory> &categories, QChar drive)
{
    return QStringLiteral("%1:\\%2").arg(drive, folderOf(g, categories));
}

// Builds a tGameList row and spreads its times and counts by i, the game's place in the list. For
// i = 4 the first download is 34 days ago, the update 5 hours, the last click 40 minutes, and
// svrclick is 5000 / 5 + 4 = 1004. The index must not be negative, as 1 + i is a divisor.
QVariantList localRow(const DemoGame &g, const QString &path, quint32 version, qint64 now, int i)
{
    // The size is stored in KiB, which fits 32 bits up to 4 TiB; a byte count would overflow from
    // 4 GiB on.
    QVariantList row = gamemgr::gameRow(g.gid, g.name, version, quint32(g.size / kKiB), path);
    row[7] = now - 86400 * (30 + i % 200); // gfirstdowntime
    row[8] = now - 3600 * (1 + i % 300);   // gupdatetime
    row[13] = now - 600 * (i % 500);       // glastclicktime
    row[14] = 5000 / (1 + i) + i % 7;      // svrclick
    row[15] = 100 + i % 50;
    return row;
}

// The cafe's own programs, ids up to 10000.
const char *const kCustomGames[] = {"网吧工具箱", "语音聊天", "音乐播放器",
                                    "视频播放器", "游戏菜单", "壁纸桌面"};

bool holds(const QVector<DemoGame> &games, const DemoGame &game)
{
    return std::any_of(games.cbegin(), games.cend(), [&](const DemoGame &g) { return g.gid == game.gid; });
}

// The games the console server has, most popular first, with a few withdrawn ones.
QVector<DemoGame> presentGames(QVector<DemoGame> games)
{
    // Works on the by-value copy, so the caller's list keeps its order. Equal click counts stay in
    // list order, which makes the choice repeatable.
    std::stable_sort(games.begin(), games.end(),
                     [](const DemoGame &a, const DemoGame &b) { return a.clicks > b.clicks; });
    QVector<DemoGame> present = games.mid(0, kPresentGames);
    int withdrawn = 0;
    // Goes through the sorted list, so the up to four games added are the most clicked withdrawn
    // ones outside the first 160. They go at the end, beyond kSyncedGames, and so only the console
    // gets them.
    for (const DemoGame &g : qAsConst(games)) {
        if (g.withdrawn && withdrawn < 4 && !holds(present, g)) {
            present.append(g);
            ++withdrawn;
        }
    }
    return present;
}

// Derives the byte counts and times of a queue entry from percent and speed, so that its figures
// agree with each other. A speed of 0 means no connections and no time left.
P2PTask p2pTask(const DemoGame &g, const QVector<DemoCategory> &categories, quint32 type, quint32 status,
                int percent, quint32 speedKiB)
{
    P2PTask t;
    t.gid = g.gid;
    t.type = type;
    t.path = folderOf(g, categories, QLatin1Char('E'));
    t.name = g.name;
    t.status = status;
    t.progress = quint32(percent);
    t.bytestotal = g.size;
    t.bytestransferred = g.size / 100 * quint64(percent);
    t.updatesize = g.size / 100 * quint64(percent + 2);
    t.speed = speedKiB * kKiB;
    t.timeelapsed = 60 * quint32(percent + 1);
    // Whole seconds turned into milliseconds: 10 GiB left at 5800 KiB/s is 1807 seconds, or
    // 1807000. The test for 0 also prevents a division by zero.
    t.timeleft = speedKiB == 0 ? 0 : quint32((t.bytestotal - t.bytestransferred) / (speedKiB * kKiB) * 1000);
    t.connections = speedKiB == 0 ? 0 : 3 + speedKiB % 20;
    if (status == 0xFE000000u)
        t.info = QStringLiteral("磁盘写入失败");
    return t;
}

// The games the operator queues in the demo move on by the clock; a finished
// one gets its local row on the server, as the game manager writes it.
void letQueuesMove(TestPeer &peer, gamemgr::GameTaskQueues &queues, const QVector<DemoGame> &games,
                   const QVector<DemoCategory> &categories, const DemoQueueClock &clockMs)
{
    // The catalogue holds folders without a drive, whereas the queue entries carry full paths.
    QHash<quint32, gamemgr::CatalogueGame> catalogue;
    QHash<quint32, DemoGame> byId;
    for (const DemoGame &g : games) {
        catalogue.insert(g.gid, {g.name, g.size, folderOf(g, categories)});
        byId.insert(g.gid, g);
    }
    queues.setCatalogue(catalogue);
    // Runs later, from the queue's callbacks: the lookup data is captured by value because the
    // locals are gone by then, while the peer is held by reference and must outlive the callbacks.
    const auto writeRow = [&peer, byId, categories](quint32 gid, const QString &path) {
        // An id outside the list yields a default-constructed game, which the test for gid 0
        // drops. The cafe's own programs are such ids.
        const DemoGame g = byId.value(gid);
        if (g.gid == 0)
            return;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Removes the old row first, so that a repaired or updated game replaces its entry instead
        // of getting a second one.
        peer.exec(testpeer::Service::GameManager, QStringLiteral("delete from tGameList where GID=%1").arg(gid));
        // An empty path means the game folder on D. The version is that of the central list, so a
        // copy that lagged behind is up to date afterwards.
        QVariantList row = localRow(g, path.isEmpty() ? folderOf(g, categories, QLatin1Char('D')) : path,
                                    g.version, now, 0);
        row[8] = now; // gupdatetime
        gamemgr::addGames(peer, {row});
    };
    gamemgr::Progression moving;
    // The steady clock is not moved by changes to the system time.
    moving.clockMs = clockMs ? clockMs : [] {
        return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
    };
    moving.p2pFinished = [writeRow](const P2PTask &t) { writeRow(t.gid, t.path); };
    moving.updateFinished = [writeRow](const UpdateTask &t) { writeRow(t.gid, QString()); };
    queues.setProgression(moving);
}

} // namespace

// Generates the game list once and shares it among all servers. The console publishes it; each
// server then gets its tables, local games, disks and update queue, and the console a P2P queue,
// options and hourly limits as well. A failure returns at once and leaves the rows written so far.
bool seedDemoGames(const QVector<TestPeer *> &peers, int count, QString *error,
                   const DemoQueueClock &clockMs)
{
    if (peers.isEmpty())
        return true;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QVector<DemoCategory> categories = demoCategories();
    const QVector<DemoGame> games = demoGames(now, count);
    TestPeer &console = *peers[0];

    gamemgr::GameListServer list(console);
    list.setList(demoGameListBlob(categories, games));

    const QVector<DemoGame> present = presentGames(games);
    for (int s = 0; s < peers.size(); ++s) {
        if (!gamemgr::createTables(*peers[s], error))
            return false;
        QVector<QVariantList> rows;
        for (int i = 0; i < present.size(); ++i) {
            if (s > 0 && i >= kSyncedGames)
                break;
            const DemoGame &g = present[i];
            // Some copies lag a version behind the console's.
            const quint32 version = g.version - (s > 0 && i % 9 == 4 && g.version > 1 ? 1 : 0);
            // Places 4, 13, 22 and so on are one version behind on the other servers, unless the
            // version is 1. The update queue below picks from these same places.
            rows.append(localRow(g, folderOf(g, categories, QLatin1Char('D')), version, now, i));
        }
        for (quint32 c = 0; c < sizeof(kCustomGames) / sizeof(kCustomGames[0]); ++c) {
            DemoGame custom;
            // Ids 101 to 106 stay clear of the listed games, which start at 20001.
            custom.gid = 101 + c;
            custom.name = QString::fromUtf8(kCustomGames[c]);
            custom.size = quint64(30 + 40 * c) << 20;
            rows.append(
                localRow(custom, QStringLiteral("D:\\网吧工具\\%1").arg(custom.name), 0, now, int(c)));
        }
        if (!gamemgr::addGames(*peers[s], rows, error))
            return false;

        // Download disk E, game disk D.
        const QVector<ServerDisk> disks = {
            {QLatin1Char('E'), 4, 953869, quint64(412007 - 50000 * s), QStringLiteral("Data")},
            {QLatin1Char('D'), 1, 1907729, quint64(702311 + 90000 * s), QStringLiteral("Games")}};
        // The same values answer the server's live disk request and fill the console's rows, so
        // the two agree.
        testpeer::cafe::serveDisks(*peers[s], disks);
        if (!testpeer::cafe::addDiskRows(console, serverName(s), disks, error))
            return false;

        // Each server updates a few of its copies.
        gamemgr::GameTaskQueues queues(*peers[s]);
        letQueuesMove(*peers[s], queues, games, categories, clockMs);
        QVector<UpdateTask> updates;
        // The console queues two updates, each further server one more. Only the first is moving,
        // with 2% of the game's size done out of 5%, which is 40%. Place 4 + 9 * k must lie within
        // present.
        for (int k = 0; k < 2 + s; ++k) {
            const DemoGame &g = present[4 + 9 * k];
            UpdateTask u;
            u.gid = g.gid;
            u.type = k == 0 ? 0 : 1;
            u.name = g.name;
            u.status = k == 0 ? 3 : 0;
            u.needsupdatebytes = g.size / 20;
            u.updatedbytes = k == 0 ? g.size / 50 : 0;
            u.speed = k == 0 ? 2400 * kKiB : 0;
            u.letftime = k == 0 ? 95 : 0;
            updates.append(u);
        }
        queues.setUpdateQueue(updates);

        if (s > 0)
            continue;
        // The console's P2P queue: games being fetched in several stages,
        // waiting, suspended, failed, and a present game being repaired.
        QVector<DemoGame> fresh;
        // Keeps list order, not popularity, and leaves out the hidden category 84. The queue reads
        // up to index 55, so at least 56 such games are needed.
        for (const DemoGame &g : games) {
            if (!g.withdrawn && !holds(present, g) && g.cid != 84)
                fresh.append(g);
        }
        const QVector<P2PTask> queue = {
            p2pTask(fresh[0], categories, 0, 3, 46, 5800),
            p2pTask(fresh[7], categories, 0, 3, 12, 3100),
            p2pTask(fresh[13], categories, 0, 1, 0, 0),
            p2pTask(fresh[21], categories, 0, 4, 99, 0),
            p2pTask(fresh[28], categories, 0, 9, 70, 0),
            p2pTask(fresh[35], categories, 2, 0, 0, 0),
            p2pTask(fresh[41], categories, 2, 0, 0, 0),
            p2pTask(fresh[48], categories, 1, 7, 33, 0),
            p2pTask(fresh[55], categories, 1, 0xFE000000u, 58, 0),
            p2pTask(present[2], categories, 0, 2, 81, 900),
        };
        queues.setP2PQueue(7300 * kKiB, queue);
    }

    if (!gamemgr::addOptions(console,
                             {{QStringLiteral("p2ptasknum"), QStringLiteral("3")},
                              {QStringLiteral("p2pfibermode"), QStringLiteral("1")},
                              {QStringLiteral("p2pdspeed"), QStringLiteral("0")},
                              {QStringLiteral("enablep2ptimespeed"), QStringLiteral("1")}},
                             error))
        return false;
    // Unlimited at night, limited in the day, no updates in the evening rush.
    QVector<QVariantList> hours;
    // One row per hour: 7 gives 7, 1, 0; 9 gives 9, 1, 2097152; 20 gives 20, 0, 512000. A limit of
    // 0 stands for unlimited.
    for (int h = 0; h < 24; ++h)
        hours.append({h, h < 18 ? 1 : 0, h < 8 ? 0 : (h < 18 ? 2097152 : 512000)});
    return gamemgr::addSpeedLimits(console, hours, error);
}
