// The console heartbeat against a test peer on loopback, alone and as the
// main window runs it.
#include "common/Loopback.h"
#include "common/TempSettings.h"
#include "common/Waits.h"

#include "common/ThreadNames.h"
#include "connection/ConfigFile.h"
#include "connection/SocketPrimitives.h"
#include "resources/BlResources.h"
#include "shell/ConsoleHeartbeat.h"
#include "gamedownload/data/SrcMgr.h"
#include "shell/MainWindow.h"
#include "testpeer/TestPeer.h"
#include "widgets/VnMessageBox.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace testpeer;

Q_DECLARE_METATYPE(testpeer::Faults)

namespace {

const QString kAddress = loopback::address(1);

// Building the window converts its pictures on Qt's own thread pool, which
// synchronises inside the uninstrumented Qt libraries: under ThreadSanitizer the
// window's tests would report Qt's internals, so the heartbeat alone runs there.
#if defined(__SANITIZE_THREAD__)
#define SKIP_WINDOW_UNDER_TSAN() QSKIP("the window needs Qt's thread pool, invisible to ThreadSanitizer")
#else
#define SKIP_WINDOW_UNDER_TSAN() (void)0
#endif

QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

// Written out by hand: magic "btr.", length 40, command 0, flag 6, version 256, status 0.
QByteArray expectedRequest()
{
    return QByteArray("btr.") + u32(40) + u32(0) + u32(6) + u32(256) + u32(0) + QByteArray(16, '\0');
}

bool isHeartbeat(const Request &r)
{
    return r.portId == PortId{Service::Management, PortKind::Extern} && r.command == 0 && r.flag == 6;
}

QVector<quint64> connectionIds(const QVector<Request> &requests)
{
    QVector<quint64> ids;
    for (const Request &r : requests)
        ids << r.connectionId;
    return ids;
}

} // namespace

class TestConsoleHeartbeat : public QObject
{
    Q_OBJECT
private slots:
    // The window's game page starts the resource centre, which outlives the
    // window; the program stops it at its end, and so does the test, before
    // the connection layer it uses is gone.
    void cleanupTestCase() { SrcMgr::instance()->stopAll(); }
    void initTestCase();
    void init();
    void cleanup();
    void defaultInterval();
    void firstExchangeAtOnce();
    void repeatsOnOneConnection();
    void rebuiltAfterBadReply_data();
    void rebuiltAfterBadReply();
    void retriesWhileConsoleDown();
    void stopWakesBlockedExchange();
    void windowRunsHeartbeatAtConstruction();
    void cancelledExitKeepsHeartbeat();
    void windowHeartbeatEveryThreeSeconds();

private:
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<TestPeer> m_peer;
};

void TestConsoleHeartbeat::initTestCase()
{
    initBlResources();
    m_settings = std::make_unique<TempSettings>();
    QVERIFY(m_settings->isValid());
    QVERIFY(WriteConfigString(ConfigKey::ServerIp, kAddress));
    // Only the console's management port is needed; the rest take free ports.
    PeerConfig config(kAddress);
    config.setAllPorts(0);
    config.setPort(Service::Management, PortKind::Extern, ConsoleHeartbeat::kPort);
    m_peer = std::make_unique<TestPeer>(config);
    QString error;
    QVERIFY2(m_peer->start(&error), qPrintable(error));
}

void TestConsoleHeartbeat::init()
{
    m_peer->clearFaults();
    m_peer->clearRequests();
    QVERIFY(m_peer->resumeListening());
}

void TestConsoleHeartbeat::cleanup()
{
    ConsoleHeartbeat::setIntervalForTest(0);
    SetSocketIdleStepForTest(1000);
    VnMessageBox::setAnswerHandlerForTest({});
    m_peer->dropConnections();
    // The next test starts only when no exchange of this one can still reach the peer.
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->openConnections(), 0, kLoadedWaitMs);
}

// The first test: nothing has set an interval yet.
void TestConsoleHeartbeat::defaultInterval()
{
    QCOMPARE(ConsoleHeartbeat().intervalMs(), 3000);
    ConsoleHeartbeat::setIntervalForTest(200);
    QCOMPARE(ConsoleHeartbeat().intervalMs(), 200);
    ConsoleHeartbeat::setIntervalForTest(0);
    QCOMPARE(ConsoleHeartbeat().intervalMs(), 3000);
}

void TestConsoleHeartbeat::firstExchangeAtOnce()
{
    // With a ten-minute interval only the first cycle can come within the wait.
    ConsoleHeartbeat::setIntervalForTest(600000);
    ConsoleHeartbeat heartbeat;
    heartbeat.start();
    QVERIFY(m_peer->waitForRequests(1, isHeartbeat, kLoadedWaitMs));
    const Request first = m_peer->requests().first();
    QCOMPARE(first.packet, expectedRequest());
    QCOMPARE(ConsoleHeartbeat::request(), expectedRequest());
    QCOMPARE(first.port, quint16(8000));
    QVERIFY(threadnames::current().contains(QStringLiteral("heartbeat"))); // named before it sends
    heartbeat.stop(); // wakes the ten-minute wait
    QVERIFY(!heartbeat.isRunning());
    QCOMPARE(m_peer->requests().size(), 1);
}

void TestConsoleHeartbeat::repeatsOnOneConnection()
{
    ConsoleHeartbeat::setIntervalForTest(200);
    ConsoleHeartbeat heartbeat;
    heartbeat.start();
    QVERIFY(m_peer->waitForRequests(4, isHeartbeat, kLoadedWaitMs));
    heartbeat.stop();
    const QVector<Request> requests = m_peer->requests();
    for (const Request &r : requests) {
        QCOMPARE(r.packet, expectedRequest());
        QCOMPARE(r.connectionId, requests.first().connectionId);
    }
}

