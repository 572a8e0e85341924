// One full pass of the client-data worker against a fake cafe of three servers,
// next to as many bare round trips on a plain loopback socket as the pass makes
// exchanges, measured in the same run.
#include "ClientDataThObj.h"
#include "ClientInfoStore.h"
#include "ClientQueries.h"
#include "ClientState.h"
#include "DbServiceManager.h"
#include "DynamicManager.h"

#include "BenchLinks.h"
#include "CafeTables.h"
#include "RatioReport.h"
#include "TestPeer.h"

#include "connection/CommonUtil.h"
#include "connection/ConfigFile.h"
#include "connection/LNetWork.h"
#include "connection/LockHolder.h"
#include "connection/MessagePacket.h"
#include "connection/NetWork.h"
#include "connection/SocketPrimitives.h"
#include "platform/Event.h"
#include "platform/ExecutablePath.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QStringList kAddresses = {"127.6.9.1", "127.6.9.2", "127.6.9.3"};
constexpr quint32 kKeepaliveCommands[] = {0x101, 0, 1}; // dbtport, vservice and the other externtports
constexpr quint32 kBareCommand = 0x30;

// State shared by the benchmarks. The front peer is the console, and machines is the size last
// seeded, with -1 before the first seeding. The directory is declared first, so it outlives the
// peers on destruction.
struct Cafe {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<testpeer::TestPeer>> peers;
    int machines = -1;
};

Cafe &cafe()
{
    static Cafe instance;
    return instance;
}

quint32 clientIp(int i)
{
    return CommonUtil::stringToIp(QStringLiteral("10.%1.%2.%3").arg(i / 65536 % 256).arg(i / 256 % 256).arg(i % 256));
}

// Pads to four digits: 7 becomes PC0007.
QString machine(int i)
{
    return QStringLiteral("PC%1").arg(i, 4, 10, QLatin1Char('0'));
}

// The order matters: the directory override comes before the config is written, each peer has its
// tables before it starts, and the server list is seeded before the links start and read it.
bool startCafe(QString *error)
{
    Cafe &c = cafe();
    QDir(c.dir.path()).mkpath(QStringLiteral("config"));
    platform::setExecutableDirOverride(c.dir.path());
    WriteConfigString(ConfigKey::ServerIp, kAddresses[0]);
    for (int i = 0; i < kAddresses.size(); ++i) {
        c.peers.push_back(std::make_unique<testpeer::TestPeer>(kAddresses[i]));
        if (!testpeer::cafe::createTables(*c.peers.back(), error) || !c.peers.back()->start(error))
            return false;
    }
    testpeer::TestPeer &console = *c.peers.front();
    if (!benchlinks::seedServerList(console, kAddresses, error))
        return false;
    return benchlinks::start(error, true);
}

// The cafe with n client machines: management rows with hardware, diskless rows,
// a third of the machines with a live diskless connection spread over the servers,
// and a sixth of them online in the management service.
bool seedMachines(int n, QString *error)
{
    Cafe &c = cafe();
    // The library may call a benchmark function several times while it settles on an iteration
    // count. The rows depend on n alone, so a repeat with the same n keeps them.
    if (c.machines == n)
        return true;
    // Rows of an earlier size must go first, or the new ones would be added to them.
    testpeer::TestPeer &console = *c.peers.front();
    if (!console.exec(testpeer::Service::Management, QStringLiteral("delete from tClient; delete from tPcHdInfo;"),
                      error) ||
        !console.exec(testpeer::Service::Diskless, QStringLiteral("delete from tClient;"), error))
        return false;
    QVector<QVariantList> clients, hardware, diskless;
    QVector<QVector<testpeer::cafe::LiveConnection>> live(kAddresses.size());
    QVector<QVector<testpeer::cafe::OnlineMachine>> online(kAddresses.size());
    for (int i = 0; i < n; ++i) {
        clients.append(testpeer::cafe::clientRow(machine(i), 1700000000 + quint32(i)));
        hardware.append(testpeer::cafe::hardwareRow(machine(i)));
        diskless.append({machine(i), QStringLiteral("00-11-22-33-44-55"), qlonglong(clientIp(i))});
        // The remainders 0 and 3 of i % 6 give a live connection and 1 gives an online machine, so
        // no machine is both. Of 300 machines, 100 are live and 50 online.
        if (i % 3 == 0) {
            testpeer::cafe::LiveConnection l;
            l.clientip = clientIp(i);
            l.acceptime = 1000;
            // 8 GiB, a total that does not fit in 32 bits.
            l.totalsendbytes = 1ull << 33;
            live[i % kAddresses.size()].append(l);
        }
        if (i % 6 == 1)
            online[i % kAddresses.size()].append({machine(i), 1, 600});
    }
    if (!testpeer::cafe::addClients(console, clients, error) || !testpeer::cafe::addHardware(console, hardware, error) ||
        !testpeer::cafe::insertRows(console, int(testpeer::Service::Diskless), QStringLiteral("tClient"),
                                    {"MACHINE", "mac", "ip"}, diskless, error))
        return false;
    // Every server gets its lists, even empty ones.
    for (int s = 0; s < kAddresses.size(); ++s) {
        testpeer::cafe::serveStatistics(*c.peers[std::size_t(s)], 5000, live[s]);
        testpeer::cafe::serveOnlineMachines(*c.peers[std::size_t(s)], online[s]);
    }
    c.machines = n;
    return true;
}

