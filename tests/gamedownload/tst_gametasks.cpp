// The game manager's task commands and status queries over the pooled links,
// against fake servers on loopback.
#include "GameCafe.h"

#include "common/Loopback.h"

#include "gamedownload/data/SrcDataAccess.h"
#include "gamedownload/data/TaskReplies.h"
#include "vgamemgr/publicmsg.pb.h"

#include <QtTest>

using PeerPort = testpeer::PortKind;
using testpeer::Request;
using testpeer::Service;
using testpeer::gamemgr::P2PTask;
using testpeer::gamemgr::UpdateTask;
namespace msg = vn_msg::vgamemgr::publicmsg;

// Drives SrcDataAccess against two fake servers and checks both sides of each exchange: the return
// code and text the caller gets, and the requests the servers recorded. The fixture is set up
// before each test, but the links are started by the tests themselves, before their first command.
// The queue tests work in two steps: a read fills a TaskQueue, then a separate apply call merges
// it into a GameMap. Results follow one scheme: 0 for success, 1 for an error the server answered,
// -1 for no usable reply. The metatype lets a test data column carry testpeer::Faults.
Q_DECLARE_METATYPE(testpeer::Faults)

namespace {

// Passed to setUp in this order, so the console is peer 0 and the second server is peer 1 in every
// indexed call below.
const QString kConsole = loopback::address(1);
const QString kSecond = loopback::address(2);

// The command is captured by value, so the matcher stays valid after this call. It serves both as
// a filter over recorded requests and as the condition of a fault.
testpeer::RequestMatch commandIs(quint32 command)
{
    return [command](const Request &r) { return r.command == command; };
}

// Sets just the id and the state. The other fields keep their defaults, so a value found there
// later was put there by the code under test.
GameRecord game(quint32 gid, quint32 state)
{
    GameRecord g;
    g.gid = gid;
    g.localState = state;
    return g;
}

// The time left is in milliseconds here, while the merged record holds seconds. Path and info
// contain the id, so data that ended up on the wrong game would show in the compare.
P2PTask p2p(quint32 gid, quint32 status, quint32 speed, quint32 timeleftMs = 0)
{
    P2PTask t;
    t.gid = gid;
    t.status = status;
    t.speed = speed;
    t.timeleft = timeleftMs;
    t.path = QStringLiteral("E:\\网络游戏\\%1").arg(gid);
    t.info = QStringLiteral("信息%1").arg(gid);
    t.progress = 40;
    t.bytestotal = 1000;
    t.bytestransferred = 400;
    t.updatesize = 2000;
    t.connections = 8;
    t.timeelapsed = 60;
    return t;
}

} // namespace

// QtTest runs init and cleanup around each test function and each data row, so faults, queues and
// recorded requests don't carry over between them.
class TestGameTasks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandPackets();
    void commandFailures_data();
    void commandFailures();
    void p2pQueue();
    void p2pQueueFailures();
    void updateQueue();

private:
    // Gives the requests with this command that one peer recorded. An empty result for the other
    // peer is how the tests prove that a command went to one server only.
    QVector<Request> requests(int peer, quint32 command)
    {
        return m_cafe.peer(peer).requests(commandIs(command));
    }

    GameCafe m_cafe;
};

void TestGameTasks::init()
{
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole, kSecond}, &error), qPrintable(error));
}

// Runs after a failed test too, so an early return from a check still takes the servers down.
void TestGameTasks::cleanup()
{
    m_cafe.tearDown();
}

