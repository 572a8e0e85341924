// The resource centre's costs: a 20 000-game central list with a 3 000-row
// local table parsed, merged and ranked; a refresh whose list has not changed;
// a 2 MiB list fetched by the synchronisation next to the same bytes fetched
// raw and their MD5 digest; and the GUI thread's longest wait for the data lock
// while refreshes run against a cafe of four servers, one of them silent.
#include "BenchLinks.h"
#include "CafeTables.h"
#include "GameListServer.h"
#include "GameManagerTables.h"
#include "GameTaskQueues.h"
#include "RatioReport.h"
#include "ServerDisks.h"
#include "TestPeer.h"

#include "connection/ConfigFile.h"
#include "connection/LNetWork.h"
#include "connection/LockHolder.h"
#include "connection/NetWork.h"
#include "connection/PacketHeader.h"
#include "connection/SocketPrimitives.h"
#include "gamedownload/data/GameListBuffer.h"
#include "gamedownload/data/GameListParser.h"
#include "gamedownload/data/GameListTransfer.h"
#include "gamedownload/data/LocalGameRows.h"
#include "gamedownload/data/MergedGameMaps.h"
#include "gamedownload/data/SrcCounts.h"
#include "gamedownload/data/SrcMgr.h"
#include "gamedownload/data/SyncGameList.h"
#include "gamedownload/data/TaskReplies.h"
#include "platform/ExecutablePath.h"
#include "vgamemgr/plmsg.pb.h"
#include "vgamemgr/publicmsg.pb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QStringList kAddresses = {"127.13.9.1", "127.13.9.2", "127.13.9.3", "127.13.9.4"};
constexpr int kGames = 20000;
constexpr int kLocalRows = 3000;
constexpr quint32 kFirstGid = 20001;

// Common characters of game names, for a realistic share of pinyin work.
const char kCharacters[] =
    "天涯明月刀剑侠情缘梦幻西游逆水寒龙腾世界星辰传奇魔域仙侠神武风云江湖三国战神幻想征途问道"
    "大话九阴真经天龙八部倚天屠轩辕御热血蜀山昆仑苍穹永恒诛开心欢乐快疯狂宝石水果泡萌宠糖消除";

QString gameName(QRandomGenerator &random)
{
    static const QString pool = QString::fromUtf8(kCharacters);
    QString name;
    const int length = 2 + int(random.bounded(5u));
    for (int i = 0; i < length; ++i)
        name += pool.at(int(random.bounded(quint32(pool.size()))));
    if (random.bounded(4u) == 0)
        name += QStringLiteral("OL");
    return name;
}

QByteArray makeList(int games)
{
    QRandomGenerator random(7);
    plmsg::pl_msg list;
    for (quint32 c = 77; c < 85; ++c) {
        auto *type = list.add_vtype();
        type->set_tkey(c);
        type->set_tname(QStringLiteral("类别%1").arg(c).toStdString());
        type->set_tshow(c != 84);
    }
    for (int i = 0; i < games; ++i) {
        auto *g = list.add_vgame();
        g->set_gid(kFirstGid + quint32(i));
        g->set_cid(77 + random.bounded(8u));
        g->set_gname(gameName(random).toStdString());
        g->set_galias(QStringLiteral("alias%1").arg(i).toStdString());
        g->set_gexefile("start.exe");
        g->set_gsize(quint64(random.bounded(60000u)) << 20);
        g->set_idcclick(random.bounded(100000u));
        g->set_idcuptime(1700000000 + random.bounded(1000000u));
        g->set_idcver(1 + random.bounded(30u));
        g->set_torrentid(QStringLiteral("%1").arg(i, 16, 16, QLatin1Char('0')).toStdString());
    }
    return QByteArray::fromStdString(list.SerializeAsString());
}

// 2 900 downloaded central games and 100 of the cafe's own.
QVector<QVariantList> localRows()
{
    QVector<QVariantList> rows;
    for (int i = 0; i < kLocalRows - 100; ++i)
        rows.append(testpeer::gamemgr::gameRow(kFirstGid + quint32(i * 6),
                                               QStringLiteral("本地游戏%1").arg(i), 3, 1024 * 1024));
    for (int i = 0; i < 100; ++i)
        rows.append(
            testpeer::gamemgr::gameRow(101 + quint32(i), QStringLiteral("网吧工具%1").arg(i), 0, 1024));
    return rows;
}