// The command alone does not decide: a request that is not bare counts as an exchange even if its
// command is in the list.
bool isKeepalive(const testpeer::Request &r)
{
    return r.isBare() && std::find(std::begin(kKeepaliveCommands), std::end(kKeepaliveCommands), r.command) !=
                             std::end(kKeepaliveCommands);
}

// Requests of a pass at every server, keepalives left out; clears the logs.
QVector<testpeer::Request> takeExchanges()
{
    // Grouped by server and, within one, in the order of its log; a replay follows this order, not
    // the one in which the pass sent them.
    QVector<testpeer::Request> pass;
    for (auto &peer : cafe().peers) {
        const QVector<testpeer::Request> log = peer->requests();
        for (const testpeer::Request &r : log) {
            if (!isKeepalive(r))
                pass.append(r);
        }
        peer->clearRequests();
    }
    return pass;
}

// The best of several replays of the pass's own request packets on plain
// sockets, one per (server, port), each reply received whole and not read.
double replaySeconds(const QVector<testpeer::Request> &requests)
{
    std::map<std::pair<QString, quint16>, int> sockets;
    for (const testpeer::Request &r : requests) {
        // A new map entry is 0, meaning not tried yet. A failed connect leaves -1, which is not
        // tried again and makes the replay fail below.
        int &s = sockets[{r.serverAddress, r.port}];
        if (s == 0)
            s = ConnectAddr(CommonUtil::stringToIp(r.serverAddress), qToBigEndian(r.port));
    }
    QByteArray reply(65536, '\0');
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        for (const testpeer::Request &r : requests) {
            const int s = sockets[{r.serverAddress, r.port}];
            // One failure sets the result to 0 for good, since the minimum is taken only while
            // best is above 0. The caller reads 0 as no measurement.
            if (s == -1 || SendRecvPacket(s, r.packet.constData(), r.packet.size(), reply.data(), reply.size(), 4) != 0)
                best = 0;
        }
        if (best > 0)
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    for (auto &entry : sockets)
        CloseSocket(&entry.second);
    // The peers logged the replay too, so its requests are dropped here and cannot be counted as a
    // pass's.
    takeExchanges();
    return best;
}

// The best of several runs of `count` bare round trips on one plain socket.
double rawRoundTripsSeconds(int count)
{
    // The port is passed in network byte order: on a little-endian machine 8000, 0x1F40, becomes
    // 0x401F.
    int s = ConnectAddr(CommonUtil::stringToIp(kAddresses[0]), qToBigEndian(quint16(8000)));
    if (s == -1)
        return 0;
    const QByteArray request = BuildBareRequest(kBareCommand);
    QByteArray reply(65536, '\0');
    double best = 1e9;
    for (int run = 0; run < 20; ++run) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            // A single failed exchange voids the whole measurement, reported as 0.
            if (SendRecvPacket(s, request.constData(), request.size(), reply.data(), reply.size(), 4) != 0) {
                CloseSocket(&s);
                return 0;
            }
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    CloseSocket(&s);
    // Only the console was contacted, so only its log needs clearing. These requests are no
    // keepalives and would otherwise count as exchanges.
    cafe().peers.front()->clearRequests();
    return best;
}

