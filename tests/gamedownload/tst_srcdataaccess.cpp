// The game manager's task commands and status queries over the pooled links,
// and the download settings in its tOption and tSpeedLimit, against fake
// servers on 127.13.3.1 and 127.13.3.2.
#include "GameCafe.h"

#include "gamedownload/data/SrcDataAccess.h"
#include "tests/common/OutOfRange.h"
#include "vgamemgr/publicmsg.pb.h"

#include <QtTest>

using PeerPort = testpeer::PortKind;
using testpeer::Request;
using testpeer::Service;
using testpeer::gamemgr::P2PTask;
using testpeer::gamemgr::UpdateTask;
namespace msg = vn_msg::vgamemgr::publicmsg;

// Lets a Faults value travel through a column of test data. The macro has to stand at global
// scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(testpeer::Faults)

namespace {

const QString kConsole = QStringLiteral("127.13.3.1");
const QString kSecond = QStringLiteral("127.13.3.2");

// The command is captured by value, so the matcher can be stored in a Faults and used after this
// call has returned.
testpeer::RequestMatch commandIs(quint32 command)
{
    return [command](const Request &r) { return r.command == command; };
}

GameRecord game(quint32 gid, quint32 state)
{
    GameRecord g;
    g.gid = gid;
    g.localState = state;
    return g;
}

// The filler values differ from field to field, so a value copied into the wrong field shows up in
// p2pQueue(). The time left is given in milliseconds, as the peer sends it.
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

// The SQL that reached the peer's game manager, in order of arrival. Tests rely on that order when
// they pick a statement by its position.
QStringList sqlFrom(testpeer::TestPeer &peer)
{
    return CafeFixture::statements(peer, Service::GameManager);
}

} // namespace

// Every test gets a new pair of fake servers from init(). The tests of commands and queues call
// startLinks() first; those of tOption and tSpeedLimit do without it. Result codes follow one
// pattern throughout: 0 for success, 1 when the server refuses, -1 when no usable answer came.
class TestSrcDataAccess : public QObject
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

    void emptyOptionTable();
    void optionValues_data();
    void optionValues();
    void optionValueLimit();
    void setOptionUpdatesOrInserts();
    void setP2PSettingsInOrder();
    void speedLimitsRead();
    void speedLimitsWritten_data();
    void speedLimitsWritten();
    void speedLimitHourRefused();
    void speedLimitConnectionLost();

private:
    // Goes through what the peer has received, so an empty result proves that a command was not
    // sent there.
    QVector<Request> requests(int peer, quint32 command)
    {
        return m_cafe.peer(peer).requests(commandIs(command));
    }

    GameCafe m_cafe;
};

void TestSrcDataAccess::init()
{
    QString error;
    // The order of the list fixes the numbers used by peer() and queues(): 0 is the console, 1 the
    // second server. If this check fails, Qt Test does not run the test function.
    QVERIFY2(m_cafe.setUp({kConsole, kSecond}, &error), qPrintable(error));
}

void TestSrcDataAccess::cleanup()
{
    m_cafe.tearDown();
}

