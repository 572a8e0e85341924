// The client-data worker's passes against a fake cafe of two servers, and the
// state of one machine.
#include "common/CafeFixture.h"
#include "common/ListCompare.h"
#include "common/Loopback.h"
#include "common/PooledLinks.h"
#include "common/Waits.h"

#include "ClientDataThObj.h"
#include "ClientInfoStore.h"
#include "ClientState.h"
#include "DbServiceManager.h"
#include "DynamicManager.h"
#include "ReplyProblemLog.h"

#include "connection/CommonUtil.h"
#include "connection/LNetWork.h"
#include "platform/Event.h"

#include <QtTest>

#include <mutex>

using testpeer::Service;
using testpeer::cafe::LiveConnection;
using testpeer::cafe::OnlineMachine;

namespace {

const QString kConsole = loopback::address(1);
const QString kSecond = loopback::address(2);
constexpr qint64 kNow = 1800000000;

qint64 fixedNow()
{
    return kNow;
}

quint32 clientIp(int i)
{
    return CommonUtil::stringToIp(QStringLiteral("192.168.7.%1").arg(i));
}

} // namespace

// Records the worker's signals on the GUI thread, in order of arrival.
class SignalLog : public QObject
{
    Q_OBJECT
public:
    explicit SignalLog(ClientDataThObj *worker)
    {
        connect(worker, &ClientDataThObj::client_flush, this, [this](int v) { add(QStringLiteral("flush"), v); });
        connect(worker, &ClientDataThObj::client_online_num_flush, this,
                [this](int v) { add(QStringLiteral("online"), v); });
        connect(worker, &LThObj::_pretreatment, this, [this](int v) { add(QStringLiteral("pretreatment"), v); });
        connect(worker, &LThObj::_stoped, this, [this] { add(QStringLiteral("stopped"), 0); });
    }
    QList<QPair<QString, int>> events;
    int count(const QString &name) const
    {
        int n = 0;
        for (const auto &e : events)
            n += e.first == name ? 1 : 0;
        return n;
    }

private:
    void add(const QString &name, int value) { events.append({name, value}); }
};

class TestClientData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clientState_data();
    void clientState();
    void onePass();
    void pretreatmentNeverPauses_data();
    void pretreatmentNeverPauses();
    void unreachableConsole();

private:
    void seedCafe();
    void loadCaches();
    ClientDataThObj *worker() { return ClientDataThObj::instance(); }

    CafeFixture m_cafe;
    PooledLinks m_links;
};

void TestClientData::initTestCase()
{
    PooledLinks::configure();
    LNetWork::setReconnectIntervalsForTest(20, 20);
    SetClientStateClock(&fixedNow);
    worker()->setInterval(50);
}

void TestClientData::init()
{
    ReplyProblemLog::resetForTest();
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole, kSecond}, &error), qPrintable(error));
    // Each step waits on the network: the first that fails ends the set-up.
    seedCafe();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_links.start());
    QVERIFY(LNetWork::instance()->reload());
    loadCaches();
}

void TestClientData::cleanup()
{
    worker()->resetForTest();
    LNetWork::instance()->closeDbLinks();
    LNetWork::instance()->closeExtLinks();
    m_links.stop();
    m_cafe.tearDown();
    DbServiceManager::instance()->resetForTest();
    ClientInfoStore::instance()->resetForTest();
    DynamicManager::instance()->resetForTest();
}

// PC01 known to the diskless service with a live connection; PC02 known without
// one; PC03 known only as pc03 (with a live connection); PC04 online on srv2;
// the rest offline for various times.
void TestClientData::seedCafe()
{
    const QVector<QPair<QString, qint64>> clients = {
        {"PC01", kNow - 500000}, {"PC02", kNow - 10},     {"PC03", kNow - 500000}, {"PC04", kNow - 500000},
        {"PC05", kNow - 172799}, {"PC06", kNow - 172800}, {"PC07", 0},            {"PC08", kNow + 3600},
    };
    QVector<QVariantList> rows;
    for (const auto &c : clients)
        rows.append(testpeer::cafe::clientRow(c.first, quint32(c.second)));
    QString error;
    QVERIFY(testpeer::cafe::addClients(m_cafe.console(), rows, &error));
    QVERIFY(testpeer::cafe::addHardware(m_cafe.console(), {testpeer::cafe::hardwareRow(QStringLiteral("PC01"))}, &error));
    QVERIFY(testpeer::cafe::addDisklessClient(m_cafe.console(), QStringLiteral("PC01"), clientIp(1), &error));
    QVERIFY(testpeer::cafe::addDisklessClient(m_cafe.console(), QStringLiteral("PC02"), clientIp(2), &error));
    QVERIFY(testpeer::cafe::addDisklessClient(m_cafe.console(), QStringLiteral("pc03"), clientIp(3), &error));
    LiveConnection one;
    one.clientip = clientIp(1);
    LiveConnection three;
    three.clientip = clientIp(3);
    testpeer::cafe::serveStatistics(m_cafe.peer(0), 100, {one});
    testpeer::cafe::serveStatistics(m_cafe.peer(1), 100, {three});
    testpeer::cafe::serveOnlineMachines(m_cafe.peer(0), {});
    testpeer::cafe::serveOnlineMachines(m_cafe.peer(1), {{QStringLiteral("PC04"), 1, 10}});
}

