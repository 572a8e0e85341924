// A bare-header round trip on a plain socket against the same exchange through a
// pooled link, and the reading of a 64 KiB SQL reply.
#include "ConfigFile.h"
#include "NetWork.h"
#include "NetworkAccessManager.h"
#include "PacketHeader.h"
#include "SocketPrimitives.h"
#include "SqlPacket.h"
#include "platform/ExecutablePath.h"

#include "RatioReport.h"
#include "TestPeer.h"
#include "WireFormat.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <QtEndian>

#include <memory>

namespace {

// The same address goes into the config file, the fake server and the row seeded for "CON", so the
// plain socket and the link manager reach the same peer. Change it here and they stay in step.
const QString kAddress = QStringLiteral("127.250.0.1");
// Held in host byte order; the plain-socket benchmark swaps it with qToBigEndian before
// connecting.
constexpr quint16 kGameMgrExtern = 7000;

// One fake cafe server and the started link manager, for the whole run.
struct Cafe
{
    QTemporaryDir dir;
    std::unique_ptr<testpeer::TestPeer> peer;
    bool ready = false;

    Cafe()
    {
        // The config directory and the override come first, so that the server address is written
        // under the temporary directory.
        QDir(dir.path()).mkpath(QStringLiteral("config"));
        platform::setExecutableDirOverride(dir.path());
        WriteConfigString(QStringLiteral("config"), QStringLiteral("serverip"), kAddress);
        peer = std::make_unique<testpeer::TestPeer>(kAddress);
        testpeer::IpMgrRow row;
        row.server = QStringLiteral("CON");
        row.ip = kAddress;
        // The && chain stops at the first step that fails and leaves ready false, which the
        // benchmarks turn into a skip. The peer must be listening and seeded before the link
        // manager starts.
        ready = peer->start() && peer->seedIpMgr({row}) && NetWorkInit() == 0 && NetWorkWaitReady(10000) == 0;
    }
    // A destructor body runs before the members are destroyed, so the link manager is shut down
    // while the peer and the directory still exist.
    ~Cafe() { NetWorkUninit(); }
};

Cafe &cafe()
{
    // Built on the first call, which each network benchmark makes before its timed loop, so the
    // set-up does not count in the results.
    static Cafe instance;
    return instance;
}

void BM_RawSocketRoundTrip(benchmark::State &state)
{
    if (!cafe().ready)
        return state.SkipWithError("no fake server");
    // Connected once, outside the loop: the timing covers the exchange and not the connection.
    int s = ConnectAddr(testpeer::wire::ipValue(kAddress), qToBigEndian(kGameMgrExtern));
    if (s == -1)
        return state.SkipWithError("no connection");
    const QByteArray request = BuildKeepalive(0x500);
    QByteArray reply(65536, '\0');
    for (auto _ : state) {
        if (SendRecvPacket(s, request.constData(), request.size(), reply.data(), reply.size(), 4) != 0)
            state.SkipWithError("exchange failed");
    }
    CloseSocket(&s);
    // Drops the requests the peer recorded during the loop, so the next benchmark does not start
    // with them.
    cafe().peer->clearRequests();
}
BENCHMARK(BM_RawSocketRoundTrip)->UseRealTime();

void BM_PooledLinkRoundTrip(benchmark::State &state)
{
    if (!cafe().ready)
        return state.SkipWithError("no fake server");
    // The request and the reply buffer size match the plain-socket benchmark, which leaves the
    // route through the link as the difference between the two.
    const QByteArray request = BuildKeepalive(0x500);
    QByteArray reply(65536, '\0');
    for (auto _ : state) {
        if (NetWorkRequestExt(QStringLiteral("CON"), ServiceId::VGameMgr, request.constData(), request.size(),
                              reply.data(), reply.size())
            != 0)
            state.SkipWithError("request failed");
    }
    cafe().peer->clearRequests();
}
BENCHMARK(BM_PooledLinkRoundTrip)->UseRealTime();

// The request object adds a fresh zeroed 64 KiB reply buffer per call.
void BM_RequestObjectRoundTrip(benchmark::State &state)
{
    if (!cafe().ready)
        return state.SkipWithError("no fake server");
    const QByteArray request = BuildKeepalive(0x500);
    NetworkAccessManager nam;
    QByteArray reply;
    for (auto _ : state) {
        if (nam.request(QStringLiteral("CON"), ServiceId::VGameMgr, request, reply, NetworkAccessManager::kExterntPort)
            != 0)
            state.SkipWithError("request failed");
    }
    cafe().peer->clearRequests();
}
BENCHMARK(BM_RequestObjectRoundTrip)->UseRealTime();

// Rows of (name, number, path, number, number) until the reply is about 64 KiB.
QByteArray bigSqlReply(quint32 *rows)
{
    QByteArray cells;
    quint32 n = 0;
    // The limit is 64888 bytes, and 8 of the bytes held back are the two counts put in front of
    // the cells. The size is tested before a row is added, so the last row may run past the limit.
    while (cells.size() < 65536 - 40 - 8 - 600) {
        testpeer::wire::appendText(cells, QStringLiteral("client-%1").arg(n));
        testpeer::wire::appendU32(cells, n);
        testpeer::wire::appendText(cells, QStringLiteral("D:\\games\\some game %1\\bin\\launcher.exe").arg(n));
        testpeer::wire::appendU32(cells, n * 7);
        testpeer::wire::appendU32(cells, 1);
        ++n;
    }
    // The row count is known only after the loop, so the counts are built apart and joined in
    // front of the cells. The 5 must equal the number of cells appended per row.
    QByteArray body;
    testpeer::wire::appendU32(body, n);
    testpeer::wire::appendU32(body, 5);
    testpeer::wire::Header header;
    header.command = 0x102;
    *rows = n;
    return testpeer::wire::packet(header, body + cells);
}

void BM_ParseSqlReply64K(benchmark::State &state)
{
    quint32 rows = 0;
    const QByteArray reply = bigSqlReply(&rows);
    for (auto _ : state) {
        SqlReply parsed(reply);
        const quint32 count = parsed.rowCount();
        parsed.columnCount();
        quint64 sum = 0;
        for (quint32 r = 0; r < count; ++r) {
            // These five reads must keep the order and types in which bigSqlReply appends a row,
            // because each read continues where the one before it ended.
            sum += quint64(parsed.readText().size());
            sum += parsed.readU32();
            sum += quint64(parsed.readText().size());
            sum += parsed.readU32();
            sum += parsed.readU32();
        }
        // Uses the sum, so the compiler cannot drop the reads as dead code.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * reply.size());
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ParseSqlReply64K);

} // namespace

int main(int argc, char **argv)
{
    // The names must equal the registered ones, including the "/real_time" that UseRealTime()
    // appends.
    return RatioReport::runAll(
        argc, argv,
        {
            {"pooled link / plain socket, bare header (b)/(a)", "BM_PooledLinkRoundTrip/real_time",
             "BM_RawSocketRoundTrip/real_time", "", 1.5},
            {"request object / plain socket, bare header", "BM_RequestObjectRoundTrip/real_time",
             "BM_RawSocketRoundTrip/real_time", "", 1.5},
        });
}