void publish(const QByteArray &bytes)
{
    GameListBuffer::instance().publish(bytes, QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
}

struct Cafe
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<testpeer::TestPeer>> peers;
    std::unique_ptr<testpeer::gamemgr::GameListServer> list;
    QByteArray blob;
};

Cafe &cafe()
{
    static Cafe instance;
    return instance;
}

bool startCafe(QString *error)
{
    Cafe &c = cafe();
    QDir(c.dir.path()).mkpath(QStringLiteral("config"));
    platform::setExecutableDirOverride(c.dir.path());
    WriteConfigString(ConfigKey::ServerIp, kAddresses[0]);
    c.blob = makeList(kGames);
    const QVector<QVariantList> rows = localRows();
    for (int i = 0; i < kAddresses.size(); ++i) {
        c.peers.push_back(std::make_unique<testpeer::TestPeer>(kAddresses[i]));
        testpeer::TestPeer &peer = *c.peers.back();
        if (!testpeer::cafe::createTables(peer, error) || !testpeer::gamemgr::createTables(peer, error)
            || !testpeer::gamemgr::addGames(peer, rows, error))
            return false;
        testpeer::gamemgr::GameTaskQueues queues(peer);
        QVector<testpeer::gamemgr::P2PTask> tasks;
        for (quint32 t = 0; t < 20; ++t) {
            testpeer::gamemgr::P2PTask task;
            task.gid = kFirstGid + 1 + t * 7;
            task.path = QStringLiteral("E:\\games\\%1").arg(task.gid);
            task.bytestotal = 1ull << 32;
            task.bytestransferred = 1ull << 30;
            tasks.append(task);
        }
        queues.setP2PQueue(1000, tasks);
        const QVector<testpeer::cafe::ServerDisk> disks = {{QLatin1Char('E'), 4, 900000, 400000},
                                                           {QLatin1Char('D'), 1, 1900000, 700000}};
        testpeer::cafe::serveDisks(peer, disks);
        if (!testpeer::cafe::addDiskRows(*c.peers.front(), QStringLiteral("srv%1").arg(i + 1), disks, error)
            || !peer.start(error))
            return false;
    }
    testpeer::TestPeer &console = *c.peers.front();
    c.list = std::make_unique<testpeer::gamemgr::GameListServer>(console);
    if (!benchlinks::seedServerList(console, kAddresses, error))
        return false;
    return benchlinks::start(error, false);
}

QVector<localgames::Row> localRowRecords()
{
    QVector<localgames::Row> rows;
    for (const QVariantList &v : localRows()) {
        localgames::Row r;
        r.GID = v[0].toUInt();
        r.gname = v[1].toString();
        r.downpath = v[2].toString();
        r.downver = v[3].toUInt();
        r.gsize = v[9].toUInt();
        rows.append(r);
    }
    return rows;
}

