// The resource-centre data holder against a fake cafe of two servers on
// loopback: one whole refresh, the signals to the pages, the loop, and a
// refresh stuck on a silent server that neither holds the GUI back nor the stop.
#include "GameCafe.h"
#include "GameListMaker.h"
#include "ServerDisks.h"
#include "common/LogLines.h"
#include "common/Loopback.h"
#include "common/ThreadNames.h"

#include "connection/SocketPrimitives.h"
#include "dataaccess/ReplyProblemLog.h"
#include "gamedownload/data/GameListParser.h"
#include "gamedownload/data/SrcCounts.h"
#include "gamedownload/data/SrcMgr.h"
#include "gamedownload/data/SrcRefresh.h"
#include "gamedownload/data/SyncGameList.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

using testpeer::Request;
using testpeer::Service;
using testpeer::cafe::ServerDisk;
using testpeer::gamemgr::gameRow;
using testpeer::gamemgr::P2PTask;
using testpeer::gamemgr::UpdateTask;
using PeerPort = testpeer::PortKind;
namespace maker = gamelistmaker;

Q_DECLARE_METATYPE(testpeer::Faults)

namespace {

const QString kConsole = loopback::address(1);
const QString kSecond = loopback::address(2);
constexpr int kWaitMs = 20000;
constexpr quint64 kGiB = 1ull << 30;

P2PTask task(quint32 gid, quint32 type, const QString &path, quint64 total = 0, quint64 done = 0)
{
    P2PTask t;
    t.gid = gid;
    t.type = type;
    t.path = path;
    t.bytestotal = total;
    t.bytestransferred = done;
    t.updatesize = total;
    t.speed = 100;
    return t;
}

GameRecord queuedGame(quint32 gid, quint64 gsize, quint32 type, const QString &path, quint64 total,
                      quint64 done)
{
    GameRecord g;
    g.gid = gid;
    g.gsize = gsize;
    g.localState = GameRecord::kQueued;
    g.task.type = type;
    g.task.path = path;
    g.task.bytestotal = total;
    g.task.bytestransferred = done;
    return g;
}

testpeer::RequestMatch queueQuery()
{
    return [](const Request &r) { return r.command == 0x1007 || r.command == 0x2004; };
}

testpeer::RequestMatch gameCount()
{
    return [](const Request &r) { return r.sql == QLatin1String("select count(*) from tGameList"); };
}

testpeer::RequestMatch listTransfer(quint32 command)
{
    return [command](const Request &r) {
        return r.portId == testpeer::PortId{Service::GameManager, PeerPort::Extern} && r.command == command;
    };
}

} // namespace

// Stands in for a page: counts its reload calls on the test thread.
class PageProbe : public QObject
{
    Q_OBJECT
public:
    int updates = 0;

public slots:
    void onUpdateSection() { ++updates; }
};

class TestSrcMgr : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void queuedBytes();
    void recount();
    void freeRoom_data();
    void freeRoom();
    void consoleAddressListed_data();
    void consoleAddressListed();

    void wholeRefresh();
    void diskQueryFailureKeepsTheDisks_data();
    void diskQueryFailureKeepsTheDisks();
    void consoleGamesFailureKeepsThePicture_data();
    void consoleGamesFailureKeepsThePicture();
    void queueFailureKeepsTheTasks_data();
    void queueFailureKeepsTheTasks();
    void laterRefreshesMatchAFreshOne_data();
    void laterRefreshesMatchAFreshOne();
    void pageSignals();
    void attachingWhileARefreshIsPublished();
    void publishWaitsForAnAttach();
    void loopRefreshesAtOnceThenByInterval();
    void publishedListWakesTheLoop();
    void silentServerHoldsNeitherGuiNorStop();
    void listOfTooManyEntriesIsRefused();
    void allocationFailureFailsOneRefresh();

private:
    void seedCafe();

    GameCafe m_cafe;
};

void TestSrcMgr::initTestCase()
{
    SetSocketIdleStepForTest(100);
}

void TestSrcMgr::init()
{
    GameListBuffer::instance().clearForTest();
    ReplyProblemLog::resetForTest();
}

void TestSrcMgr::cleanup()
{
    m_cafe.tearDown();
}

void TestSrcMgr::queuedBytes()
{
    GameMap games;
    games.insert(1, queuedGame(1, 5 * kGiB, 0, QStringLiteral("D:\\a"), 1000, 400));
    games.insert(2, queuedGame(2, 7000, 0, QStringLiteral("D:\\b"), 3000, 1000));
    games.insert(3, queuedGame(3, 9000, 1, QStringLiteral("E:\\c"), 100, 50));  // suspended: whole size
    games.insert(4, queuedGame(4, 11000, 2, QStringLiteral("E:\\d"), 100, 50)); // waiting: whole size
    games.insert(5, queuedGame(5, 1, 0, QStringLiteral("F:\\e"), 100, 500));    // reports more than its total
    games.insert(6, queuedGame(6, 1, 0, QString(), 100, 0));                    // no path
    GameRecord present = queuedGame(7, 1, 0, QStringLiteral("G:\\f"), 100, 0);
    present.localState = GameRecord::kPresent;
    games.insert(7, present);
    // Game 2 is listed twice and counts twice; 99 has no game.
    const QMap<QChar, qint64> queued = srccounts::QueuedBytes({1, 2, 3, 4, 2, 5, 6, 7, 99}, games);
    QCOMPARE(queued.value(QLatin1Char('D')), qint64(600 + 2000 + 2000));
    QCOMPARE(queued.value(QLatin1Char('E')), qint64(20000));
    QCOMPARE(queued.value(QLatin1Char('F')), qint64(0));
    QVERIFY(!queued.contains(QLatin1Char('G')));
    QCOMPARE(queued.size(), 3);
}

