// The link manager through its entry functions, against fake cafe servers.
#include "common/LinkTestSupport.h"
#include "common/ListCompare.h"
#include "common/ThreadNames.h"
#include "common/Waits.h"

#include "LNetWork.h"
#include "LinkFaultLog.h"
#include "NetWork.h"
#include "NetWorkImp.h"
#include "NetWorkMgr.h"
#include "SocketPrimitives.h"
#include "SqlPacket.h"

#include <QDeadlineTimer>
#include <QtTest>

using namespace linktest;
using testpeer::Faults;
using testpeer::IpMgrRow;
using testpeer::Reply;
using testpeer::Request;
using testpeer::Service;
namespace wire = testpeer::wire;
using Kind = testpeer::PortKind;

// The three types are used as columns of test data, which travel through QVariant.
Q_DECLARE_METATYPE(testpeer::Faults)
Q_DECLARE_METATYPE(testpeer::Service)
Q_DECLARE_METATYPE(testpeer::PortKind)

namespace {

constexpr quint32 kExtKeepalive = 1; // the game manager's externtport keepalive

// Run on the console's database before the socket table is loaded, in the one test that uses
// LNetWork. Its single row names CON, the server that test sends to.
const QString kTServerSql = QStringLiteral(
    "create table tServer (SERVER text, loadbalance integer, cpu text, mainboard text, netcard text, "
    "netspeed integer, memory integer, osver text, osbit integer, softversion text, laststarttime integer);"
    "insert into tServer values ('CON', 1, 'cpu', 'board', 'nic', 1000, 16384, 'os', 64, '1.0', 0);");

// Compared with the logged text and, built into a packet, with the logged bytes, so even a changed
// space in the manager's query shows up.
const QString kListSql = QStringLiteral("select [server],[ip],[mac],[mask],[enabled] from [tIpMgr]");

// Goes to the service's externtport, where db below goes to its dbtport. The result is passed on
// unchanged: 0 for a reply that was accepted, -1 when no link can take the request, -2 when the
// exchange failed or its reply was refused.
int ext(const QString &server, int service, quint32 commandValue = 0x500, int capacity = 65536)
{
    const QByteArray request = bareRequest(commandValue);
    QByteArray reply(capacity, '\0');
    return NetWorkRequestExt(server, quint8(service), request.constData(), request.size(), reply.data(),
                             capacity);
}

int db(const QString &server, int service, quint32 commandValue = 0x500)
{
    const QByteArray request = bareRequest(commandValue);
    QByteArray reply(65536, '\0');
    return NetWorkRequestDb(server, quint8(service), request.constData(), request.size(), reply.data(),
                            reply.size());
}

// The console link's connection: the one that carried the first list read.
quint64 consoleConnection(const testpeer::TestPeer &peer)
{
    // Needs the first read to be still in the log, so tests take this number before they call
    // clearRequests. It is 0 when no read was logged.
    const QVector<Request> reads = peer.requests(isListRead());
    return reads.isEmpty() ? 0 : reads.first().connectionId;
}

// The command alone would not do: the pooled link to the same port, 8001, sends 0x101 as well. The
// connection number tells the two apart.
testpeer::RequestMatch consoleKeepalive(quint64 connection)
{
    return [connection](const Request &r) { return r.connectionId == connection && r.command == 0x101; };
}

// Sends requests to CON's game manager until one reaches the peer and fails
// (between two links there may be none to take it); false when none did in time.
bool failsOnThePeer(const testpeer::TestPeer &peer, const testpeer::RequestMatch &isRequest)
{
    const QDeadlineTimer deadline(kLoadedWaitMs);
    do {
        // Counted before the send, so that -2 is accepted only together with a request the peer
        // has logged. A -1 from the gap between two links just leads to another try 20 ms later.
        const int sent = peer.requests(isRequest).size();
        if (ext(QStringLiteral("CON"), 4) == -2 && peer.requests(isRequest).size() > sent)
            return true;
        QTest::qWait(20);
    } while (!deadline.hasExpired());
    return false;
}

int count(const QString &text, const QString &line)
{
    return text.count(line);
}

// Writes the two counts that open a list reply. Cells are appended by the caller and are not
// checked against the counts, which is how the broken bodies below are made.
QByteArray rowsBody(quint32 rows, quint32 columns)
{
    QByteArray body;
    wire::appendU32(body, rows);
    wire::appendU32(body, columns);
    return body;
}

} // namespace