// What the login step does after an accepted login.
void TestClientData::loadCaches()
{
    QVERIFY(DbServiceManager::instance()->load());
    ClientInfoStore::instance()->load();
    platform::Event never;
    QVERIFY(DynamicManager::instance()->refreshClientStatistics(&never));
    QVERIFY(DbServiceManager::instance()->refreshOnlineMachines(&never));
}

void TestClientData::clientState_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<qint64>("offlinetime");
    QTest::addColumn<int>("state");
    QTest::newRow("diskless with a live connection") << "PC01" << kNow - 500000 << 0;
    QTest::newRow("diskless, no connection, recent") << "PC02" << kNow - 10 << 1;
    QTest::newRow("other letter case in diskless") << "PC03" << kNow - 500000 << 2;
    QTest::newRow("online on another server") << "PC04" << kNow - 500000 << 0;
    QTest::newRow("one second short of 48 h") << "PC05" << kNow - 172799 << 1;
    QTest::newRow("exactly 48 h") << "PC06" << kNow - 172800 << 2;
    QTest::newRow("offlinetime 0") << "PC07" << qint64(0) << 2;
    QTest::newRow("in the future") << "PC08" << kNow + 3600 << 1;
    QTest::newRow("unknown everywhere") << "PC99" << kNow - 1 << 1;
}

void TestClientData::clientState()
{
    QFETCH(QString, machine);
    QFETCH(qint64, offlinetime);
    QFETCH(int, state);
    ClientRecord client;
    client.MACHINE = machine;
    client.offlinetime = quint32(offlinetime);
    QCOMPARE(GetClientState(client), state);
}

void TestClientData::onePass()
{
    SignalLog log(worker());
    // The caches start empty, as before the worker's first pass.
    DynamicManager::instance()->resetForTest();
    for (int i = 0; i < m_cafe.size(); ++i)
        m_cafe.peer(i).clearRequests();
    worker()->start();
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("online")) >= 1, kLoadedWaitMs);
    worker()->pause();
    COMPARE_LISTS(log.events.mid(0, 2), (QList<QPair<QString, int>>{{"flush", 0}, {"online", 2}}));
    const ClientMap table = worker()->clientsCopy();
    QCOMPARE(table.size(), 8);
    QCOMPARE(table[QStringLiteral("PC01")].hardware.cpu, QStringLiteral("i5-12400F"));
    QVERIFY(table[QStringLiteral("PC02")].hardware.MACHINE.isEmpty());
    {
        std::lock_guard<std::mutex> lock(worker()->clientsLock());
        QCOMPARE(worker()->clients()->keys(), table.keys());
    }
    // The pass asked each server's diskless and management services once.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(m_cafe.peer(i).requests([](const testpeer::Request &r) { return r.command == 14; }).size() >= 1);
        QVERIFY(m_cafe.peer(i).requests([](const testpeer::Request &r) {
                                   return r.command == 16 && r.portId.service == Service::Management;
                               }).size() >= 1);
    }
    QVERIFY(CafeFixture::statements(m_cafe.console(), Service::Diskless).contains(
        QStringLiteral("select count(*) from tClient")));
}

void TestClientData::pretreatmentNeverPauses_data()
{
    QTest::addColumn<bool>("afterStart");
    QTest::newRow("before start") << false;
    QTest::newRow("after the first pass") << true;
}

void TestClientData::pretreatmentNeverPauses()
{
    QFETCH(bool, afterStart);
    SignalLog log(worker());
    if (!afterStart)
        worker()->startPretreatment();
    worker()->start();
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("online")) >= 1, kLoadedWaitMs);
    if (afterStart)
        worker()->startPretreatment();
    const int seen = log.count(QStringLiteral("flush"));
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("flush")) >= seen + 2, kLoadedWaitMs);
    QCOMPARE(log.count(QStringLiteral("pretreatment")), 1);
    QCOMPARE(log.count(QStringLiteral("stopped")), 0);
    for (const auto &e : log.events) {
        if (e.first == QLatin1String("pretreatment"))
            QCOMPARE(e.second, 1);
    }
    QCOMPARE(worker()->state(), int(LThObj::Run));
}

void TestClientData::unreachableConsole()
{
    SignalLog log(worker());
    m_cafe.stopPeers();
    worker()->start();
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("online")) >= 2, kLoadedWaitMs);
    worker()->pause();
    for (const auto &e : log.events) {
        if (e.first == QLatin1String("flush"))
            QCOMPARE(e.second, -1);
        if (e.first == QLatin1String("online"))
            QCOMPARE(e.second, 0);
    }
    std::lock_guard<std::mutex> lock(worker()->clientsLock());
    QVERIFY(worker()->clients()->isEmpty());
}

QTEST_GUILESS_MAIN(TestClientData)
#include "tst_clientdata.moc"
