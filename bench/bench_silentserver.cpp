// What one silent server (it accepts connections and never answers) costs the
// rest of a three-server cafe: a socket-table request to the console server
// made while another thread's request waits for the silent one, and one pass
// of the client-data worker. The idle step is 100 ms here, so a silent
// exchange gives up after 1 s instead of 10 s; times scale with it.
#include "ClientDataThObj.h"
#include "ClientInfoStore.h"
#include "DbServiceManager.h"

#include "CafeTables.h"
#include "BenchLinks.h"
#include "RatioReport.h"
#include "TestPeer.h"

#include "connection/ConfigFile.h"
#include "connection/LNetWork.h"
#include "connection/LockHolder.h"
#include "connection/NetWork.h"
#include "connection/NetWorkImp.h"
#include "connection/NetWorkMgr.h"
#include "connection/SocketPrimitives.h"
#include "connection/SqlPacket.h"
#include "platform/ExecutablePath.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QStringList kAddresses = {"127.12.1.1", "127.12.1.2", "127.12.1.3"};
constexpr int kIdleStepMs = 100;

QTemporaryDir &settingsDir()
{
    static QTemporaryDir dir;
    return dir;
}

std::vector<std::unique_ptr<testpeer::TestPeer>> &peers()
{
    static std::vector<std::unique_ptr<testpeer::TestPeer>> all;
    return all;
}

bool startCafe(QString *error)
{
    QDir(settingsDir().path()).mkpath(QStringLiteral("config"));
    platform::setExecutableDirOverride(settingsDir().path());
    WriteConfigString(ConfigKey::ServerIp, kAddresses[0]);
    for (int i = 0; i < kAddresses.size(); ++i) {
        peers().push_back(std::make_unique<testpeer::TestPeer>(kAddresses[i]));
        if (!testpeer::cafe::createTables(*peers().back(), error) || !peers().back()->start(error))
            return false;
        testpeer::cafe::serveStatistics(*peers().back(), 5000, {});
        testpeer::cafe::serveOnlineMachines(*peers().back(), {});
    }
    testpeer::TestPeer &console = *peers().front();
    QVector<QVariantList> clients;
    for (int i = 0; i < 300; ++i)
        clients.append(testpeer::cafe::clientRow(QStringLiteral("PC%1").arg(i, 4, 10, QLatin1Char('0')), 1700000000));
    if (!benchlinks::seedServerList(console, kAddresses, error)
        || !testpeer::cafe::addClients(console, clients, error))
        return false;
    NetWorkMgr::SetTimingForTest(200, 3600000);
    NetWorkImp::SetKeepaliveIntervalForTest(3600000);
    LNetWork::setReconnectIntervalsForTest(200, 200);
    return benchlinks::start(error, true);
}

// Waits (bounded) until the pooled links to the third server answer again:
// the manager replaces those that the silence closed at its next tick.
void waitForThirdServerLinks()
{
    const QByteArray request = BuildSqlRequest(QStringLiteral("select 1"));
    QByteArray reply(65536, '\0');
    for (int i = 0; i < 500; ++i) {
        if (NetWorkRequestExt(QStringLiteral("srv3"), 5, request.constData(), request.size(), reply.data(),
                              reply.size()) == 0
            && NetWorkRequestExt(QStringLiteral("srv3"), 8, request.constData(), request.size(), reply.data(),
                                 reply.size()) == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void setSilent(int peer, bool silent)
{
    testpeer::Faults faults;
    faults.silent = silent;
    if (silent)
        peers()[std::size_t(peer)]->setFaults(faults);
    else
        peers()[std::size_t(peer)]->clearFaults();
}

int selectOne(const QString &server)
{
    const QByteArray request = BuildSqlRequest(QStringLiteral("select 1"));
    std::vector<char> reply(LNetWork::kReplyCapacity);
    return LNetWork::instance()->sendDb(server, 8, request.constData(), request.size(), reply.data());
}

// A console request while another thread waits on the silent server's entry.
void BM_ConsoleBesideSilentServer(benchmark::State &state)
{
    double consoleSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LNetWork::instance()->reload(); // fresh entries: the silent one is usable again
        selectOne(QStringLiteral("srv1"));
        selectOne(QStringLiteral("srv3"));
        setSilent(2, true);
        peers()[2]->clearRequests();
        std::thread waiter([] { selectOne(QStringLiteral("srv3")); });
        peers()[2]->waitForRequests(1);
        state.ResumeTiming();
        const auto start = Clock::now();
        const int result = selectOne(QStringLiteral("srv1"));
        consoleSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        waiter.join();
        setSilent(2, false);
        if (result != 0)
            state.SkipWithError("the console did not answer");
        state.ResumeTiming();
    }
    state.counters["console_ms"] = 1000 * consoleSeconds / double(state.iterations());
}
BENCHMARK(BM_ConsoleBesideSilentServer)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// One pass of the client-data worker while the third server is silent on
// every port (its statistics and online-machine requests each wait out their
// time-out).
void BM_PassWithSilentServer(benchmark::State &state)
{
    ClientDataThObj *worker = ClientDataThObj::instance();
    QString text;
    double passSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setSilent(2, false);
        waitForThirdServerLinks();
        worker->doWork(nullptr, nullptr, &text); // links and sockets in place
        setSilent(2, true);
        state.ResumeTiming();
        const auto start = Clock::now();
        worker->doWork(nullptr, nullptr, &text);
        passSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    setSilent(2, false);
    state.counters["pass_ms"] = 1000 * passSeconds / double(state.iterations());
}
BENCHMARK(BM_PassWithSilentServer)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pass with every server answering, for comparison.
void BM_PassAllAnswering(benchmark::State &state)
{
    ClientDataThObj *worker = ClientDataThObj::instance();
    QString text;
    setSilent(2, false);
    worker->doWork(nullptr, nullptr, &text);
    for (auto _ : state)
        worker->doWork(nullptr, nullptr, &text);
}
BENCHMARK(BM_PassAllAnswering)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetSocketIdleStepForTest(kIdleStepMs);
    QString error;
    if (!startCafe(&error)) {
        std::fprintf(stderr, "bench_silentserver: set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    using Time = RatioReport::Ratio::Time;
    const int code = RatioReport::runAll(
        argc, argv,
        {
            {"console request beside a silent server", "BM_ConsoleBesideSilentServer/iterations:5/real_time", "", "",
             0, Time::RealMs},
            // The silent server's exchanges wait out their time-outs (1 s here).
            {"client-data pass, one server silent", "BM_PassWithSilentServer/iterations:3/real_time", "", "", 0,
             Time::RealMs},
            {"client-data pass, every server answering", "BM_PassAllAnswering/iterations:5/real_time", "", "", 0,
             Time::RealMs},
        });
    NetWorkUninit();
    return code;
}