void TestSrcMgr::recount()
{
    GameTypeMap types;
    types.insert(77, {77, QStringLiteral("网络游戏"), true, 0, 9, 9, 0, 0});
    GameMap games;
    const auto add = [&](quint32 gid, quint32 state, quint32 idcdelete, quint32 p2p = 0) {
        GameRecord g;
        g.gid = gid;
        g.cid = 77;
        g.localState = state;
        g.idcdelete = idcdelete;
        g.p2pTask = p2p;
        g.task.bytestotal = 1000;
        g.task.bytestransferred = 900;
        g.task.updatesize = 300;
        games.insert(gid, g);
    };
    add(5001, GameRecord::kPresent, 0); // custom: counted as such only
    add(30001, GameRecord::kPresent, 0);
    add(30002, GameRecord::kPresent, 1);    // withdrawn
    add(30003, GameRecord::kPresent, 2, 1); // downloading, outside the category counts
    add(30004, GameRecord::kQueued, 0);
    const srccounts::Totals totals = srccounts::Recount(games, types);
    QCOMPARE(totals.customGameCount, 1u);
    QCOMPARE(totals.downloadingCount, 2u);
    QCOMPARE(totals.taskByteSum, 400u); // 2 x (300 - 100)
    QCOMPARE(types.value(77).localCount, 2);
    QCOMPARE(types.value(77).withdrawnCount, 1);
}

void TestSrcMgr::freeRoom_data()
{
    QTest::addColumn<quint64>("freeMiB");
    QTest::addColumn<qint64>("queued");
    QTest::addColumn<qint64>("room");
    QTest::newRow("room left") << quint64(100) << qint64(1 << 20) << qint64(99) * (1 << 20);
    QTest::newRow("more queued than free") << quint64(1) << qint64(5) * (1 << 20) << qint64(0);
    QTest::newRow("nothing queued") << quint64(4096) << qint64(0) << (qint64(4096) << 20);
    QTest::newRow("negative queue") << quint64(1) << qint64(-5) << qint64(1 << 20);
    QTest::newRow("huge disk") << ~quint64(0) << qint64(0) << std::numeric_limits<qint64>::max();
}

void TestSrcMgr::freeRoom()
{
    QFETCH(quint64, freeMiB);
    QFETCH(qint64, queued);
    QFETCH(qint64, room);
    QCOMPARE(srccounts::FreeRoomBytes(freeMiB, queued), room);
}

void TestSrcMgr::consoleAddressListed_data()
{
    QTest::addColumn<QString>("joined");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("listed");
    QTest::newRow("alone") << "10.0.0.1" << "10.0.0.1" << true;
    QTest::newRow("second of two") << "192.168.1.5,10.0.0.1" << "10.0.0.1" << true;
    QTest::newRow("a longer address is another") << "10.0.0.10" << "10.0.0.1" << false;
    QTest::newRow("nor a shorter one") << "110.0.0.1,10.0.0.12" << "10.0.0.1" << false;
    QTest::newRow("nothing listed") << "" << "10.0.0.1" << false;
    QTest::newRow("no address asked") << "10.0.0.1" << "" << false;
}

void TestSrcMgr::consoleAddressListed()
{
    QFETCH(QString, joined);
    QFETCH(QString, address);
    QFETCH(bool, listed);
    QCOMPARE(SrcRefresh::listsAddress(joined, address), listed);
}

void TestSrcMgr::seedCafe()
{
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole, kSecond}, &error), qPrintable(error));
    QVERIFY(m_cafe.startLinks());
    maker::publish(maker::blob({{77, QStringLiteral("网络游戏"), 1}, {78, QStringLiteral("休闲游戏"), 1}},
                               {{30001, 77, QStringLiteral("英雄联盟"), 50, 0, 0, 10 * kGiB},
                                {30002, 77, QStringLiteral("穿越火线"), 40, 0, 0, 4000},
                                {30003, 78, QStringLiteral("开心消消乐"), 30, 0, 0, 5000},
                                {30004, 78, QStringLiteral("旧游戏"), 20, 1, 0, 6000},
                                {30005, 77, QStringLiteral("梦幻西游"), 60, 0, 0, 7000}}));
    QVERIFY2(testpeer::gamemgr::addGames(m_cafe.console(),
                                         {gameRow(30001, QStringLiteral("英雄联盟"), 3, 1024),
                                          gameRow(30004, QStringLiteral("旧游戏"), 2, 10),
                                          gameRow(5001, QStringLiteral("网吧工具"), 0, 1)},
                                         &error),
             qPrintable(error));
    QVERIFY2(testpeer::gamemgr::addGames(
                 m_cafe.peer(1),
                 {gameRow(30001, QStringLiteral("英雄联盟"), 3, 1024, QStringLiteral("F:\\games\\30001"))},
                 &error),
             qPrintable(error));
    P2PTask present = task(30001, 0, QStringLiteral("D:\\lol"), 100, 100);
    m_cafe.queues(0).setP2PQueue(777,
                                 {task(30002, 0, QStringLiteral("D:\\cf"), 1000, 400),
                                  task(30003, 2, QStringLiteral("D:\\xxl")),
                                  task(30005, 1, QStringLiteral("E:\\mhxy")), present});
    UpdateTask update;
    update.gid = 30001;
    update.needsupdatebytes = 400;
    update.updatedbytes = 100;
    m_cafe.queues(1).setUpdateQueue({update});
    const QVector<ServerDisk> consoleDisks = {{QLatin1Char('E'), 1, 2000, 1500},
                                              {QLatin1Char('D'), 4, 1000, 300}};
    const QVector<ServerDisk> secondDisks = {{QLatin1Char('F'), 1, 4000, 100}};
    testpeer::cafe::serveDisks(m_cafe.console(), consoleDisks);
    testpeer::cafe::serveDisks(m_cafe.peer(1), secondDisks);
    QVERIFY(testpeer::cafe::addDiskRows(m_cafe.console(), CafeFixture::serverName(0), consoleDisks, &error));
    QVERIFY(testpeer::cafe::addDiskRows(m_cafe.console(), CafeFixture::serverName(1), secondDisks, &error));
}