void TestSrcDataAccess::commandPackets()
{
    QVERIFY(m_cafe.startLinks());
    SrcDataAccess access;
    QString text;
    // The ids are given in descending order on purpose for the checks below: the packet must keep
    // the caller's order and not sort them. The drive letter travels as its character code.
    QCOMPARE(access.addP2PDb({30002, 30001}, 'E', text), 0);
    QCOMPARE(access.addP2PTask({30002, 30001}, true, text), 0);
    QCOMPARE(access.addUpdateDb(CafeFixture::serverName(1), {30003}, 'F', text), 0);
    QCOMPARE(access.sendUpdateCommand(text), 0);

    const QVector<Request> db = requests(0, 0x1001);
    QCOMPARE(db.size(), 1);
    QCOMPARE(db[0].flag, 1u);
    // Task commands go to the Extern port; the SQL of the settings tests goes to the Db port
    // instead.
    QCOMPARE(db[0].portId, (testpeer::PortId{Service::GameManager, PeerPort::Extern}));
    msg::P2P_ADD_DB_req add;
    QVERIFY(add.ParseFromArray(db[0].message.constData(), db[0].message.size()));
    QCOMPARE(add.vdb_size(), 2);
    QCOMPARE(add.vdb(0).gid(), 30002u);
    QCOMPARE(add.vdb(1).gid(), 30001u);
    QVERIFY(add.vdb(0).autoupdate());
    QCOMPARE(add.vdb(0).disk(), quint32('E'));
    QVERIFY(!add.vdb(0).bssdgame());

    msg::P2P_SM_ADDTASK_req task;
    // value(0) yields an empty request when none arrived, so a missing packet ends in a failed
    // check and not in an access beyond the vector.
    const Request taskRequest = requests(0, 0x1002).value(0);
    QVERIFY(task.ParseFromArray(taskRequest.message.constData(), taskRequest.message.size()));
    QCOMPARE(task.vaddtask_size(), 2);
    // The second entry is looked at to show that the repair flag is set on more than the first
    // game.
    QVERIFY(task.vaddtask(1).forcerepair());
    // The peer's queue took the two games on drive E.
    QCOMPARE(m_cafe.queues(0).p2pQueue().value(0).path, QStringLiteral("E:\\Games\\30002"));

    // The update list goes to the named server only.
    QVERIFY(requests(0, 0x2001).isEmpty());
    // Peer 1 is the server whose name was passed to addUpdateDb, while the console's log holds no
    // such command.
    const Request update = requests(1, 0x2001).value(0);
    msg::UPDATE_ADD_DB_req updateReq;
    QVERIFY(updateReq.ParseFromArray(update.message.constData(), update.message.size()));
    QCOMPARE(updateReq.vdb(0).gid(), 30003u);
    QCOMPARE(updateReq.vdb(0).disk(), quint32('F'));

    const QVector<Request> command = requests(0, 0x4003);
    QCOMPARE(command.size(), 1);
    // This command carries no body; its number is the whole message.
    QVERIFY(command[0].isBare());
}

void TestSrcDataAccess::commandFailures_data()
{
    QTest::addColumn<testpeer::Faults>("faults");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    // One Faults object is reused and reset between the rows, so that an error text from one row
    // does not leak into the next. Each row keeps its own copy.
    testpeer::Faults f;
    f.errorStatus = 6;
    f.errorText = QString(259, QChar(0x6E38));
    // An error text of up to 259 UTF-16 units is handed on with result 1, whatever the status
    // number, here 6. One unit more and the reply counts as unusable: -1 and no text.
    QTest::newRow("error text of 259 units") << f << 1 << f.errorText;
    f.errorText = QString(260, QChar(0x6E38));
    QTest::newRow("error text of 260 units") << f << -1 << QString();
    f = testpeer::Faults();
    f.closeAfterRequest = true;
    QTest::newRow("closed unanswered") << f << -1 << QString();
    f = testpeer::Faults();
    f.wrongEcho = true;
    QTest::newRow("reply for another command") << f << -1 << QString();
}

void TestSrcDataAccess::commandFailures()
{
    QFETCH(testpeer::Faults, faults);
    QFETCH(int, result);
    QFETCH(QString, text);
    QVERIFY(m_cafe.startLinks());
    // The fault is limited to the commands that addP2PTask and getP2PTasks send, so other traffic
    // on the links is answered normally.
    faults.when = [](const Request &r) { return r.command == 0x1002 || r.command == 0x1007; };
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Extern, faults);
    SrcDataAccess access;
    QString received;
    QCOMPARE(access.addP2PTask({30001}, false, received), result);
    QCOMPARE(received, text);
    GameMap games{{30001, game(30001, 0)}};
    // The list starts with an id in it to show that a failed query still empties it. The game map,
    // in contrast, must be left as it was.
    GameIdList ids{7};
    quint32 send = 0;
    quint32 summed = 0;
    // Without this the text of the first call could pass for the text of the second.
    received.clear();
    QCOMPARE(access.getP2PTasks(send, summed, games, ids, received), result);
    QCOMPARE(received, text);
    QVERIFY(ids.isEmpty());
    QCOMPARE(games.value(30001).localState, 0u);
}

