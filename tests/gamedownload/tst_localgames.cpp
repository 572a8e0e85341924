// The cafe's tGameList read from fake servers on loopback and
// merged into the game maps, and one game's local columns written back.
#include "GameCafe.h"

#include "common/Loopback.h"
#include "common/Waits.h"

#include "gamedownload/data/GameTableRead.h"
#include "gamedownload/data/LocalGameRows.h"
#include "gamedownload/data/SrcDataAccess.h"

#include <QtTest>

using testpeer::gamemgr::gameRow;

namespace {

// Reads tGameList from fake servers and checks how its rows end up in the game maps. A read first
// asks for the row count and then for pages of 100 rows, and the tests follow this through the SQL
// statements each server recorded. The console's table fills the local map; a second server's
// table is then matched against that map. GameTableRead is also tested on its own, for how it
// keeps rows and serial while the replies repeat. The last test goes the other way and writes one
// game's columns back as an update statement.
const QString kConsole = loopback::address(1);
const QString kSecond = loopback::address(2);

// One compare against this list shows both that the expected games are there and that no other
// game is.
QVector<quint32> keys(const GameMap &games)
{
    return QVector<quint32>::fromList(games.keys());
}

} // namespace

// There is no shared init, because the tests differ in how many servers they need and which rows
// these hold. Each one calls setUp itself, and cleanup takes the servers down even after a failed
// check.
class TestLocalGames : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void localTablePaging();
    void localTableFailures_data();
    void localTableFailures();
    void tableLargerThanAnyCafeBefore();
    void stopEndsThePages();
    void tableKeptWhileItsRepliesRepeat();
    void serverGamesFromTheirOwnTables();
    void updateGameQuotesTexts();

private:
    // The console with games 20001 on, each at version 1 and 1 KB.
    bool setUpWithGames(quint32 count, QString *error);

    GameCafe m_cafe;
};

// Ids run on from 20001 without gaps, so row i holds game 20001 + i. Returns false at the first
// step that fails, with the reason in error.
bool TestLocalGames::setUpWithGames(quint32 count, QString *error)
{
    if (!m_cafe.setUp({kConsole}, error))
        return false;
    QVector<QVariantList> rows;
    for (quint32 i = 0; i < count; ++i)
        rows.append(gameRow(20001 + i, QStringLiteral("游戏%1").arg(i), 1, 1));
    return testpeer::gamemgr::addGames(m_cafe.console(), rows, error);
}

void TestLocalGames::cleanup()
{
    m_cafe.tearDown();
}

void TestLocalGames::localTablePaging()
{
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole}, &error), qPrintable(error));
    QVector<QVariantList> rows;
    // Every second game has version 0, the mark of a row whose game is not present. Sizes are in
    // KB.
    for (quint32 i = 0; i < 250; ++i)
        rows.append(gameRow(20001 + i, QStringLiteral("游戏%1").arg(i), i % 2, 1024 * i));
    QVERIFY2(testpeer::gamemgr::addGames(m_cafe.console(), rows, &error), qPrintable(error));

    GameMap games;
    // Puts just the games with version 0 into the map, in a state the load must undo. The 125
    // others have to be added by the load, which brings the map to 250.
    for (quint32 i = 0; i < 250; i += 2) {
        GameRecord g;
        g.gid = 20001 + i;
        g.localState = GameRecord::kQueued; // reset by the load
        g.p2pTask = 1;
        games.insert(g.gid, g);
    }
    SrcDataAccess access;
    QCOMPARE(access.loadLocalGames(games), 0);
    const QString select = QStringLiteral(
        "select GID,gname,downpath,downver,syncpath,syncver,autoupdate,gfirstdowntime,gupdatetime,gsize,"
        "gparameter,gprogress,grungame,glastclicktime,svrclick,svrclick2 from tGameList limit ");
    // 250 rows need three pages. The last one still asks for 100 rows, although it gets 50.
    QCOMPARE(m_cafe.statements(0),
             (QStringList{QStringLiteral("select count(*) from tGameList"), select + QStringLiteral("0,100"),
                          select + QStringLiteral("100,100"), select + QStringLiteral("200,100")}));
    // Rows with a version are present (their names and sizes read), the others untouched.
    QCOMPARE(games.size(), 250);
    // Game 20002 is row 1, with version 1 and 1024 KB, which the record holds in bytes.
    const GameRecord odd = games.value(20002);
    QCOMPARE(odd.localState, GameRecord::kPresent);
    QCOMPARE(odd.gname, QStringLiteral("游戏1"));
    QCOMPARE(odd.localSize, quint64(1024) * 1024);
    QVERIFY(!odd.categoryShown);
    // Game 20001 is row 0, without a version: its state and flag are reset, but its name is not
    // taken over.
    const GameRecord even = games.value(20001);
    QCOMPARE(even.localState, GameRecord::kNotDownloaded);
    QCOMPARE(even.p2pTask, 0u);
    QVERIFY(even.gname.isEmpty());
}

