// One pooled link against a fake service: the pool, the turn, keepalives and failures.
#include "common/LinkTestSupport.h"
#include "common/ListCompare.h"
#include "common/Waits.h"

#include "MessagePacket.h"
#include "NetWorkImp.h"
#include "SocketPrimitives.h"

#include <QtEndian>
#include <QtTest>

#include <thread>
#include <vector>

using namespace linktest;
using testpeer::Faults;
using testpeer::Reply;
using testpeer::Request;
using testpeer::Service;

// Lets Faults pass through QVariant, which is how a test data column carries a value from its
// _data function to QFETCH.
Q_DECLARE_METATYPE(testpeer::Faults)

namespace {

// The keepalive round, callable from the test while the link's own thread sleeps.
class ProbeLink : public NetWorkImp
{
public:
    // The thread calls through this class's vtable: it ends before the class goes.
    ~ProbeLink() override { Stop(); }
    using NetWorkImp::OnTimer;
};

constexpr quint16 kGameMgrExtern = 7000;
constexpr quint32 kKeepalive = 1;

// The port is given in host order and turned to network order here, so callers write 7000 as it
// reads. The keepalive command is a parameter of its own: the link is told it and does not derive
// it from the port.
bool connectTo(NetWorkImp &link, const testpeer::TestPeer &peer, quint8 count,
               quint32 keepalive = kKeepalive, quint16 port = kGameMgrExtern)
{
    return link.Connect(QStringLiteral("S"), peer.addressValue(), qToBigEndian(port), keepalive, 4, count);
}

// Returns the link's own result. As the tests below use it, 0 means the exchange went through, -1
// that there was no connection to pick, and -2 that an exchange failed.
int send(NetWorkImp &link, quint32 commandValue, QByteArray *reply = nullptr, int capacity = 65536)
{
    const QByteArray request = bareRequest(commandValue);
    QByteArray buffer(capacity, '\0');
    const int r = link.Request(request.constData(), request.size(), buffer.data(), capacity);
    if (reply)
        *reply = buffer;
    return r;
}

// Keeps the order of the peer's log and leaves nothing out, keepalives included. That makes the
// list a record of whose turn it was at each step.
QVector<quint64> connectionsOf(const testpeer::TestPeer &peer)
{
    QVector<quint64> ids;
    for (const Request &r : peer.requests())
        ids << r.connectionId;
    return ids;
}

} // namespace