void TestSrcDataAccess::p2pQueue()
{
    QVERIFY(m_cafe.startLinks());
    // Two entries for game 30001 differ in status, speed, type and time left, so it can be seen
    // which one ended up in the record.
    P2PTask later = p2p(30001, 3, 300, 4999);
    later.type = 1;
    m_cafe.queues(0).setP2PQueue(123456, {p2p(30001, 0, 100), p2p(30002, 0xFE000000u, 50), later,
                                          p2p(39999, 4, 7)});
    GameMap games{{30001, game(30001, GameRecord::kNotDownloaded)}, {30002, game(30002, GameRecord::kPresent)},
                  {30003, game(30003, GameRecord::kNotDownloaded)}};
    SrcDataAccess access;
    quint32 send = 0;
    quint32 summed = 0;
    GameIdList ids;
    QString text;
    QCOMPARE(access.getP2PTasks(send, summed, games, ids, text), 0);
    QCOMPARE(send, 123456u);
    // The sum runs over all four entries, 100 + 50 + 300 + 7, including both of game 30001 and the
    // one of the unknown game 39999.
    QCOMPARE(summed, 457u);
    // One id per entry, a game listed twice twice, unknown ids kept.
    QCOMPARE(ids, (GameIdList{30001, 30002, 30001, 39999}));
    // An id that the map does not know is reported in the list but must not create a game.
    QVERIFY(!games.contains(39999));

    // The later entry of a game wins; not downloaded becomes queued.
    const GameRecord queued = games.value(30001);
    QCOMPARE(queued.localState, GameRecord::kQueued);
    // The P2P flag is for games that are already present. A game that was not downloaded shows its
    // task through the queued state and keeps the flag at 0.
    QCOMPARE(queued.p2pTask, 0u);
    QCOMPARE(queued.task.status, 3u);
    QCOMPARE(queued.task.type, 1u);
    QCOMPARE(queued.task.speed, 300u);
    // Milliseconds become whole seconds by cutting off the rest: 4999 / 1000 = 4.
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
    // The value uses the top bit of 32, so it must stay unsigned all the way from the packet to
    // the record.
    QCOMPARE(games.value(30002).task.status, 0xFE000000u);
    // A game without a task is untouched.
    QCOMPARE(games.value(30003).localState, GameRecord::kNotDownloaded);
    QCOMPARE(games.value(30003).task.status, 0u);
    QVERIFY(requests(0, 0x1007).value(0).isBare());
}

void TestSrcDataAccess::p2pQueueFailures()
{
    QVERIFY(m_cafe.startLinks());
    testpeer::Faults f;
    f.errorStatus = 2;
    f.errorText = QStringLiteral("P2P服务未启动");
    f.when = commandIs(0x1007);
    // The fault is used up by the first query, so the second one below reaches the handler that is
    // set in between.
    f.count = 1;
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Extern, f);
    SrcDataAccess access;
    quint32 send = 0;
    quint32 summed = 0;
    GameMap games;
    GameIdList ids{1, 2};
    QString text;
    QCOMPARE(access.getP2PTasks(send, summed, games, ids, text), 1);
    QCOMPARE(text, f.errorText);
    // The ids 1 and 2 from before the call are gone: after a failure the caller holds an empty
    // list, not the old one.
    QVERIFY(ids.isEmpty());

    // A bare reply with status 0 is too short for the body count.
    m_cafe.console().setHandler(Service::GameManager, PeerPort::Extern, 0x1007,
                                [](const Request &) { return testpeer::Reply::bare(0); });
    // Status 0 alone does not make a success. A reply that cannot hold the count is treated like a
    // lost one.
    QCOMPARE(access.getP2PTasks(send, summed, games, ids, text), -1);
}

