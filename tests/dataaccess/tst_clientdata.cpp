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

#include <memory>
#include <mutex>

using testpeer::Faults;
using PeerPort = testpeer::PortKind;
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
    void failedPassKeepsLastGoodData_data();
    void failedPassKeepsLastGoodData();
    void hardwareErrorKeepsLastHardware();
    void serverNotAskedKeepsItsMachines_data();
    void serverNotAskedKeepsItsMachines();
    void unchangedPassKeepsTheTables_data();
    void unchangedPassKeepsTheTables();

private:
    void seedCafe();
    void loadCaches();
    ClientDataThObj *worker() { return ClientDataThObj::instance(); }

    CafeFixture m_cafe;
    PooledLinks m_links;
    // One log for the whole run: a receiver destroyed while the worker's thread
    // emits to it can leave Qt's slot object behind, so it outlives every pass.
    std::unique_ptr<SignalLog> m_log;
};

void TestClientData::initTestCase()
{
    PooledLinks::configure();
    LNetWork::setReconnectIntervalsForTest(20, 20);
    SetClientStateClock(&fixedNow);
    worker()->setInterval(50);
    m_log = std::make_unique<SignalLog>(worker());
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
    // The worker's thread has ended: what it sent is in the queue now.
    QCoreApplication::sendPostedEvents(m_log.get(), QEvent::MetaCall);
    m_log->events.clear();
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
    SignalLog &log = *m_log;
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
    SignalLog &log = *m_log;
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
    SignalLog &log = *m_log;
    m_cafe.stopPeers();
    worker()->start();
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("flush")) >= 2, kLoadedWaitMs);
    worker()->pause();
    for (const auto &e : log.events) {
        if (e.first == QLatin1String("flush"))
            QCOMPARE(e.second, -1);
    }
    // No list, no count: nothing read is no machine online.
    QCOMPARE(log.count(QStringLiteral("online")), 0);
    QVERIFY(worker()->lastGoodPass().isNull());
    std::lock_guard<std::mutex> lock(worker()->clientsLock());
    QVERIFY(worker()->clients()->isEmpty());
}

Q_DECLARE_METATYPE(testpeer::Faults)

namespace {

Faults fault(void (*set)(Faults &))
{
    Faults f;
    set(f);
    return f;
}

// The management service answers the statements holding `sql` with an error.
Faults errorFor(const QString &sql)
{
    Faults f;
    f.errorStatus = 1;
    f.errorText = QStringLiteral("database is locked");
    f.when = [sql](const testpeer::Request &r) { return r.sql.contains(sql); };
    return f;
}

} // namespace

void TestClientData::failedPassKeepsLastGoodData_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::newRow("silent") << fault([](Faults &f) { f.silent = true; });
    QTest::newRow("closed unanswered") << fault([](Faults &f) { f.closeAfterRequest = true; });
    QTest::newRow("cut mid-reply") << fault([](Faults &f) { f.closeMidReply = true; });
    QTest::newRow("oversized") << fault([](Faults &f) { f.oversizeReply = true; });
    // An error status is a failed read, not an empty client table.
    QTest::newRow("count error status") << errorFor(QStringLiteral("select count(*) from tClient"));
    QTest::newRow("page error status") << errorFor(QStringLiteral("from tClient limit"));
}

