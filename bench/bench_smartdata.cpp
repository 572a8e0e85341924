// The smart-data page's heavy steps: the hot-game ranking over a large game
// list, a refresh of the hot-game tab (the GUI thread's CPU with the games read
// and ranked on the tab's builder thread, against all of it on the GUI thread,
// in the same run), and one hardware-list cycle (load from the console server,
// model reload) for a large cafe, beside the raw round trips of the cycle's own
// exchanges measured in the same run.
#include "smartdata/GameHotAnalyse.h"
#include "smartdata/GameHotAnalyseModel.h"
#include "smartdata/HardwareListModel.h"
#include "smartdata/HardwareListThObj.h"
#include "smartdata/HotGameRanking.h"
#include "smartdata/HotGameSource.h"

#include "CafeTables.h"
#include "BenchLinks.h"
#include "RatioReport.h"
#include "TestPeer.h"

#include "connection/CommonUtil.h"
#include "connection/ConfigFile.h"
#include "connection/LNetWork.h"
#include "connection/SocketPrimitives.h"
#include "gamedownload/data/SrcMgr.h"
#include "platform/ExecutablePath.h"
#include "resources/BlResources.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

#include <time.h>

namespace {

using Clock = std::chrono::steady_clock;
const QString kConsole = QStringLiteral("127.15.9.1");

void BM_HotGameRanking(benchmark::State &state)
{
    std::mt19937 random(7);
    QVector<HotGame> games;
    for (int i = 0; i < state.range(0); ++i)
        games.append(HotGame{quint32(10001 + i), quint32(random() % 80), QStringLiteral("游戏 %1").arg(i),
                             quint32(random() % 100000)});
    for (auto _ : state)
        benchmark::DoNotOptimize(hotgames::rank(games));
}
BENCHMARK(BM_HotGameRanking)->Arg(20000)->Unit(benchmark::kMillisecond);

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The holder's games as the data holder publishes them: 80 categories (two of
// them hidden from the ranking), counts shuffled by `seed`.
SrcData hotPicture(int games, unsigned seed)
{
    std::mt19937 random(seed);
    SrcData data;
    for (quint32 c = 0; c < 80; ++c) {
        GameTypeRecord type;
        type.tkey = c;
        type.tname = QStringLiteral("类别%1").arg(c);
        data.types.insert(c, type);
    }
    for (int i = 0; i < games; ++i) {
        GameRecord g;
        g.gid = quint32(10001 + i);
        g.cid = quint32(i % 80);
        g.gname = QStringLiteral("游戏 %1").arg(i);
        g.svrclick = quint32(random() % 100000);
        data.games.insert(g.gid, g);
    }
    return data;
}

// One refresh of the hot-game tab two ways, both on this (the GUI) thread's CPU
// clock: all of it here, as the tab did it (the holder's games copied into a
// snapshot, listed and ranked, the rows updated), and the tab's own refresh
// with the reading and ranking on its builder thread, until its rows show.
void BM_HotGameRefresh(benchmark::State &state)
{
    const SrcData pictures[2] = {hotPicture(int(state.range(0)), 1), hotPicture(int(state.range(0)), 2)};
    SrcMgr holder;
    GameHotAnalyse page; // not shown: painting the rows is the same either way
    hotgamesource::attach(&page, &holder);
    holder.setGameHotPage(nullptr); // refreshes only when this benchmark asks
    int applied = 0;
    QObject::connect(page.model(), &GameHotAnalyseModel::refreshSelect, [&applied] { ++applied; });
    double onGui = 0;
    double built = 0;
    for (auto _ : state) {
        holder.publishForTest(pictures[0]);
        double start = threadCpuSeconds();
        const SrcData data = holder.data();
        page.reload(hotgamesource::snapshot(data.games, data.types));
        onGui += threadCpuSeconds() - start;

        holder.publishForTest(pictures[1]);
        const int before = applied;
        start = threadCpuSeconds();
        page.onUpdateSection();
        while (applied == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        built += threadCpuSeconds() - start;
    }
    if (page.model()->gameCount() != hotgames::kShownGames)
        return state.SkipWithError("the tab did not show ten games");
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["gui_cpu_ms_all_on_gui"] = 1000 * onGui / n;
    state.counters["gui_cpu_ms_built_aside"] = 1000 * built / n;
    state.counters["ratio_gui_cpu"] = onGui > 0 ? built / onGui : 0;
}
BENCHMARK(BM_HotGameRefresh)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

struct Cafe {
    QTemporaryDir dir;
    std::unique_ptr<testpeer::TestPeer> console;
};

Cafe &cafe()
{
    static Cafe instance;
    return instance;
}

bool startCafe(int machines, QString *error)
{
    Cafe &c = cafe();
    if (c.console)
        return true;
    QDir(c.dir.path()).mkpath(QStringLiteral("config"));
    platform::setExecutableDirOverride(c.dir.path());
    WriteConfigString(ConfigKey::ServerIp, kConsole);
    c.console = std::make_unique<testpeer::TestPeer>(kConsole);
    if (!testpeer::cafe::createTables(*c.console, error) || !c.console->start(error))
        return false;
    if (!benchlinks::seedServerList(*c.console, {kConsole}, error))
        return false;
    QVector<QVariantList> hardware;
    QVector<QVariantList> changes;
    for (int i = 0; i < machines; ++i) {
        const QString name = QStringLiteral("PC%1").arg(i, 4, 10, QLatin1Char('0'));
        hardware.append(testpeer::cafe::hardwareRow(name, QStringLiteral("Intel Core i5-%1F").arg(10000 + i % 977)));
        if (i % 10 == 0)
            changes.append({name, QStringLiteral("Intel Core i7-12700F"), QString(), QStringLiteral("32768"), QString(),
                            QString(), QString(), QString(), 1700000000 + i});
    }
    if (!testpeer::cafe::addHardware(*c.console, hardware, error) ||
        !testpeer::cafe::insertRows(*c.console, int(testpeer::Service::Management), QStringLiteral("tPcHdInfoChange"),
                                    {"MACHINE", "cpu", "mainboard", "memory", "disk", "video", "netcard", "camera",
                                     "modifytime"},
                                    changes, error))
        return false;
    if (!LNetWork::instance()->reload()) {
        *error = QStringLiteral("the socket table did not load the server list");
        return false;
    }
    return true;
}

// The best of several replays of the cycle's own request packets on one plain
// socket, each reply received whole and not read.
double replaySeconds(const QVector<testpeer::Request> &requests)
{
    int s = ConnectAddr(CommonUtil::stringToIp(kConsole), qToBigEndian(quint16(8001)));
    if (s == -1)
        return 0;
    QByteArray reply(65536, '\0');
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        for (const testpeer::Request &r : requests) {
            if (SendRecvPacket(s, r.packet.constData(), r.packet.size(), reply.data(), reply.size(), 4) != 0)
                best = 0;
        }
        if (best > 0)
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    CloseSocket(&s);
    return best;
}

QVector<testpeer::Request> takeExchanges()
{
    QVector<testpeer::Request> exchanges;
    const QVector<testpeer::Request> log = cafe().console->requests();
    for (const testpeer::Request &r : log) {
        if (r.command == 0x102)
            exchanges.append(r);
    }
    cafe().console->clearRequests();
    return exchanges;
}

void BM_HardwareListCycle(benchmark::State &state)
{
    QString error;
    if (!startCafe(int(state.range(0)), &error))
        return state.SkipWithError(qPrintable(error));
    HardwareListThObj worker;
    HardwareListModel model;
    QString text;
    worker.result(&text); // warm: the socket
    takeExchanges();
    QVector<testpeer::Request> exchanges;
    double loadSeconds = 0;
    int cycles = 0;
    bool flip = false;
    for (auto _ : state) {
        const auto start = Clock::now();
        worker.result(&text);
        loadSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        HardwareMap records = worker.records();
        // Every other cycle a tenth of the machines report a new CPU, as after a refit.
        if (flip) {
            for (auto it = records.begin(); it != records.end(); ++it) {
                if (it.key().endsWith(QLatin1Char('3')))
                    it->changecpu = QStringLiteral("AMD Ryzen 5 5600X");
            }
        }
        flip = !flip;
        QVector<QString> machines;
        for (auto it = records.constBegin(); it != records.constEnd(); ++it)
            machines.append(it.key());
        model.setRecords(records, machines);
        ++cycles;
        state.PauseTiming();
        exchanges = takeExchanges();
        state.ResumeTiming();
    }
    if (model.rowCount() != state.range(0))
        return state.SkipWithError("the cycle did not list every machine");
    const double raw = replaySeconds(exchanges);
    state.counters["exchanges"] = exchanges.size();
    state.counters["load_ms"] = 1000 * loadSeconds / std::max(cycles, 1);
    state.counters["raw_replay_ms"] = 1000 * raw;
    state.counters["ratio_replay"] = raw > 0 ? loadSeconds / std::max(cycles, 1) / raw : 0;
}
BENCHMARK(BM_HardwareListCycle)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initBlResources();
    using Time = RatioReport::Ratio::Time;
    const int code = RatioReport::runAll(
        argc, argv,
        {
            {"hot-game ranking, 20 000 games", "BM_HotGameRanking/20000", "", "", 20, Time::RealMs},
            {"hot-game refresh, GUI thread's CPU: built aside / all on it",
             "BM_HotGameRefresh/20000/min_time:2.000", "", "ratio_gui_cpu"},
            {"hot-game refresh, GUI thread's CPU built aside", "BM_HotGameRefresh/20000/min_time:2.000", "",
             "gui_cpu_ms_built_aside"},
            {"hardware-list load / its own requests replayed raw", "BM_HardwareListCycle/2000/min_time:2.000", "",
             "ratio_replay"},
        });
    LNetWork::instance()->closeDbLinks();
    LNetWork::instance()->closeExtLinks();
    if (cafe().console)
        cafe().console->stop();
    return code;
}