void TestSrcDataAccess::updateQueue()
{
    QVERIFY(m_cafe.startLinks());
    UpdateTask running;
    running.gid = 30001;
    running.type = 0;
    running.status = 5;
    running.needsupdatebytes = 4000;
    running.updatedbytes = 1000;
    running.speed = 64;
    running.letftime = 4999;
    // An entry with 0 bytes to update, queued twice below. It checks both the division by zero in
    // the progress and the repeated id in the list.
    UpdateTask empty;
    empty.gid = 30002;
    empty.type = 2;
    m_cafe.queues(1).setUpdateQueue({running, empty, empty});
    GameMap serverGames{{30001, game(30001, 2)}, {30002, game(30002, 2)}, {30003, game(30003, 2)}};
    // This game carries a flag from an earlier query but has no entry now, so the query must clear
    // the flag. The P2P query, by comparison, leaves a game without a task alone.
    serverGames[30003].updateTask = 1;
    SrcDataAccess access;
    GameIdList ids;
    QString text;
    QCOMPARE(access.getUpdateTasks(CafeFixture::serverName(1), serverGames, ids, text), 0);
    QCOMPARE(ids, (GameIdList{30001, 30002, 30002}));
    const TaskRecord t = serverGames.value(30001).task;
    QCOMPARE(serverGames.value(30001).updateTask, 1u);
    // The share of updated bytes: 1000 * 100 / 4000 = 25. The 1000 updated bytes fill both
    // updatesize and bytestransferred, and the 4000 needed ones become the total.
    QCOMPARE(t.progress, 25u);
    QCOMPARE(t.bytestotal, 4000u);
    QCOMPARE(t.updatesize, 1000u);
    QCOMPARE(t.bytestransferred, 1000u);
    // Unlike in the P2P queue, the time left is not divided by 1000.
    QCOMPARE(t.timeleft, 4999u); // as it comes
    QCOMPARE(t.status, 5u);
    QCOMPARE(serverGames.value(30002).task.progress, 0u); // nothing to update
    QCOMPARE(serverGames.value(30002).task.type, 2u);
    QCOMPARE(serverGames.value(30003).updateTask, 0u);

    const Request asked = requests(1, 0x2004).value(0);
    msg::UPDATE_SM_ALLTASKSTATUS_req req;
    QVERIFY(req.ParseFromArray(asked.message.constData(), asked.message.size()));
    // The request has to ask for details.
    QVERIFY(req.bdetail());
    QVERIFY(requests(0, 0x2004).isEmpty());
}

void TestSrcDataAccess::emptyOptionTable()
{
    SrcDataAccess access;
    P2PSettings s;
    // Values unlike any default, so it can be seen that options without a row leave the caller's
    // settings alone.
    s.p2ptasknum = 4;
    s.p2pfibermode = 1;
    s.p2pdspeed = 99;
    s.enablep2ptimespeed = true;
    QCOMPARE(access.getP2PSettings(s), 0);
    QCOMPARE(s.p2ptasknum, 4);
    QCOMPARE(s.p2pfibermode, 1);
    QCOMPARE(s.p2pdspeed, 99);
    QVERIFY(s.enablep2ptimespeed);
    const QVector<QVariantList> rows =
        m_cafe.console().query(Service::GameManager, QStringLiteral("select name,value from tOption"));
    // Reading has a side effect: a missing p2ptasknum is written to the table as 3. The caller
    // still gets its own 4 back from this call, and would read 3 from the next.
    QCOMPARE(rows, (QVector<QVariantList>{{QStringLiteral("p2ptasknum"), QStringLiteral("3")}}));
    QCOMPARE(sqlFrom(m_cafe.console()),
             (QStringList{QStringLiteral("select name,value from tOption"),
                          QStringLiteral("select * from tOption where name='p2ptasknum'"),
                          QStringLiteral("insert into tOption (name,value) values ('p2ptasknum','3')")}));
}