// The console's SQL service misbehaves after a good pass: the table and its
// time stay those of that pass, and no count comes from the failed passes.
void TestClientData::failedPassKeepsLastGoodData()
{
    QFETCH(Faults, faults);
    SignalLog &log = *m_log;
    worker()->start();
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("online")) >= 1, kLoadedWaitMs);
    const QDateTime good = worker()->lastGoodPass();
    QVERIFY(good.isValid());

    m_cafe.peer(0).setFaults(Service::Management, PeerPort::Db, faults);
    // Two failed passes after the fault: the second began after it for certain.
    const auto failed = [&] {
        int n = 0;
        for (const auto &e : log.events)
            n += e.first == QLatin1String("flush") && e.second != 0 ? 1 : 0;
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(failed() >= 1, kLoadedWaitMs);
    // Every pass from here on fails: the time of the last good one stands.
    const QDateTime lastGood = worker()->lastGoodPass();
    QVERIFY(lastGood >= good);
    // A silent service costs a pass its time-outs: allow for three.
    QTRY_VERIFY_WITH_TIMEOUT(failed() >= 2, 3 * kLoadedWaitMs);
    worker()->pause();
    int firstFailed = 0;
    while (!(log.events[firstFailed].first == QLatin1String("flush") && log.events[firstFailed].second != 0))
        ++firstFailed;
    for (int i = firstFailed; i < log.events.size(); ++i)
        QVERIFY2(log.events[i].first != QLatin1String("online"), "a count from a failed pass");
    QCOMPARE(worker()->clientsCopy().size(), 8);
    QCOMPARE(worker()->lastGoodPass(), lastGood);

    m_cafe.peer(0).clearFaults();
    worker()->start();
    QTRY_VERIFY_WITH_TIMEOUT(worker()->lastGoodPass() > lastGood, kLoadedWaitMs);
}

// The hardware table answers with an error: the client list is still read,
// and each machine keeps the hardware of the last good pass.
void TestClientData::hardwareErrorKeepsLastHardware()
{
    SignalLog &log = *m_log;
    worker()->start();
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("online")) >= 1, kLoadedWaitMs);
    QCOMPARE(worker()->clientsCopy().value(QStringLiteral("PC01")).hardware.MACHINE, QStringLiteral("PC01"));

    m_cafe.peer(0).setFaults(Service::Management, PeerPort::Db,
                             errorFor(QStringLiteral("select count(*) from tPcHdInfo")));
    QString error;
    QVERIFY(m_cafe.console().exec(Service::Management,
                                  QStringLiteral("update tClient set offlinetime = 5 where MACHINE = 'PC02'"), &error));
    // A pass that read the changed list under the fault.
    QTRY_VERIFY_WITH_TIMEOUT(worker()->clientsCopy().value(QStringLiteral("PC02")).offlinetime == 5u,
                             kLoadedWaitMs);
    worker()->pause();
    const ClientMap clients = worker()->clientsCopy();
    QCOMPARE(clients.size(), 8);
    QCOMPARE(clients.value(QStringLiteral("PC01")).hardware.MACHINE, QStringLiteral("PC01"));
    QCOMPARE(clients.value(QStringLiteral("PC01")).hardware.cpu, QStringLiteral("i5-12400F"));
}

void TestClientData::serverNotAskedKeepsItsMachines_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::newRow("silent") << fault([](Faults &f) { f.silent = true; });
    QTest::newRow("closed unanswered") << fault([](Faults &f) { f.closeAfterRequest = true; });
    QTest::newRow("reset by a stop") << Faults();
}

// The second server cannot be asked: the machines it reported online stay
// online (PC04 from its management service, pc03's address from its diskless
// service) instead of turning offline or long offline.
void TestClientData::serverNotAskedKeepsItsMachines()
{
    QFETCH(Faults, faults);
    ClientRecord pc04;
    pc04.MACHINE = QStringLiteral("PC04");
    pc04.offlinetime = quint32(kNow - 500000);
    QCOMPARE(GetClientState(pc04), int(ClientOnline));
    QVERIFY(DynamicManager::instance()->hasClientStatistics(clientIp(3)));

    if (faults.any())
        m_cafe.peer(1).setFaults(faults);
    else
        m_cafe.peer(1).stop();
    platform::Event never;
    m_cafe.peer(0).clearRequests();
    QVERIFY(DynamicManager::instance()->refreshClientStatistics(&never));
    QVERIFY(DbServiceManager::instance()->refreshOnlineMachines(&never));
    // The console was asked afresh and still answers for its own machines.
    QVERIFY(m_cafe.peer(0).requests([](const testpeer::Request &r) { return r.command == 16; }).size() >= 1);
    QVERIFY(DynamicManager::instance()->hasClientStatistics(clientIp(1)));
    QCOMPARE(GetClientState(pc04), int(ClientOnline));
    QVERIFY(DynamicManager::instance()->hasClientStatistics(clientIp(3)));

    // Once it answers again, its answer counts: PC04 has gone offline.
    if (faults.any())
        m_cafe.peer(1).clearFaults();
    else
        return;
    testpeer::cafe::serveOnlineMachines(m_cafe.peer(1), {});
    // (Its pooled link may first have to come back.)
    QTRY_VERIFY_WITH_TIMEOUT(DbServiceManager::instance()->refreshOnlineMachines(&never)
                                 && GetClientState(pc04) == ClientOffline48h,
                             kLoadedWaitMs);
}

