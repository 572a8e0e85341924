// What the pooled links leave behind: the logger at the end of a run, links
// after a failed login, the console server's links first, and a connection
// whose reply did not answer its request.
#include "common/LinkTestSupport.h"
#include "common/UnansweredHost.h"
#include "common/Waits.h"

#include "CLogger.h"
#include "NetWork.h"
#include "NetWorkImp.h"
#include "NetWorkMgr.h"

#include <QDeadlineTimer>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace linktest;

namespace {

const QString kConsole = loopback::address(1);

constexpr quint32 kProbeCommand = 0x500;

int ext(const QString &server, int service)
{
    const QByteArray request = bareRequest(kProbeCommand);
    QByteArray reply(65536, '\0');
    return NetWorkRequestExt(server, quint8(service), request.constData(), request.size(), reply.data(),
                             reply.size());
}

// Repeats the request every 20 ms until it gives 0 or the wait's limit passed.
int extUntilAnswered(const QString &server, int service)
{
    const QDeadlineTimer deadline(kLoadedWaitMs);
    int result = ext(server, service);
    while (result != 0 && !deadline.hasExpired()) {
        QTest::qWait(20);
        result = ext(server, service);
    }
    return result;
}

// The connection of each logged probe request, in order.
QVector<quint64> probeConnections(const testpeer::TestPeer &peer)
{
    QVector<quint64> connections;
    for (const testpeer::Request &r : peer.requests(command(kProbeCommand)))
        connections << r.connectionId;
    return connections;
}

} // namespace