// Parse (with pinyin), records and ranking, and the merge of the local rows,
// in memory. Dropping the results is timed apart (drop_ms).
void BM_ParseMergeRank(benchmark::State &state)
{
    const QByteArray blob = cafe().blob;
    const QVector<localgames::Row> rows = localRowRecords();
    double parse = 0;
    double rank = 0;
    double merge = 0;
    double drop = 0;
    for (auto _ : state) {
        auto types = std::make_unique<GameTypeMap>();
        auto games = std::make_unique<GameMap>();
        auto ranking = std::make_unique<GameIdList>();
        auto t = Clock::now();
        const auto lap = [&t](double &into) {
            const auto now = Clock::now();
            into += std::chrono::duration<double>(now - t).count();
            t = now;
        };
        auto parsed = std::make_unique<ParsedGameList>(ParseGameListBlob(blob));
        lap(parse);
        ApplyGameList(std::move(*parsed), *types, *games, *ranking, 1700500000);
        lap(rank);
        localgames::MergeLocalRows(*games, rows);
        lap(merge);
        benchmark::DoNotOptimize(games->size());
        state.PauseTiming();
        t = Clock::now();
        parsed.reset();
        games.reset();
        lap(drop);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["list_MiB"] = double(blob.size()) / (1 << 20);
    state.counters["parse_pinyin_ms"] = 1000 * parse / n;
    state.counters["records_ranking_ms"] = 1000 * rank / n;
    state.counters["merge_ms"] = 1000 * merge / n;
    state.counters["drop_ms"] = 1000 * drop / n;
}
BENCHMARK(BM_ParseMergeRank)->Unit(benchmark::kMillisecond);

// The same list again, as every refresh sees it until it changes: the parse
// reused, the local rows and a P2P queue merged, the counts taken, as a
// refresh does between its network exchanges.
void BM_UnchangedListMerge(benchmark::State &state)
{
    publish(cafe().blob);
    const QVector<localgames::Row> rows = localRowRecords();
    vn_msg::vgamemgr::publicmsg::P2P_SM_GETALLTASK_res queue;
    for (quint32 t = 0; t < 20; ++t) {
        auto *q = queue.add_vqueue();
        q->set_gid(kFirstGid + 1 + t * 7);
        q->set_path("E:\\games");
        q->set_bytestotal(1ull << 32);
    }
    GameListParser parser;
    MergedGameMaps merged;
    GameTypeMap types;
    GameIdList ranking;
    SrcData published;
    double steps[4] = {};
    for (auto _ : state) {
        auto t = Clock::now();
        const auto lap = [&t](double &into) {
            const auto now = Clock::now();
            into += std::chrono::duration<double>(now - t).count();
            t = now;
        };
        SrcData built;
        GameMap central;
        parser.parse(types, central, ranking, 1700500000);
        built.games = merged.start(central, parser.buildId());
        lap(steps[0]);
        localgames::MergeLocalRows(built.games, rows);
        taskreplies::ApplyP2PTasks(queue, built.sendSpeed, built.summedSpeed, built.games, built.p2pTaskIds);
        built.queuedBytes = srccounts::QueuedBytes(built.p2pTaskIds, built.games);
        lap(steps[1]);
        const srccounts::Totals totals = srccounts::Recount(built.games, types);
        benchmark::DoNotOptimize(totals.customGameCount);
        merged.keep(built.games, parser.buildId());
        lap(steps[2]);
        std::swap(published, built); // the previous picture goes with `built`
        built = SrcData();
        lap(steps[3]);
    }
    const char *names[] = {"start_ms", "merge_ms", "recount_ms", "swap_ms"};
    for (int i = 0; i < 4; ++i)
        state.counters[names[i]] = 1000 * steps[i] / double(state.iterations());
}
BENCHMARK(BM_UnchangedListMerge)->Unit(benchmark::kMillisecond);

// A whole refresh against the four-server cafe whose list stays the same: the
// CPU time of the refreshing thread (the peer answers on threads of its own).
void BM_RefreshUnchangedList(benchmark::State &state)
{
    publish(cafe().blob);
    SrcMgr mgr;
    if (!mgr.refreshOnce()) // parses the list once
        return state.SkipWithError("the first refresh did not complete");
    for (auto _ : state) {
        if (!mgr.refreshOnce())
            return state.SkipWithError("a refresh did not complete");
    }
    const SrcData d = mgr.data();
    state.counters["games"] = d.games.size();
    state.counters["servers"] = d.servers.size();
}
// Five runs, their median reported: a thread's CPU time on a shared machine
// moves with the others' load by half again from one run to the next.
BENCHMARK(BM_RefreshUnchangedList)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Where the CPU time of such a refresh goes, step by step.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void BM_RefreshSteps(benchmark::State &state)
{
    publish(cafe().blob);
    SrcMgr mgr;
    std::map<std::string, double> spent;
    std::string current;
    double mark = 0;
    mgr.setStepHookForTest([&](const char *step) {
        const double now = threadCpuSeconds();
        if (!current.empty())
            spent[current] += now - mark;
        current = step;
        mark = now;
    });
    mgr.refreshOnce();
    spent.clear();
    for (auto _ : state) {
        current.clear();
        mgr.refreshOnce();
        spent[current] += threadCpuSeconds() - mark; // recount and the swap
    }
    for (const auto &step : spent)
        state.counters[step.first + "_ms"] = 1000 * step.second / double(state.iterations());
}
BENCHMARK(BM_RefreshSteps)->Unit(benchmark::kMillisecond);

// The same requests as the synchronisation's, sent raw on one socket from a
// thread of its own, each block copied into a fresh buffer of the list's size:
// the least a fetch of the list does. (Into one reused 64 KiB buffer it would
// skip the page faults of 2 MiB of new memory, which a thread meets after the
// refreshes above and which in a virtual machine cost more than the MD5.) Its
// seconds, or a negative value.
double rawFetch(const QByteArray &list, const QByteArray &digest)
{
    double seconds = -1;
    std::thread fetching([&] {
        const auto start = Clock::now();
        QByteArray reply(65536, '\0');
        QByteArray fetched(list.size(), Qt::Uninitialized);
        int s = ConnectHost(kAddresses[0], SyncGameList::kPort, 1);
        const QByteArray info = gamelisttransfer::InfoRequest();
        bool ok =
            s != -1 && SendRecvPacket(s, info.constData(), info.size(), reply.data(), reply.size(), 4) == 0;
        for (quint32 offset = 0, index = 0; ok && offset < quint32(list.size()); offset += 61440, ++index) {
            const quint32 size = std::min<quint32>(61440, quint32(list.size()) - offset);
            const QByteArray block = gamelisttransfer::BlockRequest(digest, index, offset, size);
            ok = SendRecvPacket(s, block.constData(), block.size(), reply.data(), reply.size(), 4) == 0;
            // The block's bytes end the reply.
            const quint32 length = GetU32(reply.constData() + 4);
            ok = ok && length >= size;
            if (ok)
                std::memcpy(fetched.data() + offset, reply.constData() + length - size, size);
        }
        const double spent = std::chrono::duration<double>(Clock::now() - start).count();
        CloseSocket(&s);
        if (ok && fetched == list)
            seconds = spent;
    });
    fetching.join();
    return seconds;
}

// The 2 MiB list fetched by the synchronisation from the start of a cycle to
// its publication, fetched raw (rawFetch), and its MD5 digest, which the
// synchronisation must take before it publishes.
void BM_Fetch2MiB(benchmark::State &state)
{
    QByteArray list(2 << 20, '\0');
    QRandomGenerator random(11);
    for (char &b : list)
        b = char(random.generate() & 0xff);
    cafe().list->setList(list);
    // The peers log every request: tens of thousands from the refreshes before
    // this, whose log's growth would hold up a block reply now and then.
    for (const auto &peer : cafe().peers)
        peer->clearRequests();
    const QByteArray digest = QCryptographicHash::hash(list, QCryptographicHash::Md5);
    double syncSeconds = 0;
    double rawSeconds = 0;
    double md5Seconds = 0;
    double bestSync = 1e9;
    double bestRaw = 1e9;
    double bestMd5 = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        GameListBuffer::instance().clearForTest();
        SyncGameList sync;
        QSemaphore published;
        QObject::connect(&sync, &SyncGameList::syncDataOfGameList, [&published] { published.release(); });
        state.ResumeTiming();

        const auto start = Clock::now();
        sync.startSync(3600000);
        published.acquire();
        const double fetched = std::chrono::duration<double>(Clock::now() - start).count();
        syncSeconds += fetched;
        bestSync = std::min(bestSync, fetched);

        state.PauseTiming();
        sync.stopSync();
        if (CopyGameListBuffer().bytes != list)
            return state.SkipWithError("the list fetched differs");
        const double rawFetched = rawFetch(list, digest);
        if (rawFetched < 0)
            return state.SkipWithError("the raw fetch failed");
        rawSeconds += rawFetched;
        bestRaw = std::min(bestRaw, rawFetched);
        const auto hashing = Clock::now();
        benchmark::DoNotOptimize(QCryptographicHash::hash(list, QCryptographicHash::Md5));
        const double hashed = std::chrono::duration<double>(Clock::now() - hashing).count();
        md5Seconds += hashed;
        bestMd5 = std::min(bestMd5, hashed);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["sync_ms"] = 1000 * syncSeconds / n;
    state.counters["raw_ms"] = 1000 * rawSeconds / n;
    state.counters["md5_ms"] = 1000 * md5Seconds / n;
    state.counters["ratio"] = syncSeconds / rawSeconds;
    state.counters["ratio_raw_md5"] = syncSeconds / (rawSeconds + md5Seconds);
    // The best runs, less disturbed by other work on the machine.
    state.counters["best_sync_ms"] = 1000 * bestSync;
    state.counters["best_raw_ms"] = 1000 * bestRaw;
    state.counters["best_md5_ms"] = 1000 * bestMd5;
    state.counters["best_ratio"] = bestSync / bestRaw;
    state.counters["best_ratio_raw_md5"] = bestSync / (bestRaw + bestMd5);
}
BENCHMARK(BM_Fetch2MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// The GUI thread reads the picture (the data lock, then a copy) about every
// millisecond while the refresh thread runs back to back against the cafe
// whose fourth server never answers. A wait counts as contended when the lock
// was not free at once; the other waits are the machine's scheduling alone.
void BM_GuiLockWait(benchmark::State &state)
{
    publish(cafe().blob);
    SetSocketIdleStepForTest(100);
    testpeer::Faults silent;
    silent.silent = true;
    cafe().peers.back()->setFaults(silent);
    SrcMgr mgr;
    mgr.setTimingForTest(1, 1);
    mgr.start();
    double longestLock = 0;
    double longestContended = 0;
    double longestCopy = 0;
    quint64 reads = 0;
    quint64 contended = 0;
    for (auto _ : state) {
        const auto stop = Clock::now() + std::chrono::seconds(state.range(0));
        while (Clock::now() < stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const auto before = Clock::now();
            const bool free = mgr.dataLock().try_lock();
            if (!free)
                mgr.dataLock().lock();
            const double waited = std::chrono::duration<double>(Clock::now() - before).count();
            mgr.dataLock().unlock();
            longestLock = std::max(longestLock, waited);
            if (!free) {
                ++contended;
                longestContended = std::max(longestContended, waited);
            }
            const auto copying = Clock::now();
            const SrcData copy = mgr.data();
            benchmark::DoNotOptimize(copy.games.size());
            longestCopy =
                std::max(longestCopy, std::chrono::duration<double>(Clock::now() - copying).count());
            ++reads;
        }
    }
    const quint64 refreshes = mgr.data().refreshCount;
    mgr.stopRefresh();
    cafe().peers.back()->clearFaults();
    SetSocketIdleStepForTest(1000);
    state.counters["refreshes"] = double(refreshes);
    state.counters["reads"] = double(reads);
    state.counters["contended"] = double(contended);
    state.counters["longest_contended_us"] = 1e6 * longestContended;
    state.counters["longest_lock_us"] = 1e6 * longestLock;
    state.counters["longest_lock_ms"] = 1e3 * longestLock;
    state.counters["longest_copy_us"] = 1e6 * longestCopy;
}
BENCHMARK(BM_GuiLockWait)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    if (!startCafe(&error)) {
        std::fprintf(stderr, "bench_gamelist: set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    using Time = RatioReport::Ratio::Time;
    // The fetch's targets are restated. A block comes back over loopback in
    // microseconds, so what sets the synchronisation apart from the raw fetch
    // (the table's ratio and best_ratio) is mostly the MD5 digest the list must
    // pass before it is published, which takes longer than the whole raw fetch
    // here. A real network hides it: the next block is asked for before a block
    // is digested, and a LAN takes longer to carry 60 KiB than MD5 takes to
    // digest them. So the fetch is set against what it cannot avoid on
    // loopback, the raw fetch plus the list's MD5 (both measured in each
    // iteration), and has as much again for its list info, checks and
    // publication.
    const int code = RatioReport::runAll(
        argc, argv,
        {
            {"20 000 games: parse, merge, pinyin and ranking", "BM_ParseMergeRank", "", "", 100, Time::RealMs},
            {"refresh of an unchanged list, thread CPU, median of 5", "BM_RefreshUnchangedList/repeats:5", "", "", 10,
             Time::CpuMs},
            {"2 MiB list: synchronisation / (raw fetch + MD5), means", "BM_Fetch2MiB/iterations:40/real_time", "",
             "ratio_raw_md5", 2},
            {"2 MiB list: synchronisation / (raw fetch + MD5), bests", "BM_Fetch2MiB/iterations:40/real_time", "",
             "best_ratio_raw_md5", 2},
            {"GUI's longest wait for the data lock, a server silent (ms)",
             "BM_GuiLockWait/30/iterations:1/real_time", "", "longest_lock_ms", 20},
        });
    NetWorkUninit();
    return code;
}