// A test lists servers in the fake console's table, starts the manager and then compares what the
// entry functions return with what the peers and the log file recorded. The first argument of
// setUp is the console's address number, and the optional last one names further addresses that
// get a peer. The manager, its timing and its fault log are shared by the whole process, so each
// test has to leave them as it found them.
class NetWorkMgrTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useFastTiming(); }
    void cleanup()
    {
        // The cafe is taken down first; after that the timing, the socket step and the fault log
        // are put back. Rows of one test can share an address, as those of requestResults do, so a
        // link remembered as failing would carry over into the next row.
        m_cafe.tearDown();
        useFastTiming();
        SetSocketIdleStepForTest(1000);
        LinkFaultLog::resetForTest();
    }

    void linksToEveryListedServer_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("service");
        QTest::addColumn<int>("result"); // on both ports
        // The console offers all four services, any other server the first three: service 9 is
        // linked only at the console's address.
        for (int service : {8, 4, 5, 9})
            QTest::addRow("console %d", service) << "CON" << service << 0;
        for (int service : {8, 4, 5})
            QTest::addRow("other %d", service) << "SRV" << service << 0;
        QTest::newRow("security centre off the console") << "SRV" << 9 << -1;
        QTest::newRow("no such service") << "CON" << 7 << -1;
        QTest::newRow("unlisted server") << "NOPE" << 8 << -1;
        // Server names are compared exactly, so "con" does not find CON.
        QTest::newRow("name differs in case") << "con" << 8 << -1;
    }
    void linksToEveryListedServer()
    {
        QFETCH(QString, server);
        QFETCH(int, service);
        QFETCH(int, result);
        // Address 2 gets a peer of its own; without one the rows for SRV would have nothing to
        // connect to.
        QVERIFY(m_cafe.setUp(1, {row("CON", 1), row("SRV", 2)}, {2}));
        QVERIFY(m_cafe.startManager());
        QCOMPARE(ext(server, service), result);
        QCOMPARE(db(server, service), result);
    }

    // The manager's thread and each link's keepalive thread, by port and server.
    void threadsAreNamed()
    {
        // A link's thread is named "ka", its port and its server: 8000 and 8001 are the two ports
        // of service 8, and 9401 is the dbtport of service 9.
        QVERIFY(m_cafe.setUp(3, {row("CON", 3)}));
        QVERIFY(m_cafe.startManager());
        // A thread takes its name as it begins to run.
        for (const char *name : {"NetWorkMgr", "ka8000 CON", "ka8001 CON", "ka9401 CON"}) {
            QTRY_VERIFY2_WITH_TIMEOUT(threadnames::current().contains(QLatin1String(name)),
                                      qPrintable(name + QStringLiteral(": ") + threadnames::current().join(", ")),
                                      kLoadedWaitMs);
        }
    }

    void serverListFromTheConsole()
    {
        // nothing listens on B's addresses: its links fail at once
        IpMgrRow off = row("B", 6);
        // A disabled row with a mask of its own, to show that such a row stays in the list and
        // that its fields come through.
        off.enabled = 0;
        off.mask = QStringLiteral("255.255.0.0");
        // B comes before A and its address 7 comes twice, so the order and the uniqueness checked
        // below cannot come from the table itself.
        QVERIFY(m_cafe.setUp(5, {row("B", 7), row("A", 5), off, row("B", 7)}));
        QVERIFY(m_cafe.startManager());
        ServerList list;
        // Indexing creates the entry. It must be gone afterwards, since the call replaces the
        // caller's list instead of adding to it.
        list[QStringLiteral("stale")];
        NetWorkGetServerList(list);
        QCOMPARE(list.size(), std::size_t(2));
        // Sorted by name, although B was the first row.
        QCOMPARE(list.begin()->first, QStringLiteral("A"));
        const ServerAddressSet &b = list.at(QStringLiteral("B"));
        QCOMPARE(b.size(), std::size_t(2)); // the repeated row is dropped
        const ServerAddress &first = *b.begin();
        QCOMPARE(first.ip, wire::ipValue(loopback::address(6))); // ordered by the u32
        QCOMPARE(first.server, QStringLiteral("B"));
        QCOMPARE(first.mac, QStringLiteral("00-11-22-33-44-55"));
        QCOMPARE(first.mask, wire::ipValue(QStringLiteral("255.255.0.0")));
        QCOMPARE(first.enabled, 0u);
        QCOMPARE(std::next(b.begin())->enabled, 1u);
    }

    void keepalivesOnEveryPort_data()
    {
        QTest::addColumn<Service>("service");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<quint32>("keepalive");
        // A dbtport gets 0x101 whatever the service. An externtport gets 0 for service 8 and 1 for
        // the other three.
        QTest::newRow("vservice dbtport") << Service::Management << Kind::Db << 0x101u;
        QTest::newRow("vgamemgr dbtport") << Service::GameManager << Kind::Db << 0x101u;
        QTest::newRow("vdiskless dbtport") << Service::Diskless << Kind::Db << 0x101u;
        QTest::newRow("vsafecenter dbtport") << Service::SecurityCentre << Kind::Db << 0x101u;
        QTest::newRow("vservice externtport") << Service::Management << Kind::Extern << 0u;
        QTest::newRow("vgamemgr externtport") << Service::GameManager << Kind::Extern << 1u;
        QTest::newRow("vdiskless externtport") << Service::Diskless << Kind::Extern << 1u;
        QTest::newRow("vsafecenter externtport") << Service::SecurityCentre << Kind::Extern << 1u;
    }
    void keepalivesOnEveryPort()
    {
        QFETCH(Service, service);
        QFETCH(Kind, kind);
        QFETCH(quint32, keepalive);
        QVERIFY(m_cafe.setUp(10, {row("CON", 10)}));
        // Started without waiting for it to be ready, as the wait for three packets on the port
        // covers that.
        QCOMPARE(NetWorkInit(), 0);
        QVERIFY(console().waitForRequests(3, onPort(service, kind), kLoadedWaitMs));
        wire::Header expected;
        expected.command = keepalive;
        for (const Request &r : console().requests(onPort(service, kind))) {
            // The console link shares the management dbtport and sends its list reads there, so
            // these are passed over. The rest of the port's traffic must be bare keepalives.
            if (r.command != wire::SqlCommand)
                QCOMPARE(r.packet, wire::headerBytes(expected));
        }
    }

    void listReadAndConsoleKeepalive()
    {
        QVERIFY(m_cafe.setUp(11, {row("CON", 11)}));
        QCOMPARE(NetWorkInit(), 0);
        // The start itself reads the list, before any tick.
        QVERIFY(console().waitForRequests(1, isListRead()));
        const Request read = console().requests(isListRead()).first();
        QCOMPARE(read.sql, kListSql);
        QCOMPARE(read.length, 160u);
        QCOMPARE(read.flag, 1u);
        QCOMPARE(read.packet, wire::sqlRequest(kListSql));
        // Looked for on the connection that carried the read: the console link uses one connection
        // for both.
        QVERIFY(console().waitForRequests(2, consoleKeepalive(read.connectionId)));
        wire::Header expected;
        expected.command = 0x101;
        QCOMPARE(console().requests(consoleKeepalive(read.connectionId)).first().packet,
                 wire::headerBytes(expected));
    }

    // A good read is followed by 60 ticks without one; the 61st reads again.
    void listIsReadAgainOnTheSixtyFirstTick()
    {
        // A tick lasts 20 ms, and the time to the next read is 1199 ms, just under 60 ticks.
        NetWorkMgr::SetTimingForTest(20, 60 * 20 - 1);
        NetWorkImp::SetKeepaliveIntervalForTest(600000);
        QVERIFY(m_cafe.setUp(12, {row("CON", 12)}));
        QCOMPARE(NetWorkInit(), 0);
        // Three reads give the two gaps that are compared.
        QVERIFY(console().waitForRequests(3, isListRead(), kLoadedWaitMs));
        const quint64 link = consoleConnection(console());
        QVector<int> ticksBetweenReads;
        // -1 means that no read has been seen yet, so keepalives ahead of the first one would not
        // be counted as a gap.
        int ticks = -1;
        for (const Request &r : console().requests()) {
            // The pooled link to the same port sends 0x101 too, and counting it would spoil the
            // number of ticks.
            if (r.connectionId != link)
                continue;
            if (r.command == wire::SqlCommand) {
                if (ticks >= 0)
                    ticksBetweenReads << ticks;
                ticks = 0;
            } else if (r.command == 0x101 && ticks >= 0) {
                // Each tick sends one keepalive on the console link, so keepalives stand for
                // ticks. The first gap holds those of ticks 1 to 60. The 61st tick reads and then
                // sends its own, which falls into the second gap and makes it 61.
                ++ticks;
            }
        }
        // the start reads without a keepalive; a tick that reads sends its keepalive after
        COMPARE_LISTS(ticksBetweenReads.mid(0, 2), (QVector<int>{60, 61}));
    }

    void refreshRequestForcesARead()
    {
        QVERIFY(m_cafe.setUp(13, {row("CON", 13)}));
        QVERIFY(m_cafe.startManager());
        const quint64 link = consoleConnection(console());
        // Three keepalives show that ticks have gone by without a read, so the second read can be
        // put down to the request.
        QVERIFY(console().waitForRequests(3, consoleKeepalive(link)));
        QCOMPARE(console().requests(isListRead()).size(), 1);
        NetWorkRefreshServerList();
        QVERIFY(console().waitForRequests(2, isListRead()));
    }

    void serverRemovedAndAdded()
    {
        // Address 22 has a peer from the start, but NEW is not listed yet. The -1 below therefore
        // comes from the list and not from a refused connection.
        QVERIFY(m_cafe.setUp(20, {row("CON", 20), row("OLD", 21)}, {21, 22}));
        QVERIFY(m_cafe.startManager());
        QCOMPARE(ext(QStringLiteral("OLD"), 4), 0);
        QCOMPARE(ext(QStringLiteral("NEW"), 4), -1);

        QVERIFY(console().exec(Service::Management, QStringLiteral("delete from [tIpMgr] where [server]='OLD'")));
        QVERIFY(console().seedIpMgr({row("NEW", 22)}));
        NetWorkRefreshServerList();
        // The one place that has to wait. Once NEW answers, the new list is in force, and the
        // checks on OLD and on the other ports follow without another wait.
        QTRY_COMPARE_WITH_TIMEOUT(ext(QStringLiteral("NEW"), 4), 0, kLoadedWaitMs);
        // the same tick dropped the server that left
        for (int service : {8, 4, 5}) {
            QCOMPARE(ext(QStringLiteral("OLD"), service), -1);
            QCOMPARE(db(QStringLiteral("OLD"), service), -1);
            QCOMPARE(db(QStringLiteral("NEW"), service), 0);
        }
        // Dropping a server also closes its connections, which its peer sees a little later.
        QTRY_COMPARE_WITH_TIMEOUT(m_cafe.peer(21).openConnections(), 0, kLoadedWaitMs);
        ServerList list;
        NetWorkGetServerList(list);
        QCOMPARE(list.count(QStringLiteral("OLD")), std::size_t(0));
        QCOMPARE(list.count(QStringLiteral("NEW")), std::size_t(1));
    }

    void unusableListKeepsThePrevious_data()
    {
        QTest::addColumn<int>("kind"); // 0 handler reply, 1 wrong echo
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<quint32>("status");
        // Complete for three columns, but the list needs five.
        QByteArray three = rowsBody(1, 3);
        wire::appendText(three, QStringLiteral("X"));
        wire::appendU32(three, wire::ipValue(loopback::address(31)));
        wire::appendText(three, QStringLiteral("mac"));
        // Claims two rows, and the second ends after its name. The first row is whole, so a reader
        // that stored rows as it went would let X in.
        QByteArray brokenOff = rowsBody(2, 5);
        wire::appendText(brokenOff, QStringLiteral("X"));
        wire::appendU32(brokenOff, wire::ipValue(loopback::address(31)));
        wire::appendText(brokenOff, QStringLiteral("mac"));
        wire::appendU32(brokenOff, 0);
        wire::appendU32(brokenOff, 1);
        wire::appendText(brokenOff, QStringLiteral("Y"));
        QByteArray longName = rowsBody(1, 5);
        // A name of 64 characters is refused, and the list with it.
        wire::appendText(longName, QString(64, QLatin1Char('n')));
        wire::appendU32(longName, wire::ipValue(loopback::address(31)));
        wire::appendText(longName, QStringLiteral("mac"));
        wire::appendU32(longName, 0);
        wire::appendU32(longName, 1);
        QTest::newRow("three columns") << 0 << three << 0u;
        QTest::newRow("no rows") << 0 << rowsBody(0, 5) << 0u;
        QTest::newRow("breaks off in a row") << 0 << brokenOff << 0u;
        QTest::newRow("server name too long") << 0 << longName << 0u;
        // Four bytes hold the row count and leave the column count out.
        QTest::newRow("counts missing") << 0 << QByteArray(4, '\0') << 0u;
        QTest::newRow("error status") << 0 << wire::textBody(QStringLiteral("no such table")) << 1u;
        // The list itself is good here; the reply is refused because its command does not match
        // the request.
        QTest::newRow("other command") << 1 << QByteArray() << 0u;
    }
    void unusableListKeepsThePrevious()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, body);
        QFETCH(quint32, status);
        // Address 31 answers, so if the X of the bodies above were taken in, its links would
        // connect.
        QVERIFY(m_cafe.setUp(30, {row("CON", 30), row("SRV", 31)}, {31}));
        QVERIFY(m_cafe.startManager());
        ServerList before;
        NetWorkGetServerList(before);
        // Taken now because the log is cleared further down.
        const quint64 link = consoleConnection(console());

        if (kind == 0) {
            console().setHandler(Service::Management, Kind::Db, wire::SqlCommand,
                                [body, status](const Request &) { return Reply::plain(body, status); });
        } else {
            Faults wrongEcho;
            wrongEcho.wrongEcho = true;
            wrongEcho.when = isListRead();
            console().setFaults(Service::Management, Kind::Db, wrongEcho);
        }
        // Cleared after the fault is in place, so a read logged from here on has met the bad
        // reply.
        console().clearRequests();
        NetWorkRefreshServerList();
        // One keepalive after this would not be enough: it could belong to a tick that was under
        // way before the refresh was asked for. The second comes from the tick that read, or from
        // a later one.
        QVERIFY(console().waitForRequests(1, isListRead()));
        // the tick that read goes on to its keepalive: the read's outcome is applied by then
        QVERIFY(console().waitForRequests(2, consoleKeepalive(link)));

        ServerList after;
        NetWorkGetServerList(after);
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.count(QStringLiteral("SRV")), std::size_t(1));
        QCOMPARE(after.count(QStringLiteral("X")), std::size_t(0));
        // The links must survive along with the list: SRV still answers on an externtport, and the
        // console on the dbtport of service 9.
        QCOMPARE(ext(QStringLiteral("SRV"), 5), 0);
        QCOMPARE(db(QStringLiteral("CON"), 9), 0);
    }

    void waitReadyAfterAFailedListRead()
    {
        // A tick of one second leaves time to see the manager not ready yet. With no time to the
        // next read, the first tick reads again.
        NetWorkMgr::SetTimingForTest(1000, 0);
        QVERIFY(m_cafe.setUp(40, {}));
        console().setHandler(Service::Management, Kind::Db, wire::SqlCommand,
                            [](const Request &) { return Reply::error(1, QStringLiteral("no such table")); });
        QCOMPARE(NetWorkInit(), 0);
        QVERIFY(console().waitForRequests(1, isListRead()));
        // 258 is the result when the time runs out before the manager is ready. It differs from
        // -1, which means that no manager is running.
        QCOMPARE(NetWorkWaitReady(0), 258);
        // the end of the first tick makes it ready all the same
        QCOMPARE(NetWorkWaitReady(kLoadedWaitMs), 0);
        QVERIFY(console().requests(isListRead()).size() >= 2); // the tick read again
        ServerList list;
        NetWorkGetServerList(list);
        // Ready does not mean that there is a list: both reads failed, and callers get an empty
        // one.
        QVERIFY(list.empty());
    }

    void initFailsWithoutTheConsole()
    {
        // Settings without a cafe, so that the console's address refuses the connection.
        TempSettings alone;
        alone.setServerIp(loopback::address(41)); // nothing listens there
        ManagerSession session;
        QCOMPARE(NetWorkInit(), -1);
        // Returns -1 and not 258: after a failed start there is nothing to wait for.
        QCOMPARE(NetWorkWaitReady(0), -1);
        QVERIFY(alone.logText().isEmpty());
        // Stopping after a failed start is allowed.
        NetWorkUninit();
    }

    // A second start while running, and start/stop cycles, leave no console link behind.
    void restartsLeakNoConsoleLink()
    {
        QVERIFY(m_cafe.setUp(50, {row("CON", 50)}));
        QVERIFY(m_cafe.startManager());
        // Taken once the number has stopped growing, so that connections from the start are not
        // mistaken for ones made by the second call.
        const std::uint64_t accepted = console().settledAcceptedConnections();
        // A second start is refused with -2 before it opens any connection, as the unchanged
        // number shows.
        QCOMPARE(NetWorkInit(), -2);
        QCOMPARE(console().settledAcceptedConnections(), accepted);
        for (int cycle = 0; cycle < 3; ++cycle) {
            NetWorkUninit();
            // Stopping takes the ready state away, so each cycle has to earn it again.
            QCOMPARE(NetWorkWaitReady(0), -1);
            QCOMPARE(NetWorkInit(), 0);
            QCOMPARE(NetWorkWaitReady(kLoadedWaitMs), 0);
        }
        NetWorkUninit();
        // Every console link and every pooled link is closed: nothing of the run stays.
        QTRY_COMPARE_WITH_TIMEOUT(console().openConnections(), 0, kLoadedWaitMs);
        QCOMPARE(ext(QStringLiteral("CON"), 9), -1);
    }

    void uninitWhileTheConsoleIsSilent()
    {
        // Keeps the pooled links quiet, so the console link is the one that is blocked.
        NetWorkImp::SetKeepaliveIntervalForTest(600000);
        QVERIFY(m_cafe.setUp(51, {row("CON", 51)}));
        QVERIFY(m_cafe.startManager());
        const quint64 link = consoleConnection(console());
        Faults silent;
        silent.silent = true;
        // Matched by connection, because the pooled link to port 8001 is to go on working.
        silent.when = [link](const Request &r) { return r.connectionId == link; };
        console().setFaults(silent);
        // The silence is set first and the log cleared after it, so the keepalive awaited next is
        // one that gets no reply.
        console().clearRequests();
        QVERIFY(console().waitForRequests(1, consoleKeepalive(link))); // now waiting for 10 s
        // Waiting for the exchange to end by itself would take about 10 s and miss this limit.
        QVERIFY(finishesWithin(8000, [] { NetWorkUninit(); }));
    }

    void resetWhileKeepalivesAreBlocked()
    {
        NetWorkImp::SetKeepaliveIntervalForTest(20);
        QVERIFY(m_cafe.setUp(52, {row("CON", 52)}));
        QVERIFY(m_cafe.startManager());
        Faults silent;
        silent.silent = true;
        // Every port falls silent, so a link gets stuck on its next keepalive and sends no other.
        // Three packets with command 1 therefore come from three links: those to 7000, 6000 and
        // 9400.
        console().setFaults(silent);
        console().clearRequests();
        QVERIFY(console().waitForRequests(3, command(1))); // one blocked keepalive per externtport link but 8's
        QVERIFY(finishesWithin(8000, [] { NetWorkMgr::Instance().ResetForTest(); }));
    }

    void deadPoolIsReplacedAtTheNextTick()
    {
        QVERIFY(m_cafe.setUp(60, {row("CON", 60)}));
        QVERIFY(m_cafe.startManager());
        QCOMPARE(ext(QStringLiteral("CON"), 4), 0);
        const auto onGameMgr = onPort(Service::GameManager, Kind::Extern);
        // Remembered so that the new link can be told from the old one, which had the same server
        // and port.
        const quint64 before = console().requests(onGameMgr).last().connectionId;
        console().dropConnections(Service::GameManager, Kind::Extern);
        // Without this the old requests would still be in the log. The wait below also checks for
        // an empty log, because last() needs an entry.
        console().clearRequests();
        // the keepalive finds the connection gone; the next tick connects a new link
        QTRY_VERIFY_WITH_TIMEOUT(!console().requests(onGameMgr).isEmpty()
                                     && console().requests(onGameMgr).last().connectionId != before,
                                 kLoadedWaitMs);
        // A keepalive on the new connection is not yet proof that requests find the link, so one
        // is sent.
        QTRY_COMPARE_WITH_TIMEOUT(ext(QStringLiteral("CON"), 4), 0, kLoadedWaitMs);
    }

    void serviceDownThenUp()
    {
        QVERIFY(m_cafe.setUp(61, {row("CON", 61)}));
        QVERIFY(m_cafe.startManager());
        // 7000 is the externtport of service 4, the one port that goes down here.
        const QString target = loopback::address(61) + QStringLiteral(":7000");
        const QString success = QStringLiteral("start connect server[CON] [%1] success.").arg(target);
        const QString failure = QStringLiteral("start connect server[CON] [%1] fail.").arg(target);
        QCOMPARE(count(m_cafe.settings().logText(), success), 1);

        // The port is shut before the connections are cut. The other way round, the manager could
        // connect again in between.
        QVERIFY(console().stopListening(Service::GameManager, Kind::Extern));
        console().dropConnections(Service::GameManager, Kind::Extern);
        // The first request may still meet the cut connection and fail with -2. It becomes -1 once
        // the link is gone and cannot be made again.
        QTRY_COMPARE_WITH_TIMEOUT(ext(QStringLiteral("CON"), 4), -1, kLoadedWaitMs);
        // The two ports of a service have links of their own, and 7001 is still up.
        QCOMPARE(db(QStringLiteral("CON"), 4), 0);
        // several more ticks try again; the failure is logged once
        const quint64 link = consoleConnection(console());
        console().clearRequests();
        // The console link sends one keepalive a tick, so five of them mean that the manager had
        // several chances to try again.
        QVERIFY(console().waitForRequests(5, consoleKeepalive(link)));
        QCOMPARE(count(m_cafe.settings().logText(), failure), 1);

        QVERIFY(console().resumeListening(Service::GameManager, Kind::Extern));
        QTRY_COMPARE_WITH_TIMEOUT(ext(QStringLiteral("CON"), 4), 0, kLoadedWaitMs);
        // The recovery is logged because a failed connect came before it: one success from the
        // start, one from here.
        QCOMPARE(count(m_cafe.settings().logText(), success), 2);
        QCOMPARE(count(m_cafe.settings().logText(), failure), 1);
    }

    // A link that keeps failing is logged once per episode, with its server,
    // port and cause, across the reconnects of its link, which add no line of
    // their own; after a request has worked again the next failure is logged anew.
    void linkFaultsLoggedOncePerEpisode_data()
    {
        // Each row has an address of its own, so neither its log lines nor its fault state can
        // come from another row.
        QTest::addColumn<int>("host");
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<bool>("requestsOnly"); // keepalives are answered as they should be
        QTest::addColumn<QString>("cause");
        Faults silent;
        silent.silent = true;
        Faults closes;
        closes.closeAfterRequest = true;
        Faults wrongEcho;
        wrongEcho.wrongEcho = true;
        QTest::newRow("silent") << 92 << silent << false << "time-out";
        QTest::newRow("closed") << 93 << closes << false << "closed by peer";
        // A fault that leaves the connection open, unlike the two above it.
        QTest::newRow("wrong echo") << 94 << wrongEcho << false << "wrong echo";
        QTest::newRow("wrong echo to requests, keepalives answered")
            << 95 << wrongEcho << true << "wrong echo";
    }
    void linkFaultsLoggedOncePerEpisode()
    {
        QFETCH(int, host);
        QFETCH(Faults, faults);
        QFETCH(bool, requestsOnly);
        QFETCH(QString, cause);
        QVERIFY(m_cafe.setUp(host, {row("CON", host)}));
        QVERIFY(m_cafe.startManager());
        QCOMPARE(ext(QStringLiteral("CON"), 4), 0);
        const QString target = QStringLiteral("%1:7000").arg(loopback::address(host));
        // Stops short of the cause, so that the lines can be counted whatever the cause and the
        // cause checked by itself.
        const QString failure = QStringLiteral("server[CON] [%1] failed: ").arg(target);
        const QString success = QStringLiteral("start connect server[CON] [%1] success.").arg(target);
        const auto onGameMgr = onPort(Service::GameManager, Kind::Extern);
        const auto isKeepalive = [onGameMgr](const Request &r) {
            return onGameMgr(r) && r.command == kExtKeepalive;
        };
        const auto isRequest = [onGameMgr](const Request &r) { return onGameMgr(r) && r.command == 0x500; };
        // In this mode the keepalives pass while requests fail, which shows that an answered
        // keepalive does not end the episode.
        if (requestsOnly)
            faults.when = isRequest;
        else
            faults.when = onGameMgr;

        // The second pass shows that a recovery really closed the first episode, since it must add
        // exactly one line.
        for (int episode = 1; episode <= 2; ++episode) {
            // Short steps only while the port is silent (an exchange gives up
            // after 200 ms): a good reply on a loaded machine may take longer.
            if (faults.silent)
                SetSocketIdleStepForTest(20);
            console().setFaults(faults);
            // Each round a request fails and closes its connection; the manager
            // connects the link anew and its keepalives go out (and are judged)
            // before the next round.
            for (int round = 0; round < 3; ++round) {
                QVERIFY(failsOnThePeer(console(), isRequest));
                // A link has one keepalive under way at a time, so when the second new one is
                // logged, the first has been judged.
                const int keepalives = console().requests(isKeepalive).size();
                QTRY_VERIFY_WITH_TIMEOUT(console().requests(isKeepalive).size() >= keepalives + 2,
                                         kLoadedWaitMs);
            }
            const QString log = m_cafe.settings().logText();
            // By now three requests have failed in this pass and at least six keepalives have gone
            // out, yet the pass has added one line.
            QCOMPARE(count(log, failure), episode);
            const int at = log.lastIndexOf(failure);
            // Looks at the newest line, the one from this pass.
            QVERIFY2(log.mid(at + failure.size()).startsWith(cause), qPrintable(log.mid(at)));
            QCOMPARE(count(log, success), 1); // the first connect's
            // Long steps come back before the port is healthy again, so that a slow but good reply
            // is not taken for silence.
            SetSocketIdleStepForTest(1000);
            console().clearFaults();
            // This request ends the episode. Until one gets through, a further failure would count
            // as part of the old one.
            QTRY_COMPARE_WITH_TIMEOUT(ext(QStringLiteral("CON"), 4), 0, kLoadedWaitMs);
        }
    }

    // The console link's list read gets a wrong echo while its keepalives pass:
    // one line, however many ticks read again; once a read has worked, the
    // next failure is logged anew.
    void consoleListFaultLoggedOncePerEpisode()
    {
        NetWorkMgr::SetTimingForTest(50, 1); // every tick after a failed read reads again
        QVERIFY(m_cafe.setUp(96, {row("CON", 96)}));
        QVERIFY(m_cafe.startManager());
        // The same text opens the log line and is the key under which the fault log keeps the
        // link's state.
        const QString link = QStringLiteral("console [%1:8001]").arg(loopback::address(96));
        const QString failure = link + QStringLiteral(" failed: wrong echo");
        Faults wrongEcho;
        wrongEcho.wrongEcho = true;
        wrongEcho.when = isListRead();
        for (int episode = 1; episode <= 2; ++episode) {
            console().setFaults(wrongEcho);
            // A tick reads, then sends its keepalive; the next tick's read comes
            // after both were judged.
            const int reads = console().requests(isListRead()).size();
            QVERIFY(console().waitForRequests(reads + 5, isListRead()));
            QCOMPARE(count(m_cafe.settings().logText(), failure), episode);
            console().clearFaults();
            // Waits for the manager to take in a good read. If the fault came back sooner, the
            // second pass would carry on the first episode and log nothing.
            QTRY_VERIFY_WITH_TIMEOUT(!LinkFaultLog::isFailing(link), kLoadedWaitMs);
        }
    }

    // The socket table's entry and the pooled link of one server and port are
    // one link in the log: a reply on the table's socket that does not echo its
    // request does not end the pooled link's episode.
    void socketTableSharesThePooledLinksEpisode()
    {
        QVERIFY(m_cafe.setUp(97, {row("CON", 97)}));
        // The table has to exist before reload, further down, asks for it.
        QVERIFY(console().exec(Service::Management, kTServerSql));
        QVERIFY(m_cafe.startManager());
        LNetWork table;
        QVERIFY(table.reload());
        const QByteArray select = BuildSqlRequest(QStringLiteral("select 1"));
        // sendDb is given no size for the reply, so the buffer must have the full kReplyCapacity
        // bytes.
        std::vector<char> reply(LNetWork::kReplyCapacity);
        // A good exchange first, so the table's socket and the pooled link both start from a
        // working state.
        QCOMPARE(table.sendDb(QStringLiteral("CON"), 4, select.constData(), select.size(), reply.data()), 0);
        const auto onGameMgrDb = onPort(Service::GameManager, Kind::Db);
        const auto isKeepalive = [onGameMgrDb](const Request &r) {
            return onGameMgrDb(r) && r.command == 0x101;
        };
        Faults wrongEcho;
        wrongEcho.wrongEcho = true;
        // Covers both users of port 7001: the table's select and the pooled link's keepalive.
        wrongEcho.when = onGameMgrDb;
        console().setFaults(wrongEcho);
        for (int round = 0; round < 3; ++round) {
            // The table hands the reply on: its caller judges it.
            QCOMPARE(table.sendDb(QStringLiteral("CON"), 4, select.constData(), select.size(), reply.data()),
                     0);
            // The pooled link's keepalive fails, and the link is made anew.
            const int keepalives = console().requests(isKeepalive).size();
            QTRY_VERIFY_WITH_TIMEOUT(console().requests(isKeepalive).size() >= keepalives + 2, kLoadedWaitMs);
        }
        const QString log = m_cafe.settings().logText();
        const QString target = QStringLiteral("[CON] [%1:7001]").arg(loopback::address(97));
        // In each of the three rounds a reply on the table's socket comes between failures of the
        // pooled link. If it counted as a recovery, there would be more than one line.
        QCOMPARE(count(log, QStringLiteral("server%1 failed: ").arg(target)), 1);
        QCOMPARE(count(log, QStringLiteral("start connect server%1 success.").arg(target)), 1);
    }

    void connectionCount_data()
    {
        QTest::addColumn<int>("host");
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("perLink");
        QTest::newRow("3") << 70 << 3 << 3;
        // 258 is 0x102, and its low 8 bits are 2.
        QTest::newRow("258 keeps its low 8 bits") << 71 << 258 << 2;
        QTest::newRow("0") << 72 << 0 << 0;
    }
    void connectionCount()
    {
        QFETCH(int, host);
        QFETCH(int, setting);
        QFETCH(int, perLink);
        QVERIFY(m_cafe.setUp(host, {row("CON", host)}));
        m_cafe.settings().setConnectionNum(setting);
        QVERIFY(m_cafe.startManager());
        // Four services with two ports each make eight links, and the console link adds one
        // connection: 25 for a setting of 3, 17 for 258, and 1 for 0.
        QTRY_COMPARE_WITH_TIMEOUT(console().openConnections(), 8 * perLink + 1, kLoadedWaitMs);
        QCOMPARE(ext(QStringLiteral("CON"), 8), perLink ? 0 : -1);
        // With pools of no connections every link fails to connect although the ports are open,
        // and the manager still becomes ready.
        if (perLink == 0) {
            const quint64 link = consoleConnection(console());
            // Lets several ticks go by, each of which may try the links again, before the lines
            // are counted.
            QVERIFY(console().waitForRequests(4, consoleKeepalive(link)));
            const QString log = m_cafe.settings().logText();
            for (const QString &target : {QStringLiteral("8000"), QStringLiteral("8001"), QStringLiteral("7000"),
                                          QStringLiteral("7001"), QStringLiteral("6000"), QStringLiteral("6001"),
                                          QStringLiteral("9400"), QStringLiteral("9401")}) {
                const QString line =
                    QStringLiteral("start connect server[CON] [%1:%2] fail.").arg(loopback::address(host), target);
                QCOMPARE(count(log, line), 1);
            }
        }
    }

    void requestResults_data()
    {
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<int>("handler"); // 0 none, 1 a 200-byte reply
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("result");
        Faults none;
        Faults error;
        error.errorStatus = 1;
        error.errorText = QStringLiteral("refused");
        Faults wrongEcho;
        wrongEcho.wrongEcho = true;
        Faults closes;
        closes.closeAfterRequest = true;
        QTest::newRow("echoed") << none << 0 << 65536 << 0;
        QTest::newRow("status 1 is still a reply") << error << 0 << 65536 << 0;
        // The link hands this reply on with 0; the entry function compares the command and turns
        // it into -2.
        QTest::newRow("other command") << wrongEcho << 0 << 65536 << -2;
        QTest::newRow("connection closed") << closes << 0 << 65536 << -2;
        // The reply takes 244 bytes: the 200 of the body and 44 before them. The row below gives
        // it exactly that much room, so a full buffer is still accepted.
        QTest::newRow("longer than the buffer") << none << 1 << 100 << -2;
        QTest::newRow("fits the buffer exactly") << none << 1 << 244 << 0;
    }
    void requestResults()
    {
        QFETCH(Faults, faults);
        QFETCH(int, handler);
        QFETCH(int, capacity);
        QFETCH(int, result);
        QVERIFY(m_cafe.setUp(80, {row("CON", 80)}));
        if (handler == 1)
            console().setHandler(0x800, [](const Request &) { return Reply::message(QByteArray(200, 'x')); });
        // Limited to 0x800, so the fault can be set before the start without touching the list
        // read or the keepalives.
        faults.when = command(0x800);
        console().setFaults(faults);
        QVERIFY(m_cafe.startManager());
        QCOMPARE(ext(QStringLiteral("CON"), 4, 0x800, capacity), result);
    }

    void sqlThroughTheDbLink()
    {
        // SRV has no peer at address 82. It is there as a second row to read, and its failed links
        // do not hold up the start.
        QVERIFY(m_cafe.setUp(81, {row("CON", 81), row("SRV", 82)}));
        QVERIFY(m_cafe.startManager());
        const QByteArray request = BuildSqlRequest(QStringLiteral("select [server],[ip] from [tIpMgr] order by [server]"));
        QByteArray reply(65536, '\0');
        QCOMPARE(NetWorkRequestDb(QStringLiteral("CON"), ServiceId::VService, request.constData(), request.size(),
                                  reply.data(), reply.size()),
                 0);
        // Reads move forward through the reply cell by cell, so the checks must follow the query's
        // columns: server and address of the first row, then the server of the second.
        SqlReply rows(reply);
        QVERIFY(rows.ok());
        QCOMPARE(rows.rowCount(), 2u);
        QCOMPARE(rows.readText(), QStringLiteral("CON"));
        QCOMPARE(rows.readU32(), wire::ipValue(loopback::address(81)));
        QCOMPARE(rows.readText(), QStringLiteral("SRV"));
    }

    // No listed address is the console address: the security centre is connected nowhere.
    void consoleAddressNotListed()
    {
        // The console at address 90 is known from the settings and lists just A. The manager gets
        // its list from there all the same, and A's own services are linked.
        QVERIFY(m_cafe.setUp(90, {row("A", 91)}, {91}));
        QVERIFY(m_cafe.startManager());
        QCOMPARE(ext(QStringLiteral("A"), 8), 0);
        // Service 9 is tied to the console's address, which no row has, so not even the one listed
        // server gets a link for it.
        QCOMPARE(ext(QStringLiteral("A"), 9), -1);
        QCOMPARE(db(QStringLiteral("A"), 9), -1);
    }

private:
    testpeer::TestPeer &console() { return m_cafe.console(); }

    // One object for all tests: each sets it up with its own addresses, and cleanup takes it down
    // even when the test stopped early at a failed check.
    ManagerCafe m_cafe;
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(NetWorkMgrTest)
#include "tst_networkmgr.moc"