class TestLinkLifetime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        NetWorkMgr::SetTimingForTest(50, 3600000);
        NetWorkImp::SetKeepaliveIntervalForTest(60000);
    }

    // Servers that drop connection attempts, listed before the console server,
    // never hold up its links: the run is ready, and the console answers, long
    // before the others' attempts are through.
    void consoleLinksComeFirst()
    {
        TempSettings settings;
        QVERIFY(settings.setServerIp(kConsole));
        auto console = startPeer(kConsole);
        UnansweredHost deadA(loopback::address(20));
        UnansweredHost deadB(loopback::address(21));
        QVERIFY(deadA.ok() && deadB.ok());
        QVERIFY(console->seedIpMgr({row(QStringLiteral("A1"), loopback::address(20)),
                                    row(QStringLiteral("A2"), loopback::address(21)),
                                    row(QStringLiteral("CON"), kConsole)}));
        ManagerSession session;
        QCOMPARE(NetWorkInit(), 0);
        // Within the login's own wait; the other two cost six seconds a port kind.
        QCOMPARE(NetWorkWaitConsoleReady(10000), 0);
        QCOMPARE(ext(QStringLiteral("CON"), 8), 0);
        QCOMPARE(ext(QStringLiteral("CON"), 9), 0);
        QCOMPARE(ext(QStringLiteral("A1"), 8), -1);
    }

    // A worker pass that timed out may still be writing a line while the run
    // ends: the logger goes only after that line.
    void loggerOutlivesTheLinesBeingWritten()
    {
        TempSettings settings;
        QVERIFY(settings.setServerIp(kConsole));
        auto peer = startPeer(kConsole);
        ManagerSession session;

        std::atomic<bool> done{false};
        std::atomic<int> lines{0};
        std::thread writer([&] {
            while (!done.load()) {
                liblog::CLogger::Log(liblog::Error, QStringLiteral("a pass that timed out"));
                ++lines;
            }
        });
        for (int run = 0; run < 30; ++run) {
            QCOMPARE(NetWorkInit(), 0);
            const int seen = lines.load();
            QTRY_VERIFY_WITH_TIMEOUT(lines.load() > seen, kLoadedWaitMs);
            NetWorkUninit();
        }
        done.store(true);
        writer.join();
        QVERIFY(settings.logText().contains(QStringLiteral("[Error] a pass that timed out")));
    }

    // The bytes that follow a reply that answered another request belong to no
    // request: the connection goes, and the next request takes a fresh one.
    void replyThatDoesNotEchoClosesItsConnection()
    {
        TempSettings settings;
        QVERIFY(settings.setServerIp(kConsole));
        auto peer = startPeer(kConsole);
        QVERIFY(peer->seedIpMgr({row(QStringLiteral("CON"), kConsole)}));
        ManagerSession session;
        QCOMPARE(NetWorkInit(), 0);
        QCOMPARE(NetWorkWaitReady(kLoadedWaitMs), 0);
        QCOMPARE(ext(QStringLiteral("CON"), 8), 0);

        testpeer::Faults wrongEcho;
        wrongEcho.wrongEcho = true;
        wrongEcho.when = command(kProbeCommand);
        wrongEcho.count = 1;
        peer->setFaults(testpeer::Service::Management, testpeer::PortKind::Extern, wrongEcho);
        QCOMPARE(ext(QStringLiteral("CON"), 8), -2);
        QCOMPARE(extUntilAnswered(QStringLiteral("CON"), 8), 0);

        const QVector<quint64> connections = probeConnections(*peer);
        QVERIFY(connections.size() >= 3);
        QCOMPARE(connections[1], connections[0]);
        QVERIFY2(connections.last() != connections[1], "the connection that gave a foreign reply was used again");
    }

    // Cloned servers in a chain of cafes carry the same name: after a failed
    // login to console A, a login to console B must reach B alone.
    void failedRunLeavesNoLinkBehind()
    {
        const QString consoleA = loopback::address(2);
        const QString consoleB = loopback::address(3);
        TempSettings settings;
        auto peerA = startPeer(consoleA);
        auto peerB = startPeer(consoleB);
        QVERIFY(peerA->seedIpMgr({row(QStringLiteral("CON"), consoleA)}));
        QVERIFY(peerB->seedIpMgr({row(QStringLiteral("CON"), consoleB)}));
        ManagerSession session;

        QVERIFY(settings.setServerIp(consoleA));
        QCOMPARE(NetWorkInit(), 0);
        QCOMPARE(NetWorkWaitReady(kLoadedWaitMs), 0);
        NetWorkUninit(); // the login to A failed
        ServerList left;
        NetWorkGetServerList(left);
        QVERIFY(left.empty());

        QVERIFY(settings.setServerIp(consoleB));
        QCOMPARE(NetWorkInit(), 0);
        QCOMPARE(NetWorkWaitReady(kLoadedWaitMs), 0);
        QCOMPARE(extUntilAnswered(QStringLiteral("CON"), 8), 0);
        QCOMPARE(peerB->requests(command(kProbeCommand)).size(), 1);
        QCOMPARE(peerA->requests(command(kProbeCommand)).size(), 0);
    }

    // A server listed at a new address gets new links; the old ones go.
    void linkIsNeverReusedForAnotherAddress()
    {
        const QString first = loopback::address(5);
        const QString second = loopback::address(6);
        TempSettings settings;
        QVERIFY(settings.setServerIp(kConsole));
        auto console = startPeer(kConsole);
        auto oldHome = startPeer(first);
        auto newHome = startPeer(second);
        QVERIFY(console->seedIpMgr({row(QStringLiteral("CON"), kConsole), row(QStringLiteral("SRV"), first)}));
        ManagerSession session;
        QCOMPARE(NetWorkInit(), 0);
        QCOMPARE(NetWorkWaitReady(kLoadedWaitMs), 0);
        QCOMPARE(ext(QStringLiteral("SRV"), 8), 0);
        QCOMPARE(oldHome->requests(command(kProbeCommand)).size(), 1);

        QVERIFY(console->exec(testpeer::Service::Management, QStringLiteral("delete from tIpMgr where server='SRV'")));
        QVERIFY(console->seedIpMgr({row(QStringLiteral("SRV"), second)}));
        console->clearRequests();
        NetWorkRefreshServerList();
        QVERIFY(console->waitForRequests(1, isListRead()));
        int answered = 0;
        const QDeadlineTimer deadline(kLoadedWaitMs);
        while (!deadline.hasExpired() && newHome->requests(command(kProbeCommand)).isEmpty()) {
            if (ext(QStringLiteral("SRV"), 8) == 0)
                ++answered;
            QTest::qWait(20);
        }
        QCOMPARE(newHome->requests(command(kProbeCommand)).size(), 1);
        // At most the requests sent before the tick that read the list went on
        // to apply it reached the old address.
        QVERIFY(oldHome->requests(command(kProbeCommand)).size() <= 1 + answered);
        const int before = oldHome->requests(command(kProbeCommand)).size();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(ext(QStringLiteral("SRV"), 8), 0);
        QCOMPARE(oldHome->requests(command(kProbeCommand)).size(), before);
    }
};

QTEST_GUILESS_MAIN(TestLinkLifetime)
#include "tst_linklifetime.moc"