// Each test checks a link from two sides: by what its calls return and LiveCount reports, and by
// what the peer logged or still holds open. The peers get addresses that no other row or test here
// uses, so a late connection cannot be counted by the wrong one.
class NetWorkImpTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The link's own keepalive stays out of the way unless a test wants it.
        NetWorkImp::SetKeepaliveIntervalForTest(600000);
    }
    // Runs after each data row, a failed one too. The interval and the step are static settings
    // that outlive the link, so a test that shortened them would otherwise change the next one.
    void cleanup()
    {
        NetWorkImp::SetKeepaliveIntervalForTest(600000);
        // The step scales how long an exchange waits for a silent peer: steps of 20 ms give up
        // after about 200 ms, steps of 1000 ms after about 10 s.
        SetSocketIdleStepForTest(1000);
    }

    void connectOpensThePool_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("live");
        QTest::newRow("one") << loopback::address(1) << 1 << true << true << 1;
        QTest::newRow("three") << loopback::address(2) << 3 << true << true << 3;
        // Asking for no connections counts as a failed connect even though the service listens.
        QTest::newRow("none asked") << loopback::address(3) << 0 << true << false << 0;
        QTest::newRow("refused") << loopback::address(4) << 3 << false << false << 0;
    }
    void connectOpensThePool()
    {
        QFETCH(QString, address);
        QFETCH(int, count);
        QFETCH(bool, listening);
        QFETCH(bool, connected);
        QFETCH(int, live);
        auto peer = startPeer(address);
        // The port has to be shut before Connect, which would otherwise find it open.
        if (!listening)
            QVERIFY(peer->stopListening(Service::GameManager, testpeer::PortKind::Extern));
        NetWorkImp link;
        QCOMPARE(connectTo(link, *peer, quint8(count)), connected);
        QCOMPARE(int(link.LiveCount()), live);
        // Polled, because a connect can succeed on this side before the peer has accepted and
        // counted the connection.
        QTRY_COMPARE_WITH_TIMEOUT(peer->openConnections(), live, kLoadedWaitMs);
        QCOMPARE(send(link, 0x500), connected ? 0 : -1);
    }

    void keepaliveIsABareHeader_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<quint32>("keepalive");
        // All three rows connect to the same port, so a difference in the packets can come only
        // from the value handed to Connect.
        QTest::newRow("dbtport") << loopback::address(10) << 0x101u;
        QTest::newRow("vservice externtport") << loopback::address(11) << 0u;
        QTest::newRow("other externtport") << loopback::address(12) << 1u;
    }
    void keepaliveIsABareHeader()
    {
        QFETCH(QString, address);
        QFETCH(quint32, keepalive);
        auto peer = startPeer(address);
        // Set before the link exists, so that none of its waits can have begun with the 600000 ms
        // of the other tests.
        NetWorkImp::SetKeepaliveIntervalForTest(20);
        NetWorkImp link;
        QVERIFY(connectTo(link, *peer, 1, keepalive));
        QVERIFY(peer->waitForRequests(3, testpeer::RequestMatch(), kLoadedWaitMs));
        testpeer::wire::Header expected;
        expected.command = keepalive;
        // Nothing but keepalives is sent here, so each logged packet must match. Comparing whole
        // packets also catches a body or any other header field that is set.
        for (const Request &r : peer->requests())
            QCOMPARE(r.packet, testpeer::wire::headerBytes(expected));
        QCOMPARE(int(link.LiveCount()), 1);
    }

    // Requests and keepalives share one turn over the pool.
    void roundRobinWithKeepaliveTakingTurns()
    {
        auto peer = startPeer(20);
        ProbeLink link;
        QVERIFY(connectTo(link, *peer, 3));
        QCOMPARE(send(link, 0x500), 0);
        QCOMPARE(send(link, 0x500), 0);
        // Called by hand between requests, so the keepalive takes the third turn at a known place
        // in the log. With the link's own timer the place would vary.
        QVERIFY(link.OnTimer());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(send(link, 0x500), 0);

        const QVector<Request> log = peer->requests();
        QCOMPARE(log.size(), 7);
        QCOMPARE(log[2].command, kKeepalive);
        const quint64 a = log[0].connectionId, b = log[1].connectionId, c = log[2].connectionId;
        // Without this check a pool that used one connection for everything would pass the order
        // check below.
        QVERIFY(a != b && b != c && a != c);
        // Two requests take a and b, the keepalive takes c, and the next four requests go a, b, c,
        // a. Had the keepalive kept a turn of its own, the third entry would be a different
        // connection or the fourth would be c.
        COMPARE_LISTS(connectionsOf(*peer), (QVector<quint64>{a, b, c, a, b, c, a}));
    }

    void failingKeepaliveClosesItsConnection_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("reply"); // 0 handler none, 1 bare status 1, 2 longer than 40
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<bool>("kept");
        Faults none;
        Faults wrongEcho;
        wrongEcho.wrongEcho = true;
        Faults closes;
        closes.closeAfterRequest = true;
        Faults silent;
        silent.silent = true;
        QTest::newRow("echoed") << loopback::address(30) << 0 << none << true;
        QTest::newRow("status 1") << loopback::address(31) << 1 << none << false;
        // A keepalive reply has room for 40 bytes, so even the three bytes of "abc" make it too
        // long.
        QTest::newRow("longer than 40") << loopback::address(32) << 2 << none << false;
        QTest::newRow("other command") << loopback::address(33) << 0 << wrongEcho << false;
        QTest::newRow("peer closes") << loopback::address(34) << 0 << closes << false;
        QTest::newRow("silent") << loopback::address(35) << 0 << silent << false;
    }
    // A keepalive is judged more strictly than a request: status 1 and a wrong echo close the
    // connection here, while requestResults shows Request returning 0 for both and keeping it.
    void failingKeepaliveClosesItsConnection()
    {
        QFETCH(QString, address);
        QFETCH(int, reply);
        QFETCH(Faults, faults);
        QFETCH(bool, kept);
        // Short steps only where the exchange must time out: a reply on a
        // loaded machine may take longer than 200 ms.
        SetSocketIdleStepForTest(faults.silent ? 20 : 1000);
        auto peer = startPeer(address);
        if (reply == 1)
            peer->setHandler(kKeepalive, [](const Request &) { return Reply::bare(1); });
        if (reply == 2)
            peer->setHandler(kKeepalive, [](const Request &) { return Reply::message("abc"); });
        // Limited to the keepalive, so the 0x500 sent afterwards shows the state of the pool and
        // not a second fault.
        faults.when = command(kKeepalive);
        peer->setFaults(faults);

        ProbeLink link;
        QVERIFY(connectTo(link, *peer, 1));
        // True even in the rows where the exchange fails: the result says that there was a
        // connection to try, not that it answered.
        QVERIFY(link.OnTimer());
        if (kept) {
            QCOMPARE(send(link, 0x500), 0);
            QVERIFY(link.OnTimer());
            QCOMPARE(int(link.LiveCount()), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(peer->openConnections(), 0, kLoadedWaitMs);
            // the next pick drops the dead slot: nothing left
            QCOMPARE(send(link, 0x500), -1);
            // Read after the request on purpose. A closed connection keeps its slot in the count
            // until a pick comes across it, so before that request the count would still be 1.
            QCOMPARE(int(link.LiveCount()), 0);
            QVERIFY(!link.OnTimer());
        }
    }

    // The link reports only whether the exchange went through; echo checks are the caller's.
    void requestResults_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("live");
        Faults none;
        Faults wrongEcho;
        wrongEcho.wrongEcho = true;
        Faults error;
        error.errorStatus = 1;
        error.errorText = QStringLiteral("no such table");
        Faults closes;
        closes.closeAfterRequest = true;
        Faults half;
        half.closeMidReply = true;
        Faults silent;
        silent.silent = true;
        Faults oversize;
        oversize.oversizeReply = true;
        QTest::newRow("echoed") << loopback::address(40) << none << 0 << 1;
        // The reply arrived whole, which is enough at this level. The manager's entry functions
        // turn the same reply into -2.
        QTest::newRow("other command") << loopback::address(41) << wrongEcho << 0 << 1;
        QTest::newRow("error status") << loopback::address(42) << error << 0 << 1;
        // From here on no complete reply reaches the buffer. The stream can no longer be matched
        // to requests, so the connection is given up along with the result -2.
        QTest::newRow("peer closes") << loopback::address(43) << closes << -2 << 0;
        QTest::newRow("half a reply") << loopback::address(44) << half << -2 << 0;
        QTest::newRow("silent") << loopback::address(45) << silent << -2 << 0;
        QTest::newRow("longer than the buffer") << loopback::address(46) << oversize << -2 << 0;
    }
    void requestResults()
    {
        QFETCH(QString, address);
        QFETCH(Faults, faults);
        QFETCH(int, result);
        QFETCH(int, live);
        // Short steps only where the exchange must time out: a reply on a
        // loaded machine may take longer than 200 ms.
        SetSocketIdleStepForTest(faults.silent ? 20 : 1000);
        auto peer = startPeer(address);
        // The fault leaves 0x501 alone, so the second request gives -1 only if the pool is really
        // empty.
        faults.when = command(0x500);
        peer->setFaults(faults);
        ProbeLink link;
        QVERIFY(connectTo(link, *peer, 1));
        QCOMPARE(send(link, 0x500), result);
        // a failed exchange closed the only connection: the next pick finds none
        QCOMPARE(send(link, 0x501), live == 1 ? 0 : -1);
        QCOMPARE(int(link.LiveCount()), live);
        QCOMPARE(link.OnTimer(), live == 1);
    }

    // Slot 1 died: its turn goes to the connection of the last slot.
    void deadSlotTakesTheLastConnection()
    {
        auto peer = startPeer(50);
        ProbeLink link;
        QVERIFY(connectTo(link, *peer, 3));
        // One full round, so that ids holds the connections in slot order: a in slot 0, b in slot
        // 1, c in slot 2.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(send(link, 0x500), 0);
        const QVector<quint64> ids = connectionsOf(*peer);
        const quint64 a = ids[0], b = ids[1], c = ids[2];
        Faults closes;
        closes.closeAfterRequest = true;
        closes.when = [b](const Request &r) { return r.connectionId == b; };
        // One hit is enough to kill b.
        closes.count = 1;
        peer->setFaults(closes);
        QCOMPARE(send(link, 0x500), 0);  // a
        QCOMPARE(send(link, 0x500), -2); // b fails and is closed
        // Still 3: closing b does not free its slot. That happens when the turn next reaches it.
        QCOMPARE(int(link.LiveCount()), 3);
        peer->clearRequests();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(send(link, 0x500), 0);
        QCOMPARE(int(link.LiveCount()), 2);
        // c has its own turn in slot 2, then a in slot 0. Slot 1 is found dead and c moves into
        // it, so c goes again, and with two slots left a follows. Fewer than three requests would
        // not reach the dead slot.
        COMPARE_LISTS(connectionsOf(*peer), (QVector<quint64>{c, a, c, a}));
    }

    // Many threads on a small pool: each reply belongs to its own request.
    void concurrentRequestsNeverShareAConnection()
    {
        auto peer = startPeer(60);
        peer->setHandler(0x600, [](const Request &r) { return Reply::message(r.message); });
        // At 2 ms the keepalives compete with the six threads for the three connections all
        // through the test.
        NetWorkImp::SetKeepaliveIntervalForTest(2);
        NetWorkImp link;
        QVERIFY(connectTo(link, *peer, 3));
        constexpr int kThreads = 6;
        constexpr int kRounds = 40;
        // One counter for each thread, so no lock is needed. The workers only count, and the
        // comparison is made on the test's thread after the joins.
        std::vector<int> failures(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&link, &failures, t] {
                QByteArray reply(65536, '\0');
                for (int i = 0; i < kRounds; ++i) {
                    // No two requests share a body: with i below 40, t * 1000 + i is unique, and
                    // thread 2 in round 7 sends "2007" fifty times. A reply handed to the wrong
                    // thread, or mixed from two, cannot match.
                    const QByteArray body = QByteArray::number(t * 1000 + i).repeated(50);
                    const QByteArray request = BuildMessagePacket(0x600, 1, body);
                    const int r = link.Request(request.constData(), request.size(), reply.data(), reply.size());
                    if (r != 0 || ReadMessageBytes(reply) != body)
                        ++failures[std::size_t(t)];
                }
            });
        }
        for (std::thread &t : threads)
            t.join();
        COMPARE_LISTS(failures, std::vector<int>(kThreads, 0));
        QCOMPARE(int(link.LiveCount()), 3);
    }

    // A request that picked a connection which another exchange then closed must
    // not run on that descriptor.
    void requestAfterTheConnectionClosedFails()
    {
        auto peer = startPeer(70);
        Faults slowClose;
        // Holds the only connection for half a second, which gives the second request time to pick
        // it and wait behind the first.
        slowClose.delayMs = 500;
        slowClose.closeAfterRequest = true;
        slowClose.when = command(0x700);
        peer->setFaults(slowClose);
        NetWorkImp link;
        QVERIFY(connectTo(link, *peer, 1));
        int first = 1;
        int second = 1;
        std::thread t1([&] { first = send(link, 0x700); });
        // The second thread starts only once 0x700 is at the peer. Otherwise 0x701 could go first
        // and succeed on a healthy connection.
        QVERIFY(peer->waitForRequests(1, command(0x700)));
        std::thread t2([&] { second = send(link, 0x701); });
        t1.join();
        t2.join();
        QCOMPARE(first, -2);
        // Which one depends on timing: -2 when it had picked the connection before the close, -1
        // when it came to an empty pool.
        QVERIFY2(second == -1 || second == -2, qPrintable(QString::number(second)));
        QVERIFY(peer->requests(command(0x701)).isEmpty());
    }

    // The keepalive thread waits on a silent server for 10 s; destruction cuts it
    // short, well within that even on a loaded machine.
    void destructionWhileKeepaliveBlockedIsBounded()
    {
        auto peer = startPeer(80);
        Faults silent;
        silent.silent = true;
        peer->setFaults(silent);
        NetWorkImp::SetKeepaliveIntervalForTest(20);
        auto link = std::make_shared<NetWorkImp>();
        QVERIFY(connectTo(*link, *peer, 2));
        // Destroying the link any earlier could find its thread asleep between rounds, which would
        // not test the blocked wait.
        QVERIFY(peer->waitForRequests(1, command(kKeepalive)));
        // Moving the pointer leaves the test without a reference, so the reset runs the destructor
        // inside the timed call. The limit of 8 s lies below the 10 s that waiting out the
        // exchange would take.
        QVERIFY(finishesWithin(8000, [l = std::move(link)]() mutable { l.reset(); }));
        QTRY_COMPARE_WITH_TIMEOUT(peer->openConnections(), 0, kLoadedWaitMs);
    }
};

QTEST_GUILESS_MAIN(NetWorkImpTest)
#include "tst_networkimp.moc"