void TestSrcMgr::wholeRefresh()
{
    seedCafe();
    SrcMgr mgr;
    QCOMPARE(mgr.data().refreshCount, 0u);
    QVERIFY(mgr.refreshOnce());
    const SrcData d = mgr.data();
    QCOMPARE(d.refreshCount, 1u);
    QCOMPARE(QVector<quint32>::fromList(d.games.keys()),
             (QVector<quint32>{5001, 30001, 30002, 30003, 30004, 30005}));
    QCOMPARE(d.games.value(30001).localState, GameRecord::kPresent);
    QCOMPARE(d.games.value(30001).p2pTask, 1u);
    QCOMPARE(d.games.value(30001).localSize, quint64(1024) * 1024);
    QCOMPARE(d.games.value(30002).localState, GameRecord::kQueued);
    QCOMPARE(d.games.value(30005).task.path, QStringLiteral("E:\\mhxy"));
    QCOMPARE(d.games.value(5001).nameInitials, QStringLiteral("wbgj"));
    QCOMPARE(d.ranking, (GameIdList{30005, 30001, 30002, 30003, 30004}));
    QCOMPARE(d.p2pTaskIds, (GameIdList{30002, 30003, 30005, 30001}));
    QVERIFY(d.reachable);
    QCOMPARE(d.sendSpeed, 777u);
    QCOMPARE(d.summedSpeed, 400u);

    // Queued bytes: the running task's rest and the waiting game's size on D,
    // the suspended game's size on E; the present game's task adds nothing.
    QCOMPARE(d.queuedBytes.value(QLatin1Char('D')), qint64(600 + 5000));
    QCOMPARE(mgr.queuedBytesOnDrive('D'), qint64(5600));
    QCOMPARE(mgr.queuedBytesOnDrive('E'), qint64(7000));
    QCOMPARE(mgr.queuedBytesOnDrive('Z'), qint64(0));

    QCOMPARE(d.servers.size(), 2);
    QCOMPARE(d.consoleServerName, CafeFixture::serverName(0));
    const QVector<DiskRecord> disks = d.serverDisks.value(CafeFixture::serverName(0));
    QCOMPARE(disks.size(), 2);
    QCOMPARE(disks[0].diskdriver, quint32('D')); // the download disk first
    QCOMPARE(disks[0].diskfreesize, 300u);
    QCOMPARE(d.serverDisks.value(CafeFixture::serverName(1)).value(0).diskdriver, quint32('F'));

    // Each server's copies of the present games, with its own update tasks.
    const GameMap second = d.serverGames.value(CafeFixture::serverName(1));
    QCOMPARE(QVector<quint32>::fromList(second.keys()), (QVector<quint32>{5001, 30001, 30004}));
    QCOMPARE(second.value(30001).syncpath, QStringLiteral("F:\\games\\30001"));
    QCOMPARE(second.value(30001).updateTask, 1u);
    QCOMPARE(second.value(30001).task.progress, 25u);
    QCOMPARE(d.serverUpdateTasks.value(CafeFixture::serverName(1)), GameIdList{30001});
    QCOMPARE(d.serverGames.value(CafeFixture::serverName(0)).value(30001).updateTask, 0u);

    QCOMPARE(d.customGameCount, 1u);
    QCOMPARE(d.downloadingCount, 4u);
    QCOMPARE(d.types.value(77).localCount, 1);
    QCOMPARE(d.types.value(78).localCount, 1);
    QCOMPARE(d.types.value(78).withdrawnCount, 1);
    QCOMPARE(d.types.value(77).listedCount, 3);

    // The console's disks on demand.
    const QVector<DiskRecord> console = mgr.getConsoleDiskInfo();
    QCOMPARE(console.size(), 2);
    QCOMPARE(console[1].diskdriver, quint32('E'));
}

void TestSrcMgr::diskQueryFailureKeepsTheDisks_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("closed unanswered") << 0;
    QTest::newRow("cut mid-reply") << 1;
    QTest::newRow("error status") << 2;
}

