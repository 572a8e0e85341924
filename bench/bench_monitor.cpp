// The client monitoring pages with a large cafe: the PC monitor page reloading
// 1000 machines from a client-data pass (and the same table against a new one)
// and painting its full grid, and one read of a 10000-entry ad log next to the
// raw round trips of its exchanges.
#include "monitor/adradar/AdLogReader.h"
#include "monitor/pcmonitor/PcMonitorPage.h"
#include "monitor/pcmonitor/PcMonitorPageModel.h"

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
#include "dataaccess/ClientDataThObj.h"
#include "dataaccess/ClientInfoStore.h"
#include "dataaccess/DbServiceManager.h"
#include "platform/ExecutablePath.h"
#include "resources/BlResources.h"
#include "widgets/BlAbstractTableView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// The fake console listens here, the config file and the server list point here, and replaySeconds
// connects here directly.
const QString kConsole = QStringLiteral("127.16.9.1");
// Also the success test of clientDataPass, which expects exactly this many clients back.
constexpr int kMachines = 1000;
constexpr int kLogEntries = 10000;

struct Cafe {
    QTemporaryDir dir;
    // Declared after dir and therefore destroyed before it.
    std::unique_ptr<testpeer::TestPeer> console;
};

Cafe &cafe()
{
    // Holds nothing useful until startCafe has filled it, so main runs that before any benchmark.
    // It is destroyed after main returns, later than the NetWorkUninit call there.
    static Cafe instance;
    return instance;
}

QString machine(int i)
{
    // Pads to four digits, so 7 gives "PC0007". This name ties together a machine's rows in the
    // client, hardware, diskless, online and log data.
    return QStringLiteral("PC%1").arg(i, 4, 10, QLatin1Char('0'));
}

quint32 clientIp(int i)
{
    // Spreads the index over the last two octets: 300 gives 300 / 256 = 1 and 300 % 256 = 44,
    // hence 10.1.1.44. Addresses stay distinct up to index 65535.
    return CommonUtil::stringToIp(QStringLiteral("10.1.%1.%2").arg(i / 256 % 256).arg(i % 256));
}

// One server with 1000 machines (a third with live diskless connections, a
// sixth online in the management service, the rest offline for hours or
// days) and a 10000-entry ad log; the connection layer and caches as after a login.
bool startCafe(QString *error)
{
    Cafe &c = cafe();
    QDir(c.dir.path()).mkpath(QStringLiteral("config"));
    platform::setExecutableDirOverride(c.dir.path());
    WriteConfigString(ConfigKey::ServerIp, kConsole);
    c.console = std::make_unique<testpeer::TestPeer>(kConsole);
    testpeer::TestPeer &console = *c.console;
    // The tables are created before the console starts to listen.
    if (!testpeer::cafe::createTables(console, error) || !console.start(error))
        return false;
    if (!benchlinks::seedServerList(console, {kConsole}, error))
        return false;

    // Taken once, so all the generated times are offsets from the same moment.
    const quint32 now = quint32(QDateTime::currentSecsSinceEpoch());
    QVector<QVariantList> clients, hardware, diskless;
    QVector<testpeer::cafe::LiveConnection> live;
    QVector<testpeer::cafe::OnlineMachine> online;
    for (int i = 0; i < kMachines; ++i) {
        // The offset runs from 1 hour (i = 0) to 100 hours (i = 99) and then repeats.
        clients.append(testpeer::cafe::clientRow(machine(i), now - 3600 * quint32(1 + i % 100)));
        hardware.append(testpeer::cafe::hardwareRow(machine(i)));
        // The address must come from the same clientIp(i) as the live connection below, as it is
        // what the two have in common.
        diskless.append({machine(i), QStringLiteral("00-11-22-33-44-55"), qlonglong(clientIp(i))});
        // Picks 334 of the 1000 machines (0, 3, ... 999). The test below picks 167 others (1, 7,
        // ... 997); the two never overlap, because a number that leaves 1 when divided by 6 is not
        // a multiple of 3. The remaining 499 are in neither list.
        if (i % 3 == 0) {
            testpeer::cafe::LiveConnection l;
            l.clientip = clientIp(i);
            l.acceptime = 1000;
            live.append(l);
        }
        if (i % 6 == 1)
            online.append({machine(i), 1, 600});
    }
    QVector<QVariantList> log;
    for (int i = 0; i < kLogEntries; ++i) {
        // Each machine gets 10 entries, 1000 seconds apart. The titles all differ, while the paths
        // repeat after 50 entries and the types run from 5 to 14. Entry 1007, for example, belongs
        // to PC0007 and has type 12 and path Popup7.
        log.append({5 + i % 10, machine(i % kMachines), QStringLiteral("推广弹窗 %1").arg(i),
                    QStringLiteral("C:\\Program Files (x86)\\Popup%1\\popup.exe").arg(i % 50), now - i, now - i + 5});
    }
    // The || chain stops at the first insert that fails, and the shared error pointer carries its
    // message back to main.
    if (!testpeer::cafe::addClients(console, clients, error) || !testpeer::cafe::addHardware(console, hardware, error)
        || !testpeer::cafe::insertRows(console, int(testpeer::Service::Diskless), QStringLiteral("tClient"),
                                       {"MACHINE", "mac", "ip"}, diskless, error)
        || !testpeer::cafe::insertRows(console, int(testpeer::Service::SecurityCentre), QStringLiteral("tAdRadarLog"),
                                       {"type", "pcname", "title", "processpath", "happentime", "inserttime"}, log,
                                       error))
        return false;
    testpeer::cafe::serveStatistics(console, 5000, live);
    testpeer::cafe::serveOnlineMachines(console, online);

    // Comes last, once the tables, statistics and online machines are all in place.
    return benchlinks::start(error, true);
}

