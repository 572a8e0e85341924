// What the pooled links leave behind: the logger at the end of a run, links
// after a failed login, the console server's links first, and a connection
// whose reply did not answer its request. Loopback range 127.11.1.x.
#include "LinkTestSupport.h"

#include "CLogger.h"
#include "NetWork.h"
#include "NetWorkImp.h"
#include "NetWorkMgr.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace linktest;

namespace {

const QString kConsole = QStringLiteral("127.11.1.1");

// Ends the manager's run (and forgets its links) before the peers go.
struct ManagerSession
{
    ~ManagerSession() { NetWorkMgr::Instance().ResetForTest(); }
};

constexpr quint32 kProbeCommand = 0x500;

int ext(const QString &server, int service)
{
    const QByteArray request = bareRequest(kProbeCommand);
    QByteArray reply(65536, '\0');
    return NetWorkRequestExt(server, quint8(service), request.constData(), request.size(), reply.data(),
                             reply.size());
}

// Repeats the request until it gives 0 or about five seconds passed.
int extUntilAnswered(const QString &server, int service)
{
    int result = ext(server, service);
    for (int i = 0; i < 250 && result != 0; ++i) {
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

    // A worker pass that timed out may still be writing a line while the run
    // ends: the logger goes only after that line.
    void loggerOutlivesTheLinesBeingWritten()
    {
        SettingsDir settings;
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
            QTRY_VERIFY(lines.load() > seen);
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
        SettingsDir settings;
        QVERIFY(settings.setServerIp(kConsole));
        auto peer = startPeer(kConsole);
        QVERIFY(peer->seedIpMgr({row(QStringLiteral("CON"), kConsole)}));
        ManagerSession session;
        QCOMPARE(NetWorkInit(), 0);
        QCOMPARE(NetWorkWaitReady(10000), 0);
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
};

QTEST_GUILESS_MAIN(TestLinkLifetime)
#include "tst_linklifetime.moc"