// A refresh (and the on-demand read) whose disk query fails keeps the disks of
// the last answer instead of none.
void TestSrcMgr::diskQueryFailureKeepsTheDisks()
{
    QFETCH(int, fault);
    seedCafe();
    SrcMgr mgr;
    QVERIFY(mgr.refreshOnce());
    testpeer::Faults faults;
    faults.when = [](const Request &r) { return r.command == 7; };
    faults.closeAfterRequest = fault == 0;
    faults.closeMidReply = fault == 1;
    if (fault == 2) {
        faults.errorStatus = 2;
        faults.errorText = QStringLiteral("busy");
    }
    for (int i = 0; i < 2; ++i) {
        m_cafe.peer(i).setFaults(Service::Management, PeerPort::Extern, faults);
        m_cafe.peer(i).clearRequests();
    }
    QVERIFY(mgr.refreshOnce());
    QVERIFY(!m_cafe.console().requests([](const Request &r) { return r.command == 7; }).isEmpty());
    const SrcData d = mgr.data();
    QCOMPARE(d.refreshCount, 2u);
    QCOMPARE(d.serverDisks.value(CafeFixture::serverName(0)).size(), 2);
    QCOMPARE(d.serverDisks.value(CafeFixture::serverName(1)).value(0).diskdriver, quint32('F'));
    const QVector<DiskRecord> console = mgr.getConsoleDiskInfo();
    QCOMPARE(console.size(), 2);
    QCOMPARE(console[0].diskdriver, quint32('D'));
}

void TestSrcMgr::consoleGamesFailureKeepsThePicture_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("silent") << 0;
    QTest::newRow("closed unanswered") << 1;
    QTest::newRow("cut mid-reply") << 2;
    QTest::newRow("a later page fails") << 3;
    // The game table answers with an error status ("database is locked").
    QTest::newRow("count error status") << 4;
    QTest::newRow("page error status") << 5;
}

// When the console's game manager does not answer for its games, the refresh
// fails and the last picture stays: the games keep their local state and click
// counts (the hot-game ranking) instead of all turning into 0. The first good
// refresh after it shows the counts of that moment.
void TestSrcMgr::consoleGamesFailureKeepsThePicture()
{
    QFETCH(int, fault);
    seedCafe();
    testpeer::TestPeer &console = m_cafe.console();
    const auto exec = [&](const QString &sql) {
        QString error;
        QVERIFY2(console.exec(Service::GameManager, sql, &error), qPrintable(error));
    };
    QString error;
    if (fault == 3) {
        // more than one page of games: the second page's read fails
        QVector<QVariantList> rows;
        for (quint32 gid = 6000; gid < 6150; ++gid)
            rows.append(gameRow(gid, QStringLiteral("工具%1").arg(gid), 0, 1));
        QVERIFY2(testpeer::gamemgr::addGames(console, rows, &error), qPrintable(error));
    }
    exec(QStringLiteral("update tGameList set svrclick = 70 where GID = 30001"));
    exec(QStringLiteral("update tGameList set svrclick = 90 where GID = 30004"));
    SrcMgr mgr;
    QVERIFY(mgr.refreshOnce());
    QCOMPARE(mgr.games().value(30001).svrclick, 70u);
    QCOMPARE(mgr.games().value(30004).svrclick, 90u);

    testpeer::Faults faults;
    faults.silent = fault == 0;
    faults.closeAfterRequest = fault == 1 || fault == 3;
    faults.closeMidReply = fault == 2;
    if (fault == 3)
        faults.when = [](const Request &r) {
            return r.sql.contains(QLatin1String("tGameList limit 100,100"));
        };
    if (fault >= 4) {
        faults.errorStatus = 1;
        faults.errorText = QStringLiteral("database is locked");
        const QString statement = fault == 4 ? QStringLiteral("count(*) from tGameList")
                                             : QStringLiteral("from tGameList limit 0,100");
        faults.when = [statement](const Request &r) { return r.sql.contains(statement); };
    }
    console.setFaults(Service::GameManager, PeerPort::Db, faults);
    console.clearRequests();
    QVERIFY(!mgr.refreshOnce());
    QVERIFY(!console.requests().isEmpty());
    SrcData d = mgr.data();
    QCOMPARE(d.refreshCount, 1u);
    QCOMPARE(d.games.value(30001).svrclick, 70u);
    QCOMPARE(d.games.value(30001).localState, GameRecord::kPresent);
    QCOMPARE(d.games.value(30004).svrclick, 90u);

    console.clearFaults();
    exec(QStringLiteral("update tGameList set svrclick = 95 where GID = 30001"));
    // the links the fault closed come back at the manager's next tick
    bool refreshed = false;
    QTRY_VERIFY_WITH_TIMEOUT((refreshed = refreshed || mgr.refreshOnce()), kWaitMs);
    d = mgr.data();
    QCOMPARE(d.refreshCount, 2u);
    QCOMPARE(d.games.value(30001).svrclick, 95u);
    QCOMPARE(d.games.value(30004).svrclick, 90u);
}

void TestSrcMgr::queueFailureKeepsTheTasks_data()
{
    QTest::addColumn<testpeer::Faults>("faults");
    testpeer::Faults f;
    f.silent = true;
    QTest::newRow("silent") << f;
    f = testpeer::Faults();
    f.closeAfterRequest = true;
    QTest::newRow("reset unanswered") << f;
    f = testpeer::Faults();
    f.closeMidReply = true;
    QTest::newRow("cut mid-reply") << f;
    f = testpeer::Faults();
    f.wrongEcho = true;
    QTest::newRow("reply for another command") << f;
    f = testpeer::Faults();
    f.errorStatus = 2;
    f.errorText = QStringLiteral("P2P服务未启动");
    QTest::newRow("error status") << f;
    QTest::newRow("answered empty") << testpeer::Faults();
}