// The first column is a piece of SQL that picks the statement to fail; the second chooses between
// no reply and an error reply.
void TestLocalGames::localTableFailures_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("present");
    // An error status fails the read (1) as no reply does (-1), and a failed
    // read merges no row: a part of the table is no answer. (Page 0 holds 100
    // custom games, page 1 50 games with a version, page 2 25.)
    QTest::newRow("count answered with an error") << QStringLiteral("count(*)") << false << 1 << 0;
    QTest::newRow("count without a reply") << QStringLiteral("count(*)") << true << -1 << 0;
    QTest::newRow("middle page with an error") << QStringLiteral("limit 100,100") << false << 1 << 0;
    QTest::newRow("last page with an error") << QStringLiteral("limit 200,100") << false << 1 << 0;
    QTest::newRow("middle page without a reply") << QStringLiteral("limit 100,100") << true << -1 << 0;
}

void TestLocalGames::localTableFailures()
{
    QFETCH(QString, failing);
    QFETCH(bool, silent);
    QFETCH(int, result);
    QFETCH(int, present);
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole}, &error), qPrintable(error));
    QVector<QVariantList> rows;
    // Games 5000 to 5099 fill the first page, so the later pages start at game 20101.
    for (quint32 i = 0; i < 250; ++i)
        rows.append(gameRow(i < 100 ? 5000 + i : 20001 + i, QStringLiteral("游戏%1").arg(i), i % 2, 10));
    QVERIFY2(testpeer::gamemgr::addGames(m_cafe.console(), rows, &error), qPrintable(error));
    testpeer::Faults faults;
    faults.when = [failing](const testpeer::Request &r) { return r.sql.contains(failing); };
    if (silent) {
        faults.closeAfterRequest = true;
        // A single closed link would be hidden by the retry, which would then succeed.
        faults.count = 2; // the request and its one retry
    } else {
        faults.errorStatus = 4;
        faults.errorText = QStringLiteral("查询失败");
    }
    m_cafe.console().setFaults(testpeer::Service::GameManager, testpeer::PortKind::Db, faults);

    // The map starts empty, so a present game in it could only come from a page read before the
    // failure.
    GameMap games;
    SrcDataAccess access;
    QCOMPARE(access.loadLocalGames(games), result);
    int count = 0;
    // The compare adds 1 for each present game. Even with the last page failing, where two pages
    // were read well, the sum must be 0.
    for (const GameRecord &g : qAsConst(games))
        count += g.localState == GameRecord::kPresent;
    QCOMPARE(count, present);
}

// 100001 rows, each with a version: every row is read, 1001 pages, none refused.
void TestLocalGames::tableLargerThanAnyCafeBefore()
{
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole, kSecond}, &error), qPrintable(error));
    // The recursive query makes the rows inside the server in one statement. i runs from 0 to
    // 100000 inclusive, which gives 100001 rows with ids 20001 to 120001.
    const QString fill = QStringLiteral(
        "insert into tGameList (GID,gname,downpath,downver,syncpath,syncver,autoupdate,gfirstdowntime,"
        "gupdatetime,gsize,gparameter,gprogress,grungame,glastclicktime,svrclick,svrclick2) "
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 100000) "
        "select 20001 + i,'g' || i,'D:',1,'',0,0,0,0,1,'','','',0,0,0 from n");
    QVERIFY2(m_cafe.console().exec(testpeer::Service::GameManager, fill, &error), qPrintable(error));
    QVERIFY2(m_cafe.peer(1).exec(testpeer::Service::GameManager, fill, &error), qPrintable(error));

    GameMap games;
    SrcDataAccess access;
    QCOMPARE(access.loadLocalGames(games), 0);
    QCOMPARE(games.size(), 100001);
    QCOMPARE(games.value(120001).localState, GameRecord::kPresent);
    // One count and 1001 pages: the last page, at offset 100000, holds the single game 120001.
    QCOMPARE(m_cafe.statements(0).size(), 1 + 1001);
    QVERIFY(m_cafe.statements(0).last().endsWith(QLatin1String("limit 100000,100")));

    GameMap serverGames;
    // The local map read above is an input here, so it must be loaded first: a server's game that
    // is missing from it is left out.
    QCOMPARE(access.loadServerGames(CafeFixture::serverName(1), serverGames, games, false), 0);
    QCOMPARE(serverGames.size(), 100001);
    // The fill puts 1 into downver and 0 into syncver, so the server copy's syncver is taken from
    // the downver column of that server's table.
    QCOMPARE(serverGames.value(120001).syncver, 1u);
    QCOMPARE(m_cafe.statements(1).size(), 1 + 1001);
}