void TestSrcDataAccess::optionValues_data()
{
    QTest::addColumn<QString>("tasks");
    QTest::addColumn<QString>("timeSpeed");
    QTest::addColumn<int>("taskNum");
    QTest::addColumn<bool>("enabled");
    // Text is turned into a number leniently: leading blanks are skipped, digits are read up to
    // the first other character, and text without digits gives 0. So " 4x" is 4 and "abc" is 0.
    // The switch is on for any number but 0, which makes "2" on and "no" off.
    QTest::newRow("abc and 2") << QStringLiteral("abc") << QStringLiteral("2") << 0 << true;
    QTest::newRow("5 and 0") << QStringLiteral("5") << QStringLiteral("0") << 5 << false;
    QTest::newRow("leading digits") << QStringLiteral(" 4x") << QStringLiteral("no") << 4 << false;
}

void TestSrcDataAccess::optionValues()
{
    QFETCH(QString, tasks);
    QFETCH(QString, timeSpeed);
    QFETCH(int, taskNum);
    QFETCH(bool, enabled);
    QString error;
    QVERIFY2(testpeer::gamemgr::addOptions(m_cafe.console(),
                                           {{QStringLiteral("p2ptasknum"), tasks},
                                            {QStringLiteral("p2pfibermode"), QStringLiteral("1")},
                                            {QStringLiteral("p2pdspeed"), QStringLiteral("2048000")},
                                            {QStringLiteral("enablep2ptimespeed"), timeSpeed},
                                            {QStringLiteral("p2pfibermode"), QStringLiteral("0")}},
                                           &error),
             qPrintable(error));
    SrcDataAccess access;
    P2PSettings s;
    // Starts from the opposite value, so the test passes only if the read really sets the field.
    s.enablep2ptimespeed = !enabled;
    QCOMPARE(access.getP2PSettings(s), 0);
    QCOMPARE(s.p2ptasknum, taskNum);
    QCOMPARE(s.p2pfibermode, 0); // the later row wins
    QCOMPARE(s.p2pdspeed, 2048000);
    QCOMPARE(s.enablep2ptimespeed, enabled);
    // With a p2ptasknum row present, even an unreadable one, the single select is all that is
    // sent.
    QCOMPARE(sqlFrom(m_cafe.console()).size(), 1); // nothing written
}

void TestSrcDataAccess::optionValueLimit()
{
    QString error;
    QVERIFY2(testpeer::gamemgr::addOptions(m_cafe.console(), {{QStringLiteral("long"), QString(1039, QLatin1Char('x'))}},
                                           &error),
             qPrintable(error));
    SrcDataAccess access;
    QMap<QString, QString> options;
    QCOMPARE(access.loadOptions(options), 0);
    QCOMPARE(options.value(QStringLiteral("long")).size(), 1039);
    // Adds one character in SQL, making 1040. At that length the whole load fails, where 1039
    // still came through in full.
    QVERIFY(m_cafe.console().exec(Service::GameManager,
                                  QStringLiteral("update tOption set value = value || 'x'"), &error));
    options.clear();
    QCOMPARE(access.loadOptions(options), -1);
}

void TestSrcDataAccess::setOptionUpdatesOrInserts()
{
    SrcDataAccess access;
    QCOMPARE(access.setOption(QStringLiteral("p2pdspeed"), QStringLiteral("100")), 0);
    QCOMPARE(access.setOption(QStringLiteral("p2pdspeed"), QStringLiteral("200")), 0);
    // Quotes in both the name and the value: unless they are escaped in the SQL, the statement
    // breaks or stores something else.
    QCOMPARE(access.setOption(QStringLiteral("it's"), QStringLiteral("a'b")), 0);
    const QVector<QVariantList> rows =
        m_cafe.console().query(Service::GameManager, QStringLiteral("select name,value from tOption order by name"));
    QCOMPARE(rows, (QVector<QVariantList>{{QStringLiteral("it's"), QStringLiteral("a'b")},
                                          {QStringLiteral("p2pdspeed"), QStringLiteral("200")}}));
    // Each call first looks the name up and then writes. The first call gives statements 0 and 1,
    // a select and an insert; the second gives 2 and 3, a select and this update.
    QCOMPARE(sqlFrom(m_cafe.console()).at(3),
             QStringLiteral("update tOption set value='200' where name='p2pdspeed'"));

    // A refused write is reported.
    testpeer::Faults f;
    f.errorStatus = 3;
    f.errorText = QStringLiteral("只读");
    // The lookup still works and just the update is refused. The row exists by now, so setOption
    // takes the update path and has to pass the refusal on.
    f.when = [](const Request &r) { return r.sql.startsWith(QLatin1String("update")); };
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Db, f);
    QCOMPARE(access.setOption(QStringLiteral("p2pdspeed"), QStringLiteral("300")), 1);
}