void TestGameTasks::commandPackets()
{
    QVERIFY(m_cafe.startLinks());
    SrcDataAccess access;
    QString text;
    // The ids go in descending order, so the checks on entries 0 and 1 below would fail if the
    // list were sorted on its way.
    QCOMPARE(access.addP2PDb({30002, 30001}, 'E', text), 0);
    // The true argument arrives as forcerepair in each task entry checked below.
    QCOMPARE(access.addP2PTask({30002, 30001}, true, text), 0);
    QCOMPARE(access.addUpdateDb(CafeFixture::serverName(1), {30003}, 'F', text), 0);
    QCOMPARE(access.sendUpdateCommand(text), 0);

    const QVector<Request> db = requests(0, 0x1001);
    // Both games travel in one request, not in one request per game.
    QCOMPARE(db.size(), 1);
    QCOMPARE(db[0].flag, 1u);
    QCOMPARE(db[0].portId, (testpeer::PortId{Service::GameManager, PeerPort::Extern}));
    msg::P2P_ADD_DB_req add;
    QVERIFY(add.ParseFromArray(db[0].message.constData(), db[0].message.size()));
    QCOMPARE(add.vdb_size(), 2);
    QCOMPARE(add.vdb(0).gid(), 30002u);
    QCOMPARE(add.vdb(1).gid(), 30001u);
    QVERIFY(add.vdb(0).autoupdate());
    // The drive letter is sent as its character code, so 'E' arrives as 69.
    QCOMPARE(add.vdb(0).disk(), quint32('E'));
    QVERIFY(!add.vdb(0).bssdgame());

    msg::P2P_SM_ADDTASK_req task;
    const Request taskRequest = requests(0, 0x1002).value(0);
    QVERIFY(task.ParseFromArray(taskRequest.message.constData(), taskRequest.message.size()));
    QCOMPARE(task.vaddtask_size(), 2);
    QVERIFY(task.vaddtask(1).forcerepair());
    // The peer's queue took the two games on drive E.
    QCOMPARE(m_cafe.queues(0).p2pQueue().value(0).path, QStringLiteral("E:\\Games\\30002"));

    // The update list goes to the named server only.
    QVERIFY(requests(0, 0x2001).isEmpty());
    const Request update = requests(1, 0x2001).value(0);
    msg::UPDATE_ADD_DB_req updateReq;
    QVERIFY(updateReq.ParseFromArray(update.message.constData(), update.message.size()));
    QCOMPARE(updateReq.vdb(0).gid(), 30003u);
    QCOMPARE(updateReq.vdb(0).disk(), quint32('F'));

    // The update command takes no server name and arrives at the console, without a message body.
    const QVector<Request> command = requests(0, 0x4003);
    QCOMPARE(command.size(), 1);
    QVERIFY(command[0].isBare());
}

// Each row gives a fault, the expected return code and the expected text. Which commands the fault
// hits is filled in by the test itself.
void TestGameTasks::commandFailures_data()
{
    QTest::addColumn<testpeer::Faults>("faults");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    testpeer::Faults f;
    // The status number is not passed on: the caller gets 1 for status 6 here, and also 1 for
    // status 2 in p2pQueueFailures.
    f.errorStatus = 6;
    f.errorText = QString(259, QChar(0x6E38));
    QTest::newRow("error text of 259 units") << f << 1 << f.errorText;
    // One unit more than the longest accepted text: the whole reply then counts as unusable, with
    // -1 and no text instead of a shortened one.
    f.errorText = QString(260, QChar(0x6E38));
    QTest::newRow("error text of 260 units") << f << -1 << QString();
    // Starts again from defaults, otherwise the error status of the rows above would still be set.
    f = testpeer::Faults();
    f.closeAfterRequest = true;
    QTest::newRow("closed unanswered") << f << -1 << QString();
    f = testpeer::Faults();
    f.wrongEcho = true;
    QTest::newRow("reply for another command") << f << -1 << QString();
}