// A P2P or update queue query that fails keeps that server's last good tasks,
// so that the games being downloaded do not turn back into "not downloaded";
// a queue answered empty empties them. The first answer after a failure shows
// the queue of that moment.
void TestSrcMgr::queueFailureKeepsTheTasks()
{
    QFETCH(testpeer::Faults, faults);
    seedCafe();
    const QString second = CafeFixture::serverName(1);
    SrcMgr mgr;
    QVERIFY(mgr.refreshOnce());
    const SrcData good = mgr.data();
    QCOMPARE(good.games.value(30002).localState, GameRecord::kQueued);
    QCOMPARE(good.serverGames.value(second).value(30001).updateTask, 1u);

    const bool answered = !faults.any();
    if (answered) {
        m_cafe.queues(0).setP2PQueue(0, {});
        m_cafe.queues(1).setUpdateQueue({});
    }
    faults.when = queueQuery();
    for (int i = 0; i < 2; ++i) {
        if (!answered)
            m_cafe.peer(i).setFaults(Service::GameManager, PeerPort::Extern, faults);
        m_cafe.peer(i).clearRequests();
    }
    QVERIFY(mgr.refreshOnce());
    const auto command = [](quint32 c) { return [c](const Request &r) { return r.command == c; }; };
    QVERIFY(!m_cafe.console().requests(command(0x1007)).isEmpty());
    QVERIFY(!m_cafe.peer(1).requests(command(0x2004)).isEmpty());
    SrcData d = mgr.data();
    QCOMPARE(d.refreshCount, 2u);
    if (answered) {
        QCOMPARE(d.games.value(30002).localState, GameRecord::kNotDownloaded);
        QCOMPARE(d.games.value(30002).task, TaskRecord());
        QCOMPARE(d.games.value(30001).p2pTask, 0u);
        QVERIFY(d.p2pTaskIds.isEmpty());
        QCOMPARE(d.downloadingCount, 0u);
        QCOMPARE(mgr.queuedBytesOnDrive('D'), qint64(0));
        QCOMPARE(d.serverGames.value(second).value(30001).updateTask, 0u);
        QVERIFY(d.serverUpdateTasks.value(second).isEmpty());
        return;
    }
    QVERIFY(d.games == good.games);
    QCOMPARE(d.p2pTaskIds, good.p2pTaskIds);
    QCOMPARE(d.sendSpeed, 777u);
    QCOMPARE(d.summedSpeed, 400u);
    QCOMPARE(d.downloadingCount, good.downloadingCount);
    QCOMPARE(mgr.queuedBytesOnDrive('D'), qint64(5600));
    QVERIFY(d.serverGames.value(second) == good.serverGames.value(second));
    QCOMPARE(d.serverUpdateTasks.value(second), GameIdList{30001});

    for (int i = 0; i < 2; ++i)
        m_cafe.peer(i).clearFaults();
    m_cafe.queues(0).setP2PQueue(1, {task(30003, 0, QStringLiteral("D:\\xxl"), 100, 10)});
    m_cafe.queues(1).setUpdateQueue({});
    // the links a fault closed come back at the manager's next tick
    QTRY_VERIFY_WITH_TIMEOUT(
        (mgr.refreshOnce(),
         mgr.p2pTaskIds() == GameIdList{30003} && mgr.data().serverUpdateTasks.value(second).isEmpty()),
        kWaitMs);
    d = mgr.data();
    QCOMPARE(d.games.value(30002).localState, GameRecord::kNotDownloaded);
    QCOMPARE(d.games.value(30003).localState, GameRecord::kQueued);
    QCOMPARE(d.serverGames.value(second).value(30001).updateTask, 0u);
}

void TestSrcMgr::laterRefreshesMatchAFreshOne_data()
{
    QTest::addColumn<bool>("holdOldCopy");
    QTest::newRow("old pictures dropped") << false;
    QTest::newRow("a reader holds an old picture") << true;
}