void TestSrcDataAccess::setP2PSettingsInOrder()
{
    SrcDataAccess access;
    P2PSettings s;
    s.p2ptasknum = 2;
    s.p2pfibermode = 1;
    s.p2pdspeed = 512000;
    s.enablep2ptimespeed = true;
    QCOMPARE(access.setP2PSettings(s), 0);
    QStringList writes;
    // Lookups are mixed in with the writes. The table starts empty, so each of the four settings
    // is written by an insert, and the switch is stored as 1.
    for (const QString &sql : sqlFrom(m_cafe.console())) {
        if (sql.startsWith(QLatin1String("insert")))
            writes << sql;
    }
    QCOMPARE(writes, (QStringList{QStringLiteral("insert into tOption (name,value) values ('p2ptasknum','2')"),
                                  QStringLiteral("insert into tOption (name,value) values ('p2pfibermode','1')"),
                                  QStringLiteral("insert into tOption (name,value) values ('p2pdspeed','512000')"),
                                  QStringLiteral("insert into tOption (name,value) values ('enablep2ptimespeed','1')")}));

    // The first failure ends the writing.
    testpeer::Faults f;
    f.errorStatus = 3;
    f.when = [](const Request &r) { return r.sql.contains(QLatin1String("p2pfibermode")); };
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Db, f);
    // Drops the statements of the first, successful run, which do name p2pdspeed and would spoil
    // the check below.
    m_cafe.console().clearRequests();
    // p2ptasknum comes before the refused option and p2pdspeed after it. The settings are not
    // written as a unit: those ahead of the failure stay changed.
    QCOMPARE(access.setP2PSettings(s), 1);
    QVERIFY(!sqlFrom(m_cafe.console()).join(QLatin1Char('|')).contains(QLatin1String("p2pdspeed")));
}

void TestSrcDataAccess::speedLimitsRead()
{
    QVector<QVariantList> rows;
    for (int h = 0; h <= 5; ++h)
        rows.append({h, h % 2, 1000 * h});
    // A day has the hours 0 to 23, so this row has no place in it. The read must pass over it and
    // still return 0.
    rows.append({24, 1, 77});
    rows.append({3, 0, 333}); // a later row of the same hour wins
    QString error;
    QVERIFY2(testpeer::gamemgr::addSpeedLimits(m_cafe.console(), rows, &error), qPrintable(error));
    SrcDataAccess access;
    SpeedLimitDay day;
    // A recognisable value in each hour, so that the hours 6 to 23, which have no row, can be seen
    // to keep what the caller put there.
    for (SpeedLimitRecord &hour : day)
        hour = {true, 42};
    QCOMPARE(access.getSpeedLimits(day), 0);
    QCOMPARE(day[1].enableupdate, true);
    QCOMPARE(day[1].speed, 1000);
    QCOMPARE(day[2].enableupdate, false);
    QCOMPARE(day[3].speed, 333);
    for (int h = 6; h < 24; ++h) {
        QVERIFY(day[h].enableupdate);
        QCOMPARE(day[h].speed, 42);
    }
}

void TestSrcDataAccess::speedLimitsWritten_data()
{
    QTest::addColumn<bool>("full");
    QTest::newRow("empty table: inserts") << false;
    QTest::newRow("full table: updates") << true;
}