void TestGameTasks::commandFailures()
{
    QFETCH(testpeer::Faults, faults);
    QFETCH(int, result);
    QFETCH(QString, text);
    QVERIFY(m_cafe.startLinks());
    // Limits the fault to the one command and the one query sent below, so other traffic on the
    // links is answered as usual.
    faults.when = [](const Request &r) { return r.command == 0x1002 || r.command == 0x1007; };
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Extern, faults);
    SrcDataAccess access;
    QString received;
    QCOMPARE(access.addP2PTask({30001}, false, received), result);
    QCOMPARE(received, text);
    // A failed query leaves the queue as it was: the refresh keeps its last one.
    taskreplies::TaskQueue queue;
    queue.taskIds = {7};
    // Cleared so that a text left by the first call can't pass for the text of the second.
    received.clear();
    QCOMPARE(access.readP2PQueue(queue, received), result);
    QCOMPARE(received, text);
    QCOMPARE(queue.taskIds, GameIdList{7});
    QVERIFY(queue.tasks.isEmpty());
}

void TestGameTasks::p2pQueue()
{
    QVERIFY(m_cafe.startLinks());
    // A second entry for 30001 that differs from the first in status, speed, time left and type,
    // so the checks can tell which of the two was kept.
    P2PTask later = p2p(30001, 3, 300, 4999);
    later.type = 1;
    // The status 0xFE000000 has its top bit set, so it would change sign in a signed field; the
    // merge has to keep it as it is.
    m_cafe.queues(0).setP2PQueue(123456,
                                 {p2p(30001, 0, 100), p2p(30002, 0xFE000000u, 50), later, p2p(39999, 4, 7)});
    GameMap games{{30001, game(30001, GameRecord::kNotDownloaded)},
                  {30002, game(30002, GameRecord::kPresent)},
                  {30003, game(30003, GameRecord::kNotDownloaded)}};
    SrcDataAccess access;
    taskreplies::TaskQueue queue;
    QString text;
    QCOMPARE(access.readP2PQueue(queue, text), 0);
    QCOMPARE(queue.sendSpeed, 123456u);
    // The sum runs over all entries, including the repeated and the unknown game: 100 + 50 + 300 +
    // 7 = 457. It is independent of the send speed, which the server reports itself.
    QCOMPARE(queue.summedSpeed, 457u);
    // One id per entry, a game listed twice twice, unknown ids kept.
    QCOMPARE(queue.taskIds, (GameIdList{30001, 30002, 30001, 39999}));
    taskreplies::ApplyP2PQueue(queue, games);
    // The merge updates games that are in the map and adds none, although the id stays in taskIds.
    QVERIFY(!games.contains(39999));

    // The later entry of a game wins; not downloaded becomes queued.
    const GameRecord queued = games.value(30001);
    QCOMPARE(queued.localState, GameRecord::kQueued);
    // The flag marks a task on a present game; for a queued game the state alone tells it.
    QCOMPARE(queued.p2pTask, 0u);
    QCOMPARE(queued.task.status, 3u);
    QCOMPARE(queued.task.type, 1u);
    QCOMPARE(queued.task.speed, 300u);
    // The division cuts off the rest: 4999 / 1000 gives 4, where rounding would give 5.
    QCOMPARE(queued.task.timeleft, 4u); // 4999 ms
    QCOMPARE(queued.task.path, QStringLiteral("E:\\网络游戏\\30001"));
    QCOMPARE(queued.task.info, QStringLiteral("信息30001"));
    QCOMPARE(queued.task.bytestotal, 1000u);
    QCOMPARE(queued.task.bytestransferred, 400u);
    QCOMPARE(queued.task.updatesize, 2000u);
    QCOMPARE(queued.task.progress, 40u);
    QCOMPARE(queued.task.connections, 8u);
    QCOMPARE(queued.task.timeelapsed, 60u);
    // A present game keeps its state and gets the P2P flag.
    QCOMPARE(games.value(30002).localState, GameRecord::kPresent);
    QCOMPARE(games.value(30002).p2pTask, 1u);
    QCOMPARE(games.value(30002).task.status, 0xFE000000u);
    // A game without a task is untouched.
    QCOMPARE(games.value(30003).localState, GameRecord::kNotDownloaded);
    QCOMPARE(games.value(30003).task.status, 0u);
    QVERIFY(requests(0, 0x1007).value(0).isBare());
}