void TestConsoleHeartbeat::rebuiltAfterBadReply_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<bool>("rebuilt");
    Faults none;
    QTest::newRow("echoed reply keeps the connection") << none << false;
    Faults wrongEcho;
    wrongEcho.wrongEcho = true;
    wrongEcho.count = 1;
    QTest::newRow("other command") << wrongEcho << true;
    Faults status;
    status.errorStatus = 5;
    status.errorText = QStringLiteral("busy");
    status.count = 1;
    QTest::newRow("error status and text") << status << true;
    Faults oversize;
    oversize.oversizeReply = true;
    oversize.count = 1;
    QTest::newRow("reply longer than the buffer") << oversize << true;
    Faults closed;
    closed.closeAfterRequest = true;
    closed.count = 1;
    QTest::newRow("closed without reply") << closed << true;
    Faults half;
    half.closeMidReply = true;
    half.count = 1;
    QTest::newRow("closed mid reply") << half << true;
}

void TestConsoleHeartbeat::rebuiltAfterBadReply()
{
    QFETCH(Faults, faults);
    QFETCH(bool, rebuilt);
    m_peer->setFaults(Service::Management, PortKind::Extern, faults);
    ConsoleHeartbeat::setIntervalForTest(200);
    ConsoleHeartbeat heartbeat;
    heartbeat.start();
    QVERIFY(m_peer->waitForRequests(3, isHeartbeat, kLoadedWaitMs));
    heartbeat.stop();
    const QVector<quint64> ids = connectionIds(m_peer->requests());
    QCOMPARE(ids[0] != ids[1], rebuilt);
    QCOMPARE(ids[1], ids[2]); // the new connection is kept once it answers well
}

void TestConsoleHeartbeat::retriesWhileConsoleDown()
{
    QVERIFY(m_peer->stopListening(Service::Management, PortKind::Extern));
    ConsoleHeartbeat::setIntervalForTest(100);
    ConsoleHeartbeat heartbeat;
    heartbeat.start();
    QVERIFY(!m_peer->waitForRequests(1, RequestMatch(), 400)); // a few refused cycles
    QVERIFY(m_peer->resumeListening(Service::Management, PortKind::Extern));
    QVERIFY(m_peer->waitForRequests(2, isHeartbeat, kLoadedWaitMs));
    heartbeat.stop();
}

void TestConsoleHeartbeat::stopWakesBlockedExchange()
{
    // Unanswered, an exchange would wait ten idle steps of a minute each.
    SetSocketIdleStepForTest(60000);
    Faults silent;
    silent.silent = true;
    m_peer->setFaults(Service::Management, PortKind::Extern, silent);
    auto heartbeat = std::make_unique<ConsoleHeartbeat>();
    heartbeat->start();
    QVERIFY(m_peer->waitForRequests(1, isHeartbeat, kLoadedWaitMs));

    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        heartbeat->stop();
        stopped = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(stopped, 30000);
    stopper.join();
    QVERIFY(!heartbeat->isRunning());
}

void TestConsoleHeartbeat::windowRunsHeartbeatAtConstruction()
{
    SKIP_WINDOW_UNDER_TSAN();
    ConsoleHeartbeat::setIntervalForTest(600000);
    auto window = std::make_unique<MainWindow>(nullptr, MainWindowServices());
    QVERIFY(m_peer->waitForRequests(1, isHeartbeat, kLoadedWaitMs));
    QCOMPARE(m_peer->requests().first().packet, expectedRequest());
    window.reset(); // ends the heartbeat thread, which waits out no interval
    QCOMPARE(m_peer->requests().size(), 1);
}

void TestConsoleHeartbeat::cancelledExitKeepsHeartbeat()
{
    SKIP_WINDOW_UNDER_TSAN();
    ConsoleHeartbeat::setIntervalForTest(200);
    bool stopCalled = false;
    bool exitCalled = false;
    MainWindowServices services;
    services.stopResourceCentre = [&] { stopCalled = true; };
    services.endProcess = [&](int) { exitCalled = true; };
    MainWindow window(nullptr, services);
    window.show();
    QVERIFY(m_peer->waitForRequests(1, isHeartbeat, kLoadedWaitMs));

    VnMessageBox::setNextAnswerForTest(0);
    QVERIFY(!window.close());
    const int before = m_peer->requests().size();
    QVERIFY(m_peer->waitForRequests(before + 2, isHeartbeat, kLoadedWaitMs));
    QVERIFY(window.isVisible());
    QVERIFY(!stopCalled);
    QVERIFY(!exitCalled);
}

// The window's heartbeat with the interval it has in the program: a cycle at
// once, the next one 3000 ms after it (the peer's clock; a loaded machine only
// makes the gap longer).
void TestConsoleHeartbeat::windowHeartbeatEveryThreeSeconds()
{
    SKIP_WINDOW_UNDER_TSAN();
    auto window = std::make_unique<MainWindow>(nullptr, MainWindowServices());
    QVERIFY(m_peer->waitForRequests(2, isHeartbeat, kLoadedWaitMs));
    window.reset();
    const QVector<Request> beats = m_peer->requests(isHeartbeat);
    const qint64 gap = beats[0].time.msecsTo(beats[1].time);
    QVERIFY2(gap >= 2900, qPrintable(QStringLiteral("%1 ms between the first two heartbeats").arg(gap)));
    QCOMPARE(beats[1].connectionId, beats[0].connectionId);
}

QTEST_MAIN(TestConsoleHeartbeat)
#include "tst_consoleheartbeat.moc"