void TestSrcMgr::laterRefreshesMatchAFreshOne()
{
    QFETCH(bool, holdOldCopy);
    seedCafe();
    SrcMgr mgr;
    QVERIFY(mgr.refreshOnce());
    const SrcData first = holdOldCopy ? mgr.data() : SrcData();
    const quint64 firstVersion = mgr.data().gamesVersion;
    testpeer::TestPeer &console = m_cafe.console();
    const auto change = [&](const QString &sql) {
        QString error;
        QVERIFY2(console.exec(Service::GameManager, sql, &error), qPrintable(error));
    };
    // Games leave and join the local table and the queue between refreshes.
    change(QStringLiteral("delete from tGameList where GID in (30004, 5001)"));
    QString error;
    QVERIFY(testpeer::gamemgr::addGames(console,
                                        {gameRow(30002, QStringLiteral("穿越火线本地"), 1, 5),
                                         gameRow(5002, QStringLiteral("计费客户端"), 0, 1)},
                                        &error));
    m_cafe.queues(0).setP2PQueue(1, {task(30003, 0, QStringLiteral("D:\\xxl"), 100, 10)});
    QVERIFY(mgr.refreshOnce());
    change(QStringLiteral("delete from tGameList where GID = 30002"));
    change(QStringLiteral("update tGameList set gname = '改名' where GID = 30001"));
    m_cafe.queues(0).setP2PQueue(1, {task(30005, 1, QStringLiteral("E:\\mhxy"))});
    QVERIFY(mgr.refreshOnce());
    const quint64 changedVersion = mgr.data().gamesVersion;
    QVERIFY(changedVersion > firstVersion);
    // Nothing changed since: the readers are told so by the version, and the
    // maps are those of the last refresh, shared rather than built again.
    const SrcData before = mgr.data();
    QVERIFY(mgr.refreshOnce());
    QCOMPARE(mgr.data().gamesVersion, changedVersion);
    QVERIFY(mgr.data().games.isSharedWith(before.games));
    const QString second = CafeFixture::serverName(1);
    for (const QString &server : {CafeFixture::serverName(0), second})
        QVERIFY(mgr.data().serverGames.value(server).isSharedWith(before.serverGames.value(server)));
    // A change in the second server's table alone reaches that server's map.
    QVERIFY2(m_cafe.peer(1).exec(Service::GameManager,
                                 QStringLiteral("update tGameList set gname = '副本' where GID = 30001"),
                                 &error),
             qPrintable(error));
    QVERIFY(mgr.refreshOnce());
    QVERIFY(mgr.data().games.isSharedWith(before.games));
    QCOMPARE(mgr.data().serverGames.value(second).value(30001).gname, QStringLiteral("副本"));

    SrcMgr fresh;
    QVERIFY(fresh.refreshOnce());
    const GameMap games = mgr.games();
    QCOMPARE(QVector<quint32>::fromList(games.keys()), QVector<quint32>::fromList(fresh.games().keys()));
    for (auto it = games.cbegin(); it != games.cend(); ++it)
        QVERIFY2(*it == fresh.games().value(it.key()), qPrintable(QString::number(it.key())));
    QVERIFY(mgr.data().serverGames == fresh.data().serverGames);
    QCOMPARE(mgr.data().types, fresh.data().types);
    QCOMPARE(games.value(30001).gname, QStringLiteral("改名"));
    QCOMPARE(games.value(30002).localState, GameRecord::kNotDownloaded);
    QCOMPARE(games.value(30002).gname, QStringLiteral("穿越火线"));
    QCOMPARE(games.value(30003).localState, GameRecord::kNotDownloaded);
    QCOMPARE(games.value(30003).task, TaskRecord());
    QCOMPARE(games.value(30005).localState, GameRecord::kQueued);
    QVERIFY(!games.contains(5001));
    QVERIFY(games.contains(5002));
    QCOMPARE(mgr.queuedBytesOnDrive('D'), qint64(0));
    QCOMPARE(mgr.queuedBytesOnDrive('E'), qint64(7000));
    // A reader's old picture stays as it was.
    if (holdOldCopy) {
        QCOMPARE(first.games.value(30001).gname, QStringLiteral("英雄联盟"));
        QVERIFY(first.games.contains(5001));
        QCOMPARE(first.games.value(30002).localState, GameRecord::kQueued);
    }
}

void TestSrcMgr::pageSignals()
{
    seedCafe();
    SrcMgr mgr;
    qint64 clock = 1000000;
    mgr.setClockForTest([&clock] { return clock; });
    PageProbe show;
    PageProbe hot;
    QVERIFY(mgr.refreshOnce());
    QCoreApplication::processEvents();

    // A page attached after a refresh is told at once; the hot-game page waits
    // for the next refresh.
    mgr.setShowPage(&show);
    QTRY_COMPARE(show.updates, 1);
    QVERIFY(mgr.refreshOnce());
    QTRY_COMPARE(show.updates, 2);
    QCoreApplication::processEvents();
    QCOMPARE(hot.updates, 0);

    mgr.setGameHotPage(&hot);
    QCoreApplication::processEvents();
    QCOMPARE(hot.updates, 0);
    QVERIFY(mgr.refreshOnce());
    QTRY_COMPARE(hot.updates, 1);
    // At most once in 60 s.
    clock += 59999;
    QVERIFY(mgr.refreshOnce());
    QTRY_COMPARE(show.updates, 4);
    QCOMPARE(hot.updates, 1);
    clock += 1;
    QVERIFY(mgr.refreshOnce());
    QTRY_COMPARE(hot.updates, 2);
    QCOMPARE(show.updates, 5);
}

void TestSrcMgr::attachingWhileARefreshIsPublished()
{
    // One refresh published on another thread while the page attaches: either
    // the attach sees it and calls the page, or the publish finds the page
    // connected. Rounds race the two; the window is narrow, hence many.
    constexpr int kRounds = 5000;
    std::atomic<SrcMgr *> target{nullptr};
    std::atomic<bool> published{false};
    std::atomic<bool> finished{false};
    std::thread publisher([&] {
        while (!finished) {
            SrcMgr *mgr = target.exchange(nullptr);
            if (!mgr) {
                std::this_thread::yield();
                continue;
            }
            mgr->publishForTest(SrcData());
            published = true;
        }
    });
    int lost = 0;
    for (int round = 0; round < kRounds && lost == 0; ++round) {
        SrcMgr mgr;
        PageProbe show;
        published = false;
        target = &mgr;
        mgr.setShowPage(&show);
        while (!published)
            std::this_thread::yield();
        // Both ways post to the probe's thread; the posts are in the queue now.
        QCoreApplication::sendPostedEvents(&show, QEvent::MetaCall);
        if (show.updates == 0)
            lost = round + 1;
    }
    finished = true;
    publisher.join();
    QVERIFY2(lost == 0, qPrintable(QStringLiteral("refresh lost in round %1").arg(lost)));
}