void TestGameTasks::p2pQueueFailures()
{
    QVERIFY(m_cafe.startLinks());
    testpeer::Faults f;
    f.errorStatus = 2;
    f.errorText = QStringLiteral("P2P服务未启动");
    f.when = commandIs(0x1007);
    // The fault is used up by the first read, so the second one reaches the handler set below.
    f.count = 1;
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Extern, f);
    SrcDataAccess access;
    taskreplies::TaskQueue queue;
    queue.taskIds = {1, 2};
    QString text;
    QCOMPARE(access.readP2PQueue(queue, text), 1);
    QCOMPARE(text, f.errorText);
    QCOMPARE(queue.taskIds, (GameIdList{1, 2}));

    // A bare reply with status 0 is too short for the body count.
    m_cafe.console().setHandler(Service::GameManager, PeerPort::Extern, 0x1007,
                                [](const Request &) { return testpeer::Reply::bare(0); });
    QCOMPARE(access.readP2PQueue(queue, text), -1);
    QCOMPARE(queue.taskIds, (GameIdList{1, 2}));
}

void TestGameTasks::updateQueue()
{
    QVERIFY(m_cafe.startLinks());
    UpdateTask running;
    running.gid = 30001;
    running.type = 0;
    running.status = 5;
    // The percentage comes from these two fields: 1000 * 100 / 4000 = 25.
    running.needsupdatebytes = 4000;
    running.updatedbytes = 1000;
    running.speed = 64;
    running.letftime = 4999;
    // With nothing to update there is no total to divide by, and the progress has to come out as
    // 0.
    UpdateTask empty;
    empty.gid = 30002;
    empty.type = 2;
    m_cafe.queues(1).setUpdateQueue({running, empty, empty});
    GameMap serverGames{{30001, game(30001, 2)}, {30002, game(30002, 2)}, {30003, game(30003, 2)}};
    // Flagged beforehand although the server's queue has no entry for it: the merge must clear the
    // flag, or a finished update would stay marked.
    serverGames[30003].updateTask = 1;
    SrcDataAccess access;
    taskreplies::TaskQueue queue;
    QString text;
    QCOMPARE(access.readUpdateQueue(CafeFixture::serverName(1), queue, text), 0);
    QCOMPARE(queue.taskIds, (GameIdList{30001, 30002, 30002}));
    taskreplies::ApplyUpdateQueue(queue, serverGames);
    const TaskRecord t = serverGames.value(30001).task;
    QCOMPARE(serverGames.value(30001).updateTask, 1u);
    QCOMPARE(t.progress, 25u);
    QCOMPARE(t.bytestotal, 4000u);
    QCOMPARE(t.updatesize, 1000u);
    QCOMPARE(t.bytestransferred, 1000u);
    // The update queue's time is not divided, unlike the P2P queue's, where the same 4999 becomes
    // 4.
    QCOMPARE(t.timeleft, 4999u); // as it comes
    QCOMPARE(t.status, 5u);
    QCOMPARE(serverGames.value(30002).task.progress, 0u); // nothing to update
    QCOMPARE(serverGames.value(30002).task.type, 2u);
    QCOMPARE(serverGames.value(30003).updateTask, 0u);

    const Request asked = requests(1, 0x2004).value(0);
    msg::UPDATE_SM_ALLTASKSTATUS_req req;
    QVERIFY(req.ParseFromArray(asked.message.constData(), asked.message.size()));
    // The query asks for details and goes to the named server alone.
    QVERIFY(req.bdetail());
    QVERIFY(requests(0, 0x2004).isEmpty());
}

QTEST_GUILESS_MAIN(TestGameTasks)
#include "tst_gametasks.moc"
