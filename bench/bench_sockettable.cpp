// Round trips of the socket table against a fake cafe server on loopback, next
// to the same exchange on a plain socket: what the table costs per request.
#include "ConfigFile.h"
#include "LNetWork.h"
#include "MessagePacket.h"
#include "RatioReport.h"
#include "SqlPacket.h"
#include "TestPeer.h"
#include "platform/ExecutablePath.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Bound by the fake server, written to the config, seeded in the server list and dialled again by
// the plain-socket benchmark, so that both ways reach the same peer.
const QString kAddress = QStringLiteral("127.251.0.1");
const QString kServer = QStringLiteral("BENCH");
constexpr quint32 kBareCommand = 0x30;
constexpr int kVService = 8;

// Members go in reverse order: the table first, then the peer it talks to, then the folder.
struct Cafe {
    QTemporaryDir dir;
    testpeer::TestPeer peer{kAddress};
    LNetWork table;
};
Cafe *g_cafe = nullptr;

bool setUp(QString *error)
{
    // Built on the first call, after main has made the QCoreApplication, and kept until exit, so
    // g_cafe stays valid through every benchmark.
    static Cafe cafe;
    g_cafe = &cafe;
    platform::setExecutableDirOverride(cafe.dir.path());
    QDir(cafe.dir.path()).mkpath(QStringLiteral("config"));
    WriteConfigString(ConfigKey::ServerIp, kAddress);
    if (!cafe.peer.start(error))
        return false;
    // Both bare-header benchmarks send this command and get the same bare reply, so their
    // difference is the cost of the table.
    cafe.peer.setHandler(testpeer::Service::Management, testpeer::PortKind::Extern, kBareCommand,
                         [](const testpeer::Request &) { return testpeer::Reply::bare(); });
    QString sql = QStringLiteral(
        "create table tServer (SERVER text, loadbalance integer, cpu text, mainboard text, netcard text, "
        "netspeed integer, memory integer, osver text, osbit integer, softversion text, laststarttime integer);"
        "insert into tServer values ('BENCH', 0, 'cpu', 'board', 'nic', 1000, 16384, 'os', 64, '1.0', 0);"
        "create table tClient (MACHINE text, AID integer, clientver text, onlineat integer, menuclick integer, "
        "offlinetime integer);");
    // arg() fills every %1 at once: i = 7 gives 'PC7', 7, '2.0.7', 1700000000, 7, 1700003600. The
    // 100 rows fill the one page that the SQL benchmark asks for.
    for (int i = 0; i < 100; ++i)
        sql += QStringLiteral("insert into tClient values ('PC%1', %1, '2.0.%1', 1700000000, %1, 1700003600);").arg(i);
    if (!cafe.peer.exec(testpeer::Service::Management, sql, error)
        || !cafe.peer.seedIpMgr({testpeer::IpMgrRow{kServer, kAddress, QStringLiteral("mac")}}, error))
        return false;
    // A load that succeeds under another name is a failure too, since the benchmarks address the
    // server as kServer.
    if (!cafe.table.reload() || cafe.table.serverName() != kServer) {
        *error = QStringLiteral("the table did not find the console server");
        return false;
    }
    return true;
}

// (a) The bare header on a plain blocking socket: the floor of any exchange.
void BM_PlainSocketBareHeader(benchmark::State &state)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(8000);
    addr.sin_addr.s_addr = inet_addr("127.251.0.1");
    // Connected once before the timed loop, so the connection's cost stays out of the figures.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        state.SkipWithError("connect failed");
        ::close(fd);
        return;
    }
    const QByteArray request = BuildBareRequest(kBareCommand);
    char reply[64];
    for (auto _ : state) {
        // With MSG_NOSIGNAL a closed peer shows as a failed send; without it SIGPIPE could end the
        // whole run.
        if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
            state.SkipWithError("send failed");
            break;
        }
        int got = 0;
        // TCP may deliver the 40-byte reply in pieces, say 24 and then 16, so reading goes on
        // until all are in. The buffer holds 64, so a longer reply can push the count past 40 and
        // fail the check below, as does one cut short by an error or a close.
        while (got < 40) {
            const ssize_t n = ::recv(fd, reply + got, sizeof reply - size_t(got), 0);
            if (n <= 0)
                break;
            got += int(n);
        }
        if (got != 40) {
            state.SkipWithError("short reply");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
    ::close(fd);
}
// Real time counts the wait for the peer, which CPU time would miss. It also adds the "/real_time"
// ending that main's ratio entry uses.
BENCHMARK(BM_PlainSocketBareHeader)->UseRealTime();

// (c) The same exchange through the table's externtport channel.
void BM_TableBareHeader(benchmark::State &state)
{
    const QByteArray request = BuildBareRequest(kBareCommand);
    // sendExt is given no buffer length, so the buffer has the table's own reply capacity. It is
    // allocated once, outside the timing.
    std::vector<char> reply(LNetWork::kReplyCapacity);
    for (auto _ : state) {
        if (g_cafe->table.sendExt(kServer, kVService, request.constData(), request.size(), reply.data()) != 0) {
            state.SkipWithError("sendExt failed");
            break;
        }
        benchmark::DoNotOptimize(reply.data());
    }
}
BENCHMARK(BM_TableBareHeader)->UseRealTime();

// (d) One page of 100 client rows as SQL text through the dbtport channel, parsed.
void BM_TableSqlPage100(benchmark::State &state)
{
    const QByteArray request = BuildSqlRequest(QStringLiteral(
        "select MACHINE,AID,clientver,onlineat,menuclick,offlinetime from tClient limit 100 offset 0"));
    std::vector<char> reply(LNetWork::kReplyCapacity);
    for (auto _ : state) {
        if (g_cafe->table.sendDb(kServer, kVService, request.constData(), request.size(), reply.data()) != 0) {
            state.SkipWithError("sendDb failed");
            break;
        }
        SqlReply rows(reply.data(), reply.size());
        // The reads below follow the select list for each row: text, number, text, three numbers.
        // A change to the query's columns needs the same change here.
        const quint32 count = rows.rowCount();
        rows.columnCount();
        quint64 sum = 0;
        for (quint32 r = 0; r < count; ++r) {
            sum += quint64(rows.readText().size());
            sum += rows.readU32();
            sum += quint64(rows.readText().size());
            sum += rows.readU32();
            sum += rows.readU32();
            sum += rows.readU32();
        }
        // Without this check a short or empty page would pass as a fast one.
        if (count != 100) {
            state.SkipWithError("page is not 100 rows");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TableSqlPage100)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    if (!setUp(&error)) {
        std::fprintf(stderr, "bench_sockettable: set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    // The names must match the registered ones, including the ending from UseRealTime.
    return RatioReport::runAll(argc, argv,
                               {
                                   {"socket table / plain socket, bare header (c)/(a)", "BM_TableBareHeader/real_time",
                                    "BM_PlainSocketBareHeader/real_time", "", 1.5},
                               });
}