void TestSrcDataAccess::speedLimitsWritten()
{
    QFETCH(bool, full);
    QString error;
    if (full) {
        QVector<QVariantList> rows;
        for (int h = 0; h < 24; ++h)
            rows.append({h, 0, 0});
        QVERIFY2(testpeer::gamemgr::addSpeedLimits(m_cafe.console(), rows, &error), qPrintable(error));
    }
    SpeedLimitDay day;
    // Makes both fields depend on the hour, so a value stored under the wrong hour is noticed.
    for (int h = 0; h < 24; ++h)
        day[h] = {h >= 8, 1024 * h};
    SrcDataAccess access;
    QCOMPARE(access.setSpeedLimits(day), 0);
    const QStringList sent = sqlFrom(m_cafe.console());
    // Two statements for each of the 24 hours, a lookup and a write, in the order of the hours:
    // hour h has positions 2h and 2h + 1.
    QCOMPARE(sent.size(), 48);
    for (int h = 0; h < 24; ++h) {
        QCOMPARE(sent[2 * h], QStringLiteral("select * from tSpeedLimit where TIMES=%1").arg(h));
        const QString write =
            full ? QStringLiteral("update tSpeedLimit set enableupdate=%2,speed=%3 where TIMES=%1")
                 : QStringLiteral("insert into tSpeedLimit (TIMES,enableupdate,speed) values (%1,%2,%3)");
        // arg() fills the lowest numbered marker first, so the hour goes to %1 in both texts,
        // although the update has it at the end.
        QCOMPARE(sent[2 * h + 1], write.arg(h).arg(h >= 8 ? 1 : 0).arg(1024 * h));
    }
    const QVector<QVariantList> rows = m_cafe.console().query(
        Service::GameManager, QStringLiteral("select TIMES,enableupdate,speed from tSpeedLimit order by TIMES"));
    QCOMPARE(rows.size(), 24);
    // Hour 9 is past 8, so it is switched on, and its speed is 1024 * 9 = 9216.
    QCOMPARE(rows[9], (QVariantList{9, 1, 9216}));
}

void TestSrcDataAccess::speedLimitHourRefused()
{
    testpeer::Faults f;
    f.errorStatus = 8;
    // The lookup of hour 7 is refused, so it is not known whether to insert or update, and no
    // write follows for that hour. The loop goes on, unlike setP2PSettings, which stops at the
    // first failure.
    f.when = [](const Request &r) { return r.sql == QLatin1String("select * from tSpeedLimit where TIMES=7"); };
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Db, f);
    SpeedLimitDay day;
    SrcDataAccess access;
    // The other 23 hours are written; the skipped one is reported.
    QCOMPARE(access.setSpeedLimits(day), 1);
    const QVector<QVariantList> rows =
        m_cafe.console().query(Service::GameManager, QStringLiteral("select TIMES from tSpeedLimit order by TIMES"));
    QCOMPARE(rows.size(), 23);
    for (const QVariantList &row : rows)
        QVERIFY(row[0].toInt() != 7);
}

void TestSrcDataAccess::speedLimitConnectionLost()
{
    testpeer::Faults f;
    f.closeAfterRequest = true;
    // With a count of 1 the retry would succeed and the loss would not be seen by the caller.
    f.count = 2; // the write and its one retry
    // Matches the insert for hour 12; the table is empty, so the write is an insert and not an
    // update. The lookup before it is answered normally.
    f.when = [](const Request &r) { return r.sql.contains(QLatin1String("values (12,")); };
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Db, f);
    SpeedLimitDay day;
    SrcDataAccess access;
    QCOMPARE(access.setSpeedLimits(day), -1);
    const QVector<QVariantList> rows =
        m_cafe.console().query(Service::GameManager, QStringLiteral("select TIMES from tSpeedLimit order by TIMES"));
    // A lost connection ends the loop, where a refused hour did not. The hours 0 to 11 were
    // written before it and stay in the table; hour 12 and later ones are missing.
    QCOMPARE(rows.size(), 12);
    QCOMPARE(rows.last()[0].toInt(), 11);
}

// Runs with a QCoreApplication, as nothing here needs a GUI. The moc file is included below
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestSrcDataAccess)
#include "tst_srcdataaccess.moc"