void TestLocalGames::stopEndsThePages()
{
    QString error;
    QVERIFY2(setUpWithGames(250, &error), qPrintable(error));
    GameMap games;
    SrcDataAccess access;
    int asked = 0;
    // Stopped after the first page: the second is not read.
    QCOMPARE(access.loadLocalGames(games, [&] { return ++asked >= 1; }), 0);
    // Asked once, after the first page: a call before that page would have stopped the read with
    // no rows at all.
    QCOMPARE(asked, 1);
    QCOMPARE(games.size(), 100);
    // The count and the first page.
    QCOMPARE(m_cafe.statements(0).size(), 2);
}

// A table read against its last good read: while every reply repeats, no row
// is read and the rows stay; a change on the last page is read with the pages
// before it, in order; a failed read is no reference for the next.
void TestLocalGames::tableKeptWhileItsRepliesRepeat()
{
    QString error;
    QVERIFY2(setUpWithGames(250, &error), qPrintable(error));
    // Names in table order, so a compare also catches pages put together in the wrong order.
    const auto names = [](const GameTableRead &table) {
        QStringList names;
        for (const localgames::Row &row : table.rows())
            names << row.gname;
        return names;
    };
    const QString server = CafeFixture::serverName(0);
    GameTableRead table;
    QCOMPARE(table.read(&server), 0);
    QCOMPARE(table.rows().size(), 250);
    // The serial tells users of the table whether its rows were read anew since they last looked.
    const quint64 first = table.serial();
    const QStringList read = names(table);
    // Keeps the address of the rows, not a copy: a list built again with equal contents would sit
    // elsewhere and fail the check below.
    const auto rowsData = table.rows().constData();

    QCOMPARE(table.read(&server), 0);
    // Two reads of one count and three pages each. The saving lies in not parsing the rows again,
    // not in fewer requests.
    QCOMPARE(m_cafe.statements(0).size(), 8); // asked again all the same
    QCOMPARE(table.serial(), first);
    QVERIFY(table.rows().constData() == rowsData);

    // A failed check in here marks the test as failed but returns from the lambda only.
    const auto exec = [&](const QString &sql) {
        QVERIFY2(m_cafe.console().exec(testpeer::Service::GameManager, sql, &error), qPrintable(error));
    };
    // Game 20230 is row 229, on the last page, so the first two pages repeat while the third
    // differs.
    exec(QStringLiteral("update tGameList set gname = '改名' where GID = 20230"));
    QCOMPARE(table.read(&server), 0);
    QVERIFY(table.serial() != first);
    QStringList changed = read;
    changed[229] = QStringLiteral("改名");
    QCOMPARE(names(table), changed);

    testpeer::Faults faults;
    faults.when = [](const testpeer::Request &r) { return r.sql.contains(QLatin1String("limit 100,100")); };
    faults.closeAfterRequest = true;
    faults.count = 2; // the request and its one retry
    m_cafe.console().setFaults(testpeer::Service::GameManager, testpeer::PortKind::Db, faults);
    // The count and the first page were answered, yet the read fails as a whole.
    QCOMPARE(table.read(&server), -1);
    // A failed read leaves the last good rows, under their serial.
    const quint64 good = table.serial();
    QCOMPARE(names(table), changed);
    // Starts from defaults, so that closing the link doesn't carry over into the error reply.
    faults = testpeer::Faults();
    faults.when = [](const testpeer::Request &r) { return r.sql.contains(QLatin1String("count(*)")); };
    faults.errorStatus = 1;
    faults.errorText = QStringLiteral("database is locked");
    m_cafe.console().setFaults(testpeer::Service::GameManager, testpeer::PortKind::Db, faults);
    // (The closed link comes back at its worker's next attempt.)
    QTRY_COMPARE_WITH_TIMEOUT(table.read(&server), 1, kLoadedWaitMs);
    QCOMPARE(table.serial(), good);
    QCOMPARE(names(table), changed);
    // The same replies as the last good read, but that read is no longer the
    // reference: the rows are read again.
    m_cafe.console().clearFaults();
    QCOMPARE(table.read(&server), 0);
    // The contents are equal but the serial is new, which proves that the rows were parsed again.
    QVERIFY(table.serial() != good);
    QCOMPARE(names(table), changed);
}