void TestSrcMgr::publishWaitsForAnAttach()
{
    // A publish from another thread in the middle of an attach. The attach holds
    // the data lock, so the publish swaps after it and signals the page: one
    // reload. Let in, the publish would swap before the attach looks at the
    // picture and find the page connected: the page called twice, and both
    // sides reading what the other writes.
    SrcMgr mgr;
    PageProbe show;
    std::thread publisher;
    bool lockFree = false;
    mgr.setAttachHookForTest([&] {
        // Tried, not waited for: where the attach holds the lock a publish waits.
        std::thread([&] {
            lockFree = mgr.dataLock().try_lock();
            if (lockFree)
                mgr.dataLock().unlock();
        }).join();
        publisher = std::thread([&] { mgr.publishForTest(SrcData()); });
        // Nothing keeps it out: the publish comes in here every time.
        if (lockFree)
            publisher.join();
    });
    mgr.setShowPage(&show);
    if (publisher.joinable())
        publisher.join();
    QVERIFY2(!lockFree, "the attach leaves the data lock free");
    QCOMPARE(mgr.data().refreshCount, quint64(1));
    QCoreApplication::sendPostedEvents(&show, QEvent::MetaCall);
    QCOMPARE(show.updates, 1);
}

void TestSrcMgr::loopRefreshesAtOnceThenByInterval()
{
    seedCafe();
    SrcMgr mgr;
    std::atomic<qint64> clock{5000000};
    std::atomic<int> reads{0};
    mgr.setClockForTest([&clock, &reads] {
        ++reads;
        return clock.load();
    });
    mgr.setTimingForTest(5000, 10);
    PageProbe show;
    mgr.setShowPage(&show);
    mgr.start();
    // The first refresh runs at once and fills the page.
    QTRY_COMPARE_WITH_TIMEOUT(show.updates, 1, kWaitMs);
    QCOMPARE(mgr.games().size(), 6);
    QVERIFY(threadnames::current().contains(QStringLiteral("srcmgr")));

    // 5000 ms after its start: the loop looks at the clock again and again
    // but does not refresh yet.
    clock += 5000;
    const int seen = reads;
    QTRY_VERIFY_WITH_TIMEOUT(reads > seen + 5, kWaitMs);
    QCOMPARE(mgr.data().refreshCount, 1u);
    clock += 1;
    QTRY_COMPARE_WITH_TIMEOUT(show.updates, 2, kWaitMs);
    QCOMPARE(mgr.data().refreshCount, 2u);
    QVERIFY(mgr.stopRefresh(kWaitMs));
}

void TestSrcMgr::publishedListWakesTheLoop()
{
    seedCafe();
    SrcMgr mgr;
    const qint64 clock = 5000000; // stands still: no interval ever passes
    mgr.setClockForTest([clock] { return clock; });
    mgr.setTimingForTest(5000, 600000);
    PageProbe show;
    mgr.setShowPage(&show);
    mgr.start();
    QTRY_COMPARE_WITH_TIMEOUT(show.updates, 1, kWaitMs);
    QCOMPARE(mgr.games().size(), 6);

    // The sync thread publishes a longer list: the loop refreshes at once.
    maker::publish(maker::blob({{77, QStringLiteral("网络游戏"), 1}},
                               {{30001, 77, QStringLiteral("英雄联盟"), 50, 0, 0, 10 * kGiB},
                                {30009, 77, QStringLiteral("新游戏"), 10, 0, 0, 3000}}));
    std::thread sync([&mgr] { mgr.onSyncDataOfGameList(); });
    sync.join();
    QTRY_COMPARE_WITH_TIMEOUT(show.updates, 2, kWaitMs);
    QVERIFY(mgr.games().contains(30009));
    QCOMPARE(mgr.data().refreshCount, 2u);
    QVERIFY(mgr.stopRefresh(kWaitMs));
}

void TestSrcMgr::silentServerHoldsNeitherGuiNorStop()
{
    seedCafe();
    SrcMgr mgr;
    QVERIFY(mgr.refreshOnce());
    // The second server's game manager goes silent: the next refresh hangs
    // there, for an exchange and its retry.
    testpeer::Faults silent;
    silent.silent = true;
    m_cafe.peer(1).setFaults(Service::GameManager, PeerPort::Db, silent);
    m_cafe.peer(1).clearRequests();
    mgr.start();
    QVERIFY(m_cafe.peer(1).waitForRequests(1, gameCount(), kWaitMs));

    // The GUI thread takes the data lock while the refresh waits on the silent
    // server and keeps it until the exchange's retry reaches the server: the
    // refresh holds the lock neither across its exchanges nor between them.
    // (How long the GUI waits for the lock is a figure of bench_gamelist.)
    bool duringExchange = false;
    bool retryWhileHeld = false;
    {
        const int before = m_cafe.peer(1).requests(gameCount()).size();
        std::lock_guard<std::recursive_mutex> lock(mgr.dataLock());
        duringExchange = before == 1 && m_cafe.peer(1).requests(gameCount()).size() == 1;
        QCOMPARE(mgr.data().refreshCount, 1u);
        QCOMPARE(mgr.queuedBytesOnDrive('D'), qint64(5600));
        retryWhileHeld = m_cafe.peer(1).waitForRequests(2, gameCount(), kWaitMs);
    }
    QVERIFY(duringExchange);
    QVERIFY(retryWhileHeld);

    // The stop ends the refresh at its next step, within the exchange's time-outs.
    QVERIFY(mgr.stopAll(kWaitMs));
    QVERIFY(mgr.isFinished());
    QVERIFY(mgr.dataLock().try_lock());
    mgr.dataLock().unlock();
    // Nothing of the unfinished refresh was swapped in.
    QCOMPARE(mgr.data().refreshCount, 1u);
}

