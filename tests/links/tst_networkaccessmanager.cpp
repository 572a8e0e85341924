// The request object over the pooled links: reply buffer, results and the console name.
#include "common/LinkTestSupport.h"
#include "common/ListCompare.h"
#include "common/Waits.h"

#include "NetWork.h"
#include "NetWorkImp.h"
#include "NetWorkMgr.h"
#include "NetworkAccessManager.h"
#include "SqlPacket.h"

#include <QtTest>

#include <thread>
#include <vector>

using namespace linktest;
using testpeer::Faults;
using testpeer::IpMgrRow;
using testpeer::Request;
using testpeer::Service;
using Kind = testpeer::PortKind;

// Drives NetworkAccessManager against a fake console server and checks what it sends, what it puts
// in the caller's buffer and which console name it reports. Except for createAndDelete, the tests
// set up in the same order: settings folder, peer, ManagerSession, then startManager, which
// returns once the links are ready. Only then do they inject faults or rewrite serverip, so the
// start itself runs on a plain address and a well-behaved peer. The locals are destroyed in
// reverse order, so the session ends before the peer and the settings folder it was using.
Q_DECLARE_METATYPE(testpeer::IpMgrRow)

namespace {

// Starts the manager against a console on `address` listing `rows`.
bool startManager(TempSettings &settings, testpeer::TestPeer &console, const QVector<IpMgrRow> &rows)
{
    settings.setServerIp(console.address());
    // The && chain fixes the order: the rows are in the table before NetWorkInit, and a failed
    // step skips the later ones, so false can mean that the manager was never started.
    return console.seedIpMgr(rows) && NetWorkInit() == 0 && NetWorkWaitReady(kLoadedWaitMs) == 0;
}

// An empty array passes too (0 == 0), so requestByType checks the size before it relies on this.
bool allZero(const QByteArray &bytes)
{
    return bytes.count('\0') == bytes.size();
}

// serverip as the file holds it, written byte for byte.
void writeServerIpLine(const QByteArray &line)
{
    QFile file(configFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[config]\n" + line + "\n");
}

} // namespace

class NetworkAccessManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useFastTiming(); }

    // Each row has an address of its own, so no row meets the peer of another. Types other than 0
    // and 1 must give -1 with nothing sent.
    void requestByType_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("port"); // where the request arrives, 0 nowhere
        QTest::newRow("externtport") << loopback::address(1) << 0 << 0 << 7000;
        QTest::newRow("dbtport") << loopback::address(2) << 1 << 0 << 7001;
        QTest::newRow("type 2") << loopback::address(3) << 2 << -1 << 0;
        QTest::newRow("type -1") << loopback::address(4) << -1 << -1 << 0;
    }
    void requestByType()
    {
        QFETCH(QString, address);
        QFETCH(int, type);
        QFETCH(int, result);
        QFETCH(int, port);
        TempSettings settings;
        auto console = startPeer(address);
        ManagerSession session;
        QVERIFY(startManager(settings, *console, {row("CON", address)}));
        console->clearRequests();
        NetworkAccessManager nam;
        // Starts with stale text so that the checks below show the buffer being resized to 65536
        // and cleared, even when the request is refused.
        QByteArray reply("left over");
        QCOMPARE(nam.request(QStringLiteral("CON"), ServiceId::VGameMgr, bareRequest(0x900), reply, type), result);
        QCOMPARE(reply.size(), 65536);
        const QVector<Request> arrived = console->requests(command(0x900));
        if (port == 0) {
            QVERIFY(allZero(reply));
            QVERIFY(arrived.isEmpty());
            return;
        }
        // Exactly one arrival: a request that was silently sent twice would fail here although its
        // result is 0.
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(int(arrived.first().port), port);
        QCOMPARE(reply.left(40), bareRequest(0x900)); // echoed header, length 40 at byte 4
        QVERIFY(allZero(reply.mid(40)));
    }

    // Separates the two failure results: -1 for a server name that is not in the list, an empty
    // one included, and -2 for a reply that does not echo its request.
    void requestFailures()
    {
        TempSettings settings;
        auto console = startPeer(5);
        ManagerSession session;
        QVERIFY(startManager(settings, *console, {row("CON", 5)}));
        NetworkAccessManager nam;
        QByteArray reply;
        QCOMPARE(nam.request(QStringLiteral("ELSEWHERE"), 8, bareRequest(0x900), reply, 0), -1);
        QVERIFY(allZero(reply));
        QCOMPARE(nam.request(QString(), 8, bareRequest(0x900), reply, 1), -1);

        Faults wrongEcho;
        wrongEcho.wrongEcho = true;
        // A command of its own, 0x901, ties the fault to the one request below.
        wrongEcho.when = command(0x901);
        console->setFaults(wrongEcho);
        QCOMPARE(nam.request(QStringLiteral("CON"), 5, bareRequest(0x901), reply, 0), -2);
        QCOMPARE(reply.size(), 65536);
    }

    // The status word is the caller's: an error reply is a completed request.
    void errorReplyIsResultZero()
    {
        TempSettings settings;
        auto console = startPeer(6);
        ManagerSession session;
        QVERIFY(startManager(settings, *console, {row("CON", 6)}));
        Faults error;
        error.errorStatus = 1;
        error.errorText = QStringLiteral("no such table: tNothing");
        error.when = command(0x102);
        // Set only after startManager, because the server list is itself read with SQL over the
        // Management Db port and would get the error reply too.
        console->setFaults(Service::Management, Kind::Db, error);
        NetworkAccessManager nam;
        QByteArray reply;
        QCOMPARE(nam.request(QStringLiteral("CON"), ServiceId::VService,
                             BuildSqlRequest(QStringLiteral("select 1 from [tNothing]")), reply, 1),
                 0);
        SqlReply parsed(reply);
        QCOMPARE(parsed.status(), 1u);
        QCOMPARE(parsed.errorText(), QStringLiteral("no such table: tNothing"));
    }

    // Shows that serverip is matched with the listed addresses as text, not as a parsed address:
    // ".012" does not find a server listed at ".12", and a leading blank kept by the quotes also
    // prevents a match. No match gives an empty name.
    void serverName_data()
    {
        QTest::addColumn<QString>("console");
        // A QVector column works because its element type was declared to the meta-type system
        // above; without that, addColumn and QFETCH would not compile.
        QTest::addColumn<QVector<IpMgrRow>>("rows");
        QTest::addColumn<QByteArray>("serverIpLine");
        QTest::addColumn<QString>("name");
        const QVector<IpMgrRow> one{row("CON", 10)};
        QTest::newRow("the address") << loopback::address(10) << one << QByteArray("serverip=" + loopback::latin1(10))
                                     << "CON";
        QTest::newRow("blank before the address")
            << loopback::address(11) << QVector<IpMgrRow>{row("CON", 11)}
            << QByteArray("serverip=\" " + loopback::latin1(11) + '"') << "";
        QTest::newRow("same value, other text")
            << loopback::address(12) << QVector<IpMgrRow>{row("CON", 12)}
            << QByteArray("serverip=" + loopback::prefix().toLatin1() + ".012") << "";
        // BETA is listed first on purpose: taking the last row as listed would give ALPHA, while
        // the last in name order is BETA.
        QTest::newRow("two servers: the last by name")
            << loopback::address(14) << QVector<IpMgrRow>{row("BETA", 14), row("ALPHA", 14)}
            << QByteArray("serverip=" + loopback::latin1(14)) << "BETA";
        // CON has two addresses, 16 and then 15, so a lookup that compared only the first one
        // would miss.
        QTest::newRow("a later address of the server")
            << loopback::address(15) << QVector<IpMgrRow>{row("CON", 16), row("CON", 15)}
            << QByteArray("serverip=" + loopback::latin1(15)) << "CON";
        QTest::newRow("not listed")
            << loopback::address(17) << QVector<IpMgrRow>{row("CON", 18)}
            << QByteArray("serverip=" + loopback::latin1(17)) << "";
    }
    void serverName()
    {
        QFETCH(QString, console);
        QFETCH(QVector<IpMgrRow>, rows);
        QFETCH(QByteArray, serverIpLine);
        QFETCH(QString, name);
        TempSettings settings;
        auto peer = startPeer(console);
        ManagerSession session;
        QVERIFY(startManager(settings, *peer, rows));
        // Must follow startManager, which writes serverip itself and would replace this line.
        writeServerIpLine(serverIpLine);
        NetworkAccessManager nam;
        QCOMPARE(nam.serverName(), name);
    }

    // A name once found stays with its object: moving serverip from 20 to 21 leaves the first
    // object at ALPHA, and only a new object sees BETA.
    void nameIsKeptByTheObject()
    {
        TempSettings settings;
        auto console = startPeer(20);
        ManagerSession session;
        QVERIFY(startManager(settings, *console, {row("ALPHA", 20), row("BETA", 21)}));
        NetworkAccessManager first;
        QCOMPARE(first.serverName(), QStringLiteral("ALPHA"));
        settings.setServerIp(loopback::address(21));
        QCOMPARE(first.serverName(), QStringLiteral("ALPHA"));
        NetworkAccessManager second;
        QCOMPARE(second.serverName(), QStringLiteral("BETA"));
    }

    // An empty result is not kept, unlike a found name. Address 99 is in no row, so the first call
    // finds nothing; after serverip returns to 22 the same object finds ALPHA.
    void emptyNameIsLookedUpAgain()
    {
        TempSettings settings;
        auto console = startPeer(22);
        ManagerSession session;
        QVERIFY(startManager(settings, *console, {row("ALPHA", 22)}));
        settings.setServerIp(loopback::address(99));
        NetworkAccessManager nam;
        QCOMPARE(nam.serverName(), QString());
        settings.setServerIp(loopback::address(22));
        QCOMPARE(nam.serverName(), QStringLiteral("ALPHA"));
    }

    // One object shared by several threads: requests, list copies and the first lookup.
    void sharedBetweenThreads()
    {
        TempSettings settings;
        auto console = startPeer(30);
        ManagerSession session;
        QVERIFY(startManager(settings, *console, {row("CON", 30)}));
        NetworkAccessManager nam;
        constexpr int kThreads = 4;
        // One slot per thread, so the counts need no lock; they are read only after the joins.
        std::vector<int> failures(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The index t is captured by value because the loop goes on changing it. Failures are
            // counted instead of checked here, since a QCOMPARE would return from the lambda
            // alone.
            threads.emplace_back([&nam, &failures, t] {
                for (int i = 0; i < 30; ++i) {
                    QByteArray reply;
                    ServerList list;
                    nam.getServerList(list);
                    if (nam.serverName() != QLatin1String("CON") || list.size() != 1
                        || nam.request(QStringLiteral("CON"), quint8(4 + i % 2), bareRequest(0x900), reply, i % 2) != 0)
                        ++failures[std::size_t(t)];
                }
            });
        }
        for (std::thread &t : threads)
            t.join();
        COMPARE_LISTS(failures, std::vector<int>(kThreads, 0));
    }

    void serverListCopy()
    {
        TempSettings settings;
        auto console = startPeer(40);
        ManagerSession session;
        QVERIFY(startManager(settings, *console, {row("CON", 40), row("B", 41)}));
        NetworkAccessManager nam;
        ServerList mine;
        // Indexing creates the entry "gone", which must have disappeared afterwards: the copy
        // replaces the caller's list and does not merge into it.
        mine[QStringLiteral("gone")];
        nam.getServerList(mine);
        ServerList direct;
        NetWorkGetServerList(direct);
        QCOMPARE(mine.size(), std::size_t(2));
        QCOMPARE(mine.count(QStringLiteral("gone")), std::size_t(0));
        QCOMPARE(mine.begin()->first, direct.begin()->first);
        QCOMPARE(mine.at(QStringLiteral("B")).begin()->ip, direct.at(QStringLiteral("B")).begin()->ip);
    }

    // Create fills the slot and returns the same pointer it was given. The object has no parent,
    // so nothing else deletes it; Delete also clears the slot, which makes a second call on it
    // harmless.
    void createAndDelete()
    {
        NetworkAccessManager *slot = nullptr;
        QCOMPARE(CreateNetworkAccessManager(&slot), &slot);
        QVERIFY(slot != nullptr);
        QVERIFY(slot->parent() == nullptr);
        DeleteNetworkAccessManager(&slot);
        QVERIFY(slot == nullptr);
        DeleteNetworkAccessManager(&slot);
        QVERIFY(slot == nullptr);
    }
};

QTEST_GUILESS_MAIN(NetworkAccessManagerTest)
#include "tst_networkaccessmanager.moc"