void TestLocalGames::serverGamesFromTheirOwnTables()
{
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole, kSecond}, &error), qPrintable(error));
    // Game 30003 has a row on this server but is not in the map built below, so it must not appear
    // in the result.
    QVERIFY2(testpeer::gamemgr::addGames(
                 m_cafe.peer(1),
                 {gameRow(30001, QStringLiteral("副本一"), 5, 2048, QStringLiteral("G:\\a")),
                  gameRow(30002, QStringLiteral("副本二"), 0, 0),
                  gameRow(30003, QStringLiteral("不在总表"), 2, 10)},
                 &error),
             qPrintable(error));
    GameMap games;
    for (quint32 gid : {30001u, 30002u, 30004u}) {
        GameRecord g;
        g.gid = gid;
        // Game 30004 is queued on the console and has no row on the server; it is not in the
        // result either.
        g.localState = gid == 30004 ? GameRecord::kQueued : GameRecord::kPresent;
        g.downpath = QStringLiteral("E:\\%1").arg(gid);
        games.insert(gid, g);
    }
    SrcDataAccess access;
    GameMap serverGames;
    QCOMPARE(access.loadServerGames(CafeFixture::serverName(1), serverGames, games, false), 0);
    // Reading a server's games asks that server alone; what is needed from the console comes from
    // the map passed in.
    QVERIFY(m_cafe.statements(0).isEmpty());
    QCOMPARE(m_cafe.statements(1).size(), 2);
    QCOMPARE(keys(serverGames), (QVector<quint32>{30001, 30002}));
    const GameRecord copy = serverGames.value(30001);
    QCOMPARE(copy.gname, QStringLiteral("副本一"));
    // The path in the server's own row becomes syncpath, while downpath keeps the console's path,
    // so one record holds both places.
    QCOMPARE(copy.syncpath, QStringLiteral("G:\\a"));
    QCOMPARE(copy.syncver, 5u);
    QCOMPARE(copy.downpath, QStringLiteral("E:\\30001"));
    // The row without version or size leaves the copy as the console has it.
    QCOMPARE(serverGames.value(30002).gname, QString());
    QVERIFY(serverGames.value(30002).syncpath.isEmpty());
}

void TestLocalGames::updateGameQuotesTexts()
{
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole}, &error), qPrintable(error));
    QVERIFY2(
        testpeer::gamemgr::addGames(m_cafe.console(), {gameRow(30001, QStringLiteral("旧名"), 1, 1)}, &error),
        qPrintable(error));
    // Quotes stand inside, at the end of and around the texts, and one follows a backslash, so
    // each way of breaking out of the SQL literal is covered.
    GameRecord g;
    g.gid = 30001;
    g.gname = QStringLiteral("Tom's 游戏");
    g.downpath = QStringLiteral("D:\\it's");
    g.downver = 7;
    g.autoupdate = true;
    g.gfirstdowntime = 11;
    g.gupdatetime = 12;
    // Held in bytes but written in KB: 1048576 / 1024 = 1024.
    g.localSize = 1048576;
    g.gparameter = QStringLiteral("-a '1'");
    g.localProgress = QStringLiteral("50'");
    g.localRunGame = QStringLiteral("run.exe");
    SrcDataAccess access;
    QString text;
    QCOMPARE(access.updateGame(g, text), 0);
    // Each quote is doubled and the backslash is left alone, as SQL text literals need. The sync
    // columns and click counts are not part of the statement.
    QCOMPARE(
        m_cafe.statements(0).last(),
        QStringLiteral("update tGameList set gname='Tom''s 游戏',downpath='D:\\it''s',downver=7,autoupdate=1,"
                       "gfirstdowntime=11,gupdatetime=12,gsize=1024,gparameter='-a ''1''',gprogress='50''',"
                       "grungame='run.exe' where GID=30001"));
    // Reading the row back shows that the doubled quotes were stored as single ones.
    const QVector<QVariantList> stored =
        m_cafe.console().query(testpeer::Service::GameManager,
                               QStringLiteral("select gname,downpath,gsize,gparameter from tGameList"));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0][0].toString(), g.gname);
    QCOMPARE(stored[0][1].toString(), g.downpath);
    QCOMPARE(stored[0][2].toLongLong(), 1024);
    QCOMPARE(stored[0][3].toString(), g.gparameter);

    // The server's refusal comes back with its text; a NUL refuses the statement unsent.
    testpeer::Faults refuse;
    refuse.errorStatus = 2;
    refuse.errorText = QStringLiteral("表被锁定");
    // Hits the next statement only, so the last call below is not refused by the server.
    refuse.count = 1;
    m_cafe.console().setFaults(testpeer::Service::GameManager, testpeer::PortKind::Db, refuse);
    QCOMPARE(access.updateGame(g, text), 1);
    QCOMPARE(text, refuse.errorText);
    const int sent = m_cafe.statements(0).size();
    g.gname = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // Refused before sending, as the unchanged number of statements shows. The result is -1, the
    // same as for a missing reply.
    QCOMPARE(access.updateGame(g, text), -1);
    QCOMPARE(m_cafe.statements(0).size(), sent);
}

// These tests need no widgets, so they run without a GUI application.
QTEST_GUILESS_MAIN(TestLocalGames)
#include "tst_localgames.moc"