// A list of one entry more than a list may hold (2 bytes an entry, so 1 MB)
// comes from the console's game-list transfer: the synchronisation refuses it,
// the refresh keeps showing the last good list, one line says so, and later
// cycles do not fetch it again.
void TestSrcMgr::listOfTooManyEntriesIsRefused()
{
    seedCafe();
    const QByteArray good = CopyGameListBuffer().bytes;
    GameListBuffer::instance().clearForTest();
    m_cafe.list().setList(good);
    LogLines log;
    SrcMgr mgr;
    SyncGameList sync;
    connect(&sync, &SyncGameList::syncDataOfGameList, &mgr, &SrcMgr::onSyncDataOfGameList,
            Qt::DirectConnection);
    sync.setTimingForTest(100, 50);
    sync.startSync(200);
    QTRY_COMPARE_WITH_TIMEOUT(CopyGameListBuffer().bytes, good, kWaitMs);
    QVERIFY(mgr.refreshOnce());
    const GameMap shown = mgr.games();
    QCOMPARE(shown.size(), 6);

    const QByteArray over = maker::emptyEntries(int(kMaxListEntries) + 1);
    m_cafe.list().setList(over);
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(over, QCryptographicHash::Md5).toHex());
    QTRY_COMPARE_WITH_TIMEOUT(log.holding(digest).size(), 1, kWaitMs);
    QVERIFY(log.holding(digest).front().contains(QStringLiteral("%1 entries").arg(kMaxListEntries + 1)));
    // Two more cycles: the list info only, no block, no other line.
    const int blocks = m_cafe.console().requests(listTransfer(22)).size();
    const int infos = m_cafe.console().requests(listTransfer(21)).size();
    QVERIFY(m_cafe.console().waitForRequests(infos + 2, listTransfer(21), kWaitMs));
    QCOMPARE(m_cafe.console().requests(listTransfer(22)).size(), blocks);
    QVERIFY(sync.stopSync(kWaitMs));

    QCOMPARE(CopyGameListBuffer().bytes, good);
    QVERIFY(mgr.refreshOnce());
    QVERIFY(mgr.games() == shown);
    QCOMPARE(mgr.ranking(), (GameIdList{30005, 30001, 30002, 30003, 30004}));
    QCOMPARE(log.holding(digest).size(), 1);
}

// Memory running out inside a refresh (here: thrown from its last step) fails
// that refresh: the last picture stays, one line says why, and the thread
// goes on to the next refresh.
void TestSrcMgr::allocationFailureFailsOneRefresh()
{
    seedCafe();
    LogLines log;
    SrcMgr mgr;
    std::atomic<qint64> clock{5000000};
    mgr.setClockForTest([&clock] { return clock.load(); });
    mgr.setTimingForTest(5000, 10);
    std::atomic<int> refreshes{0};
    mgr.setStepHookForTest([&refreshes](const char *step) {
        if (std::strcmp(step, "parse") == 0)
            ++refreshes;
        if (refreshes == 2 && std::strcmp(step, "recount") == 0)
            throw std::bad_alloc();
    });
    PageProbe show;
    mgr.setShowPage(&show);
    mgr.start();
    QTRY_COMPARE_WITH_TIMEOUT(show.updates, 1, kWaitMs);
    const SrcData first = mgr.data();

    // Changed in the cafe, but the refresh that reads it fails.
    QString error;
    QVERIFY2(m_cafe.console().exec(Service::GameManager,
                                   QStringLiteral("update tGameList set svrclick = 70 where GID = 30001"),
                                   &error),
             qPrintable(error));
    clock += 5001;
    QTRY_COMPARE_WITH_TIMEOUT(log.holding(QStringLiteral("bad_alloc")).size(), 1, kWaitMs);
    QCOMPARE(refreshes.load(), 2);
    QCOMPARE(mgr.data().refreshCount, 1u);
    QVERIFY(mgr.games() == first.games);
    QVERIFY(mgr.isRunning());

    clock += 5001;
    QTRY_COMPARE_WITH_TIMEOUT(show.updates, 2, kWaitMs);
    QCOMPARE(mgr.data().refreshCount, 2u);
    QCOMPARE(mgr.games().value(30001).svrclick, 70u);
    QVERIFY(mgr.stopRefresh(kWaitMs));
    QCOMPARE(log.holding(QStringLiteral("bad_alloc")).size(), 1);
}

QTEST_GUILESS_MAIN(TestSrcMgr)
#include "tst_srcmgr.moc"