namespace {

// What the worker's passes publish, as its readers take it.
struct Published
{
    ClientMap clients = ClientDataThObj::instance()->clientsCopy();
    ClientInfoMap diskless = ClientInfoStore::instance()->clients();
    OnlineMap online = DbServiceManager::instance()->onlineMachines();
    StatisticsPtr statistics;

    Published() { DynamicManager::instance()->clientStatistics(clientIp(1), statistics); }
    // Per table: still the very data of `before` (nothing rebuilt).
    QList<bool> sharedWith(const Published &before) const
    {
        return {clients.isSharedWith(before.clients), diskless.isSharedWith(before.diskless),
                online.isSharedWith(before.online), statistics == before.statistics};
    }
};

} // namespace

void TestClientData::unchangedPassKeepsTheTables_data()
{
    QTest::addColumn<int>("changed"); // the table that changes, -1 for none
    QTest::newRow("nothing changes") << -1;
    QTest::newRow("the client list") << 0;
    QTest::newRow("the diskless clients") << 1;
    QTest::newRow("the online machines") << 2;
    QTest::newRow("the statistics") << 3;
}

// A pass whose replies repeat the last good one's keeps the tables it built,
// shared with their readers; a change republishes the table it touches, and
// only that one.
void TestClientData::unchangedPassKeepsTheTables()
{
    QFETCH(int, changed);
    SignalLog &log = *m_log;
    worker()->start();
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("online")) >= 1, kLoadedWaitMs);
    // A pass begun after the first one ended has seen the same replies.
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("online")) >= 3, kLoadedWaitMs);
    const Published before;
    QVERIFY(before.statistics);
    QCOMPARE(before.clients.size(), 8);
    int seen = log.count(QStringLiteral("online"));
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("online")) >= seen + 2, kLoadedWaitMs);
    COMPARE_LISTS(Published().sharedWith(before), (QList<bool>{true, true, true, true}));

    QString error;
    LiveConnection one;
    one.clientip = clientIp(1);
    one.sendspeed = 77;
    switch (changed) {
    case 0:
        QVERIFY(m_cafe.console().exec(
            Service::Management, QStringLiteral("update tClient set offlinetime = 5 where MACHINE = 'PC02'"),
            &error));
        break;
    case 1:
        QVERIFY(
            testpeer::cafe::addDisklessClient(m_cafe.console(), QStringLiteral("PC09"), clientIp(9), &error));
        break;
    case 2:
        testpeer::cafe::serveOnlineMachines(m_cafe.peer(0), {{QStringLiteral("PC05"), 1, 10}});
        break;
    case 3:
        testpeer::cafe::serveStatistics(m_cafe.peer(0), 100, {one});
        break;
    default:
        break;
    }
    seen = log.count(QStringLiteral("online"));
    // Two passes: the second began after the change.
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("online")) >= seen + 2, kLoadedWaitMs);
    worker()->pause();
    const Published after;
    QList<bool> shared = {true, true, true, true};
    if (changed >= 0)
        shared[changed] = false;
    COMPARE_LISTS(after.sharedWith(before), shared);
    switch (changed) {
    case 0:
        QCOMPARE(after.clients.value(QStringLiteral("PC02")).offlinetime, 5u);
        break;
    case 1:
        QVERIFY(after.diskless.contains(QStringLiteral("PC09")));
        break;
    case 2:
        QVERIFY(after.online.contains(QStringLiteral("PC05")));
        break;
    case 3:
        QCOMPARE(after.statistics->sendspeed, 77u);
        break;
    default:
        break;
    }
}

QTEST_GUILESS_MAIN(TestClientData)
#include "tst_clientdata.moc"