// One client-data pass: a fresh client table (new copies of every text) and
// fresh caches, as the page gets them every 3 seconds.
bool clientDataPass()
{
    QString text;
    ClientDataThObj *worker = ClientDataThObj::instance();
    // Runs the pass directly on the calling thread, so its result can be read on the next line.
    // The text it fills is not looked at; the number of clients decides success.
    worker->doWork(nullptr, nullptr, &text);
    return worker->clientsCopy().size() == kMachines;
}

// The page as the main window holds it (1100 x 700 window, title and tool bars above).
std::unique_ptr<PcMonitorPage> shownPage()
{
    auto page = std::make_unique<PcMonitorPage>();
    page->resize(1100, 560);
    page->show();
    // Handles the pending show, layout and paint events now, so they do not fall into a timed
    // loop.
    QCoreApplication::processEvents();
    return page;
}

void BM_PcMonitorReload(benchmark::State &state)
{
    if (!clientDataPass())
        return state.SkipWithError("the client-data pass did not read every client");
    auto page = shownPage();
    // The first fill happens before the loop, so the timed reloads replace a table that already
    // has its rows.
    page->_reloaded(0);
    for (auto _ : state) {
        // The pass talks to the server and builds the new table; pausing leaves only the reload in
        // the measured time.
        state.PauseTiming();
        clientDataPass();
        state.ResumeTiming();
        page->_reloaded(0);
        state.PauseTiming();
        QCoreApplication::processEvents(); // the view's repaint, not measured here
        state.ResumeTiming();
    }
    state.counters["machines"] = page->model()->machineCount();
}
// Iterations(30) also becomes part of the benchmark's name, so a change here must be repeated in
// the list in main.
BENCHMARK(BM_PcMonitorReload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// The page shown again, or a worker pass whose replies repeated: the same
// shared table, whose machines keep their wrappers; against a table of equal
// records that the worker read afresh.
void pcMonitorReloadOf(benchmark::State &state, bool sameTable)
{
    if (!clientDataPass())
        return state.SkipWithError("the client-data pass did not read every client");
    auto page = shownPage();
    page->_reloaded(0);
    ClientDataThObj *worker = ClientDataThObj::instance();
    // Kept as the source of equal records, so the new-table case needs no further pass over the
    // network.
    const ClientMap read = worker->clientsCopy();
    for (auto _ : state) {
        if (!sameTable) {
            state.PauseTiming();
            // A plain copy would still share its data with read; the detach below is what makes it
            // a different table.
            ClientMap fresh = read;
            fresh.detach(); // new nodes: another table of the same records
            {
                // The worker's table is replaced under its lock, and the inner block releases the
                // lock before timing resumes and the page reloads.
                std::lock_guard<std::mutex> lock(worker->clientsLock());
                *worker->clients() = fresh;
            }
            state.ResumeTiming();
        }
        // With the same table this is all the loop does. Events are not processed here, so
        // repaints are not part of the figure.
        page->_reloaded(0);
    }
    state.counters["machines"] = page->model()->machineCount();
}

void BM_PcMonitorReloadSameTable(benchmark::State &state)
{
    pcMonitorReloadOf(state, true);
}
BENCHMARK(BM_PcMonitorReloadSameTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_PcMonitorReloadNewTable(benchmark::State &state)
{
    pcMonitorReloadOf(state, false);
}
BENCHMARK(BM_PcMonitorReloadNewTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_PcMonitorPaint(benchmark::State &state)
{
    if (!clientDataPass())
        return state.SkipWithError("the client-data pass did not read every client");
    auto page = shownPage();
    page->_reloaded(0);
    QWidget *viewport = page->table()->viewport();
    // Premultiplied ARGB is a format Qt's raster painter handles directly, without converting
    // pixels.
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Paints the whole viewport into the image at once, without waiting for the event loop or
        // for an exposed region.
        viewport->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    // Last visible row minus first, plus one: rows 0 to 19 give 20. rowAt returns -1 where there
    // is no row, so the count relies on the table filling the viewport.
    const int rows = page->table()->rowAt(viewport->height() - 1) - page->table()->rowAt(0) + 1;
    state.counters["cells"] = rows * page->model()->columnCount();
}
BENCHMARK(BM_PcMonitorPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The best of several replays of the requests on one plain socket, each reply
// received whole and not read.
double replaySeconds(const QVector<testpeer::Request> &requests, int runs)
{
    // Zero stands for no measurement, here and for a failed connection or exchange. The caller
    // tests for it before dividing.
    if (requests.isEmpty())
        return 0;
    // One socket serves the whole list, so all the requests must be meant for the first one's
    // port. The port is in host order and is swapped here.
    int s = ConnectAddr(CommonUtil::stringToIp(kConsole), qToBigEndian(requests.first().port));
    if (s == -1)
        return 0;
    QByteArray reply(65536, '\0');
    // Larger than any real run, so the first run replaces it.
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        // Each run times the full list and leaves out the connection. Keeping the smallest total
        // discards runs that the system delayed.
        const auto start = Clock::now();
        for (const testpeer::Request &r : requests) {
            if (SendRecvPacket(s, r.packet.constData(), r.packet.size(), reply.data(), reply.size(), 4) != 0) {
                CloseSocket(&s);
                return 0;
            }
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    CloseSocket(&s);
    return best;
}

QVector<testpeer::Request> takeAdLogExchanges()
{
    // Keeps just the 0x102 commands sent to the security centre, so other traffic recorded in the
    // meantime is not replayed as part of the log read.
    const QVector<testpeer::Request> log = cafe().console->requests([](const testpeer::Request &r) {
        return r.command == 0x102 && r.portId.service == testpeer::Service::SecurityCentre;
    });
    // Clears the whole record, including what the filter passed over, so the next call sees only
    // later requests.
    cafe().console->clearRequests();
    return log;
}

void BM_AdLogPass(benchmark::State &state)
{
    AdLogReader reader([](int) { return false; });
    QVector<AdRadarLogRecord> records;
    reader.read(records); // warm: the socket
    // The result is dropped on purpose: this removes the warm-up read's requests from the record.
    takeAdLogExchanges();
    QVector<testpeer::Request> exchanges;
    double best = 1e9;
    for (auto _ : state) {
        records.clear();
        // Timed by hand besides the benchmark's own clock, because the ratios need the best single
        // pass to set against the best replay, and not an average.
        const auto start = Clock::now();
        const int result = reader.read(records);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        state.PauseTiming();
        if (result != 0 || records.size() != kLogEntries)
            state.SkipWithError("the read did not bring the whole log");
        // Overwritten in each iteration, so the replay below uses the requests of the last pass.
        exchanges = takeAdLogExchanges();
        state.ResumeTiming();
    }
    // The same requests on a plain socket, and as many bare round trips.
    const double replay = replaySeconds(exchanges, 5);
    // As many entries as the pass had exchanges; the loop gives them all the same small packet and
    // port, as replaySeconds needs.
    QVector<testpeer::Request> bare(exchanges.size());
    for (testpeer::Request &r : bare) {
        r.packet = BuildBareRequest(0x30);
        r.port = 8000;
    }
    const double raw = replaySeconds(bare, 20);
    // The peer records the replayed requests too, so they are cleared before anything else runs.
    cafe().console->clearRequests();
    state.counters["exchanges"] = exchanges.size();
    state.counters["best_pass_ms"] = 1000 * best;
    state.counters["replay_ms"] = 1000 * replay;
    // A pass of 6 ms against a replay of 4 ms gives 1.5; a replay that failed gives 0 instead of a
    // division by zero.
    state.counters["ratio_replay"] = replay > 0 ? best / replay : 0;
    state.counters["raw_ms"] = 1000 * raw;
    state.counters["ratio_raw"] = raw > 0 ? best / raw : 0;
}
BENCHMARK(BM_AdLogPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable when the application object is built, so it must be set before that.
    // A value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initBlResources();
    QString error;
    // Must succeed before runAll, because the benchmarks take the console and the worker's data as
    // ready.
    if (!startCafe(&error)) {
        std::fprintf(stderr, "bench_monitor: set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    using Time = RatioReport::Ratio::Time;
    // The names must match the registered ones in full, with "/iterations:N" where a count is
    // fixed and "/real_time". The painting benchmark fixes no count and so has the short form.
    // "ratio_replay" and "ratio_raw" must match the counters set in BM_AdLogPass.
    const int code =
        RatioReport::runAll(argc, argv,
                            {
                                {"PC monitor: model reload, 1000 machines",
                                 "BM_PcMonitorReload/iterations:30/real_time", "", "", 10, Time::RealMs},
                                {"PC monitor: painting the full viewport", "BM_PcMonitorPaint/real_time", "",
                                 "", 5, Time::RealMs},
                                {"PC monitor: reload of the same table / of a new one",
                                 "BM_PcMonitorReloadSameTable/iterations:50/real_time",
                                 "BM_PcMonitorReloadNewTable/iterations:50/real_time", "", 0.7},
                                {"ad-log pass / its own requests replayed raw",
                                 "BM_AdLogPass/iterations:10/real_time", "", "ratio_replay"},
                                {"ad-log pass / as many bare round trips",
                                 "BM_AdLogPass/iterations:10/real_time", "", "ratio_raw"},
                            });
    // Shuts the connection layer down while the application object and the fake console both still
    // exist.
    NetWorkUninit();
    return code;
}