void BM_ClientDataPass(benchmark::State &state)
{
    QString error;
    if (!seedMachines(int(state.range(0)), &error))
        return state.SkipWithError(qPrintable(error));
    ClientDataThObj *worker = ClientDataThObj::instance();
    QString text;
    worker->doWork(nullptr, nullptr, &text); // warm: links, sockets, caches
    // Empties the logs of the seeding and the warm pass, so that the first timed pass is counted
    // alone.
    takeExchanges();

    QVector<testpeer::Request> exchanges;
    double passSeconds = 0;
    double bestPass = 1e9;
    for (auto _ : state) {
        // The library's timer gives only a total; the best single pass needs a clock of its own.
        const auto start = Clock::now();
        worker->doWork(nullptr, nullptr, &text);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        passSeconds += seconds;
        bestPass = std::min(bestPass, seconds);
        state.PauseTiming();
        // Copying and clearing the logs is kept out of the timing. Each pass replaces the list, so
        // the last one sets the count and the requests measured below.
        exchanges = takeExchanges();
        state.ResumeTiming();
    }
    // A pass that lost clients would look fast. The error also keeps its counters out of the final
    // figures.
    if (worker->clientsCopy().size() != state.range(0))
        state.SkipWithError("the pass did not read every client");
    // Runs as many round trips as the last pass made exchanges: after 12 exchanges, raw is the
    // time of 12 round trips.
    const double raw = rawRoundTripsSeconds(exchanges.size());
    const double replay = replaySeconds(exchanges);
    state.counters["exchanges"] = exchanges.size();
    state.counters["pass_ms"] = 1000 * passSeconds / double(state.iterations());
    state.counters["best_pass_ms"] = 1000 * bestPass;
    state.counters["raw_ms"] = 1000 * raw;
    // Best is set against best, as raw is a minimum too. A pass of 12 ms over 4 ms of round trips
    // gives 3; a failed measurement gives 0.
    state.counters["ratio"] = raw > 0 ? bestPass / raw : 0;
    // The same requests replayed without the data access: the peer's own share.
    state.counters["replay_ms"] = 1000 * replay;
    state.counters["ratio_replay"] = replay > 0 ? bestPass / replay : 0;
}
// The argument and UseRealTime become part of the reported name, as in
// BM_ClientDataPass/300/real_time, which main looks up.
BENCHMARK(BM_ClientDataPass)->Arg(300)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pass step by step, to see where its time goes.
void BM_PassSteps(benchmark::State &state)
{
    QString error;
    if (!seedMachines(int(state.range(0)), &error))
        return state.SkipWithError(qPrintable(error));
    // Seconds summed over all iterations, one entry per step, in the order of the names below.
    double steps[5] = {};
    platform::Event never;
    for (auto _ : state) {
        auto t = Clock::now();
        // Adds the time since the previous mark and moves the mark, so the steps join without
        // gaps: marks at 0, 3 and 5 ms give 3 and 2.
        const auto lap = [&t](double &into) {
            const auto now = Clock::now();
            into += std::chrono::duration<double>(now - t).count();
            t = now;
        };
        ClientInfoStore::instance()->loadClients();
        lap(steps[0]);
        // Made anew in each iteration, so the query fills an empty table. It is destroyed after
        // the last lap, which leaves that cost out of the steps but not out of the benchmark's own
        // time.
        ClientMap table;
        QueryClientList(table, error);
        lap(steps[1]);
        DynamicManager::instance()->refreshClientStatistics(&never);
        lap(steps[2]);
        DbServiceManager::instance()->refreshOnlineMachines(&never);
        lap(steps[3]);
        int online = 0;
        for (const ClientRecord &client : qAsConst(table))
            online += GetClientState(client) == ClientOnline ? 1 : 0;
        // Keeps the compiler from dropping the loop, whose result is not used otherwise.
        benchmark::DoNotOptimize(online);
        lap(steps[4]);
        state.PauseTiming();
        // Discards the logs untimed, so they do not grow from one iteration to the next.
        takeExchanges();
        state.ResumeTiming();
    }
    const char *names[5] = {"diskless_ms", "clientlist_ms", "statistics_ms", "online_ms", "states_ms"};
    for (int i = 0; i < 5; ++i)
        state.counters[names[i]] = 1000 * steps[i] / double(state.iterations());
}
BENCHMARK(BM_PassSteps)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    if (!startCafe(&error)) {
        std::fprintf(stderr, "bench_clientdata: set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    std::vector<RatioReport::Ratio> ratios;
    // These must match the Arg values registered for the benchmark, or the figure shows as not
    // measured.
    for (const char *machines : {"300", "1000", "2000"}) {
        const std::string name = std::string("BM_ClientDataPass/") + machines + "/real_time";
        // The peer's SQLite dominates the pass: this one is for reading only.
        ratios.push_back({std::string("pass / as many bare round trips, ") + machines + " machines", name, "", "ratio"});
        // With the denominator empty, the named counter is the figure. The 2 is its target: a best
        // pass may take at most twice the best replay.
        ratios.push_back({std::string("pass / its own requests replayed raw, ") + machines + " machines", name, "",
                          "ratio_replay", 2});
    }
    const int code = RatioReport::runAll(argc, argv, ratios);
    // Comes after the last benchmark, whose passes need the links, and before the static cafe and
    // its peers are destroyed, which happens once main has returned.
    NetWorkUninit();
    return code;
}
