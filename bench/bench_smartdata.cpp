// The smart-data page's two heavy steps: the hot-game ranking over a large game
// list, and one hardware-list cycle (load from the console server, model
// reload) for a large cafe, beside the raw round trips of the cycle's own
// exchanges measured in the same run.
#include "smartdata/HardwareListModel.h"
#include "smartdata/HardwareListThObj.h"
#include "smartdata/HotGameRanking.h"

#include "CafeTables.h"
#include "BenchLinks.h"
#include "RatioReport.h"
#include "TestPeer.h"

#include "connection/CommonUtil.h"
#include "connection/ConfigFile.h"
#include "connection/LNetWork.h"
#include "connection/SocketPrimitives.h"
#include "platform/ExecutablePath.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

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
    QCoreApplication app(argc, argv);
    using Time = RatioReport::Ratio::Time;
    const int code = RatioReport::runAll(
        argc, argv,
        {
            {"hot-game ranking, 20 000 games", "BM_HotGameRanking/20000", "", "", 20, Time::RealMs},
            {"hardware-list load / its own requests replayed raw", "BM_HardwareListCycle/2000/min_time:2.000", "",
             "ratio_replay"},
        });
    LNetWork::instance()->closeDbLinks();
    LNetWork::instance()->closeExtLinks();
    if (cafe().console)
        cafe().console->stop();
    return code;
}
