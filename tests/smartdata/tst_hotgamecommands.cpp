// The hot-game tab's context menu and its two game commands, sent in the
// background to a fake console server on the process's loopback block.
#include "gamedownload/GameCafe.h"

#include "common/LogLines.h"
#include "common/Loopback.h"

#include "smartdata/GameHotAnalyse.h"
#include "smartdata/GameHotAnalyseModel.h"

#include "connection/LSignals.h"
#include "gamedownload/data/SrcDataAccess.h"
#include "vgamemgr/publicmsg.pb.h"

#include <QMenu>
#include <QTableView>

#include <QtTest>

#include <algorithm>

using testpeer::Service;
using testpeer::gamemgr::gameRow;
namespace msg = vn_msg::vgamemgr::publicmsg;

// The test data tables keep this type in a column, and QtTest can do that for registered types
// only. The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(QVector<GameRecord>)

namespace {

const QString kConsole = loopback::address(1);
// A command's requests with the connection layer's time-outs on a loaded machine.
const int kCommandTimeoutMs = 60000;

// The defaults describe an ordinary game: category 1, not withdrawn, no P2P task. Each test names
// just what departs from that.
GameRecord record(quint32 gid, quint32 cid = 1, quint32 idcdelete = 0, quint32 p2pTask = 0)
{
    GameRecord g;
    g.gid = gid;
    g.cid = cid;
    g.gname = QStringLiteral("游戏%1").arg(gid);
    g.idcdelete = idcdelete;
    g.p2pTask = p2pTask;
    return g;
}

// Shows the games on the page (listed, whatever their category) and makes
// the commands read them as the holder's map.
void show(GameHotAnalyse &page, const QVector<GameRecord> &games)
{
    GameMap map;
    GameHotAnalyse::Snapshot snapshot;
    // Falling click counts give every game its own value, so the ranking never depends on how ties
    // are broken.
    quint32 click = 100;
    for (const GameRecord &g : games) {
        map.insert(g.gid, g);
        snapshot.games.append(HotGame{g.gid, 1, g.gname, click--});
    }
    std::sort(snapshot.games.begin(), snapshot.games.end(),
              [](const HotGame &a, const HotGame &b) { return a.gid < b.gid; });
    // The lambda holds its own copy of the map, because the page asks for the records later, when
    // a command runs and this function has long returned.
    page.setRecordSource([map] { return map; });
    page.reload(snapshot);
}

// Replaces the selection. The rows are looked up by id since the page orders the games itself. An
// id that is not shown would get row 0 and select the wrong game, so call show() with it first.
void selectGames(GameHotAnalyse &page, const QVector<quint32> &ids)
{
    auto *table = page.findChild<QTableView *>(QStringLiteral("table"));
    table->clearSelection();
    const QMap<quint32, int> rows = page.model()->rowIndex();
    for (quint32 id : ids)
        table->selectionModel()->select(page.model()->index(rows.value(id), 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// "1" or "0" per entry: repair, update mode, automatic, manual.
QString enabledStates(GameHotAnalyse &page)
{
    // The context menu's entries come first and the two modes after them, so "1011" reads as
    // everything enabled but the update mode entry.
    QString out;
    for (QAction *entry : page.contextMenu()->actions())
        out += entry->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    for (QAction *mode : page.updateModeMenu()->actions())
        out += mode->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

// Looks for the number stored in the action, 1 for automatic and 0 for manual, so the order of the
// entries does not matter. An action without data would read as 0 and pass for manual.
QAction *modeAction(GameHotAnalyse &page, int mode)
{
    for (QAction *action : page.updateModeMenu()->actions()) {
        if (action->data().toInt() == mode)
            return action;
    }
    return nullptr;
}

QList<quint32> sortedIds(QList<quint32> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// init() and cleanup() surround each test and each row of test data with a console of its own. The
// exact counts of requests and statements below rely on that.
class TestHotGameCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuEntries();
    void menuStates_data();
    void menuStates();
    void repairSkipsWithdrawnGames();
    void setUpdateRewritesTheRows();
    void failuresAreLogged_data();
    void failuresAreLogged();

private:
    QVector<testpeer::Request> requests(quint32 command)
    {
        return m_cafe.console().requests([command](const testpeer::Request &r) { return r.command == command; });
    }

    // Reads the console's table directly, so it shows what the commands really stored and not what
    // the page believes.
    QMap<quint32, int> storedAutoupdate()
    {
        QMap<quint32, int> out;
        const auto rows = m_cafe.console().query(Service::GameManager,
                                                 QStringLiteral("select GID, autoupdate from tGameList"));
        for (const QVariantList &row : rows)
            out.insert(row.value(0).toUInt(), row.value(1).toInt());
        return out;
    }

    GameCafe m_cafe;
};

void TestHotGameCommands::init()
{
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole}, &error), qPrintable(error));
    // The links need a running console, so they start after the set-up. If either step fails,
    // QtTest skips the test itself.
    QVERIFY(m_cafe.startLinks());
}

void TestHotGameCommands::cleanup()
{
    m_cafe.tearDown();
}

void TestHotGameCommands::menuEntries()
{
    GameHotAnalyse page;
    const QList<QAction *> entries = page.contextMenu()->actions();
    // Number and order are checked because other tests trigger the repair entry by its position,
    // 0.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0]->text(), QStringLiteral("修复游戏"));
    QCOMPARE(entries[1]->text(), QStringLiteral("更新方式"));
    QCOMPARE(entries[1]->menu(), page.updateModeMenu());
    QCOMPARE(modeAction(page, 1)->text(), QStringLiteral("自动更新"));
    QCOMPARE(modeAction(page, 0)->text(), QStringLiteral("手动更新"));
    // With this policy the table asks for a menu by signal, which leaves the page room to prepare
    // the entries or to show none.
    QCOMPARE(page.findChild<QTableView *>(QStringLiteral("table"))->contextMenuPolicy(), Qt::CustomContextMenu);
}

// The rules overlap, so most are tried alone and mixed. One own game in the selection is enough to
// close the update mode entry. Withdrawn games and category 78 disable something only when the
// whole selection consists of them.
void TestHotGameCommands::menuStates_data()
{
    QTest::addColumn<QVector<GameRecord>>("games");
    QTest::addColumn<QVector<quint32>>("selected");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("enabled"); // repair, update mode, automatic, manual

    const QVector<GameRecord> games{record(9000),          record(30001),           record(30002, 1, 1),
                                    record(30003, 1, 1),   record(30004, 1, 0, 1), record(30005, 78),
                                    record(30006, 78)};
    // Where no menu is shown, the states are left empty and are not compared.
    QTest::newRow("nothing selected") << games << QVector<quint32>{} << false << "";
    QTest::newRow("listed game") << games << QVector<quint32>{30001} << true << "1111";
    QTest::newRow("own game") << games << QVector<quint32>{9000} << true << "1011";
    QTest::newRow("own and listed") << games << QVector<quint32>{9000, 30001} << true << "1011";
    QTest::newRow("one game with a P2P task") << games << QVector<quint32>{30004} << false << "";
    QTest::newRow("P2P task among others") << games << QVector<quint32>{30004, 30001} << true << "1111";
    // Repair and the update mode entry go off, while the two modes below keep their own state;
    // they are out of reach through the closed entry.
    QTest::newRow("all withdrawn") << games << QVector<quint32>{30002, 30003} << true << "0011";
    QTest::newRow("some withdrawn") << games << QVector<quint32>{30002, 30001} << true << "1111";
    QTest::newRow("own withdrawn game") << QVector<GameRecord>{record(9002, 1, 1)} << QVector<quint32>{9002}
                                        << true << "0011";
    QTest::newRow("all of category 78") << games << QVector<quint32>{30005, 30006} << true << "1101";
    QTest::newRow("category 78 among others") << games << QVector<quint32>{30005, 30001} << true << "1111";
    // Two rules at once: being an own game closes the update mode entry, and the category takes
    // away the automatic mode.
    QTest::newRow("own game of category 78") << QVector<GameRecord>{record(9001, 78)} << QVector<quint32>{9001}
                                             << true << "1001";
}

void TestHotGameCommands::menuStates()
{
    QFETCH(QVector<GameRecord>, games);
    QFETCH(QVector<quint32>, selected);
    QFETCH(bool, shown);
    QFETCH(QString, enabled);
    GameHotAnalyse page;
    show(page, games);
    selectGames(page, selected);
    // Makes sure the intended games are selected before the menu is judged; otherwise a wrong
    // selection would look like a wrong menu rule.
    QCOMPARE(sortedIds(page.selectedIds().toList()), sortedIds(selected.toList()));
    // Sets the entries' states and tells whether there is a menu to show, so the rules can be
    // tested without opening one.
    QCOMPARE(page.prepareContextMenu(), shown);
    if (shown)
        QCOMPARE(enabledStates(page), enabled);
}

void TestHotGameCommands::repairSkipsWithdrawnGames()
{
    GameHotAnalyse page;
    show(page, {record(9000), record(30001), record(30002, 1, 1), record(30003)});
    QSignalSpy changed(LSignals::instance(), &LSignals::_gameListChange);
    // Withdrawn games only: nothing is sent.
    selectGames(page, {30002});
    // If this sent anything, a second request or signal would turn up in the counts below.
    page.contextMenu()->actions()[0]->trigger();
    selectGames(page, {9000, 30001, 30002, 30003});
    page.contextMenu()->actions()[0]->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, kCommandTimeoutMs);

    const QVector<testpeer::Request> sent = requests(SrcDataAccess::kAddP2PTask);
    // All three games travel in one request, not in one each.
    QCOMPARE(sent.size(), 1);
    msg::P2P_SM_ADDTASK_req req;
    QVERIFY(req.ParseFromArray(sent[0].message.constData(), sent[0].message.size()));
    QList<quint32> ids;
    for (int i = 0; i < req.vaddtask_size(); ++i) {
        ids << req.vaddtask(i).gid();
        QVERIFY(req.vaddtask(i).forcerepair());
    }
    // 30002 is withdrawn and left out although it was selected with the others. The ids are sorted
    // because their order in the request is not part of the rule.
    QCOMPARE(sortedIds(ids), (QList<quint32>{9000, 30001, 30003}));
    QCOMPARE(m_cafe.queues(0).p2pQueue().size(), 3);
}

void TestHotGameCommands::setUpdateRewritesTheRows()
{
    QVector<QVariantList> rows;
    for (quint32 gid : {30001, 30002, 30003}) {
        rows << gameRow(gid, QStringLiteral("游戏%1").arg(gid), 1, 1);
        // The column is found by name, so a change to the table's layout does not break the test.
        // Starting at 0 makes the switch to automatic visible.
        rows.last()[testpeer::gamemgr::gameListColumns().indexOf(QStringLiteral("autoupdate"))] = 0;
    }
    QString error;
    QVERIFY2(testpeer::gamemgr::addGames(m_cafe.console(), rows, &error), qPrintable(error));
    GameHotAnalyse page;
    show(page, {record(30001), record(30002), record(30003)});
    QSignalSpy changed(LSignals::instance(), &LSignals::_gameListChange);
    selectGames(page, {30001, 30002});
    modeAction(page, 1)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, kCommandTimeoutMs);
    // 30003 was not selected and keeps its 0, so the update is limited to the chosen games.
    QCOMPARE(storedAutoupdate(), (QMap<quint32, int>{{30001, 1}, {30002, 1}, {30003, 0}}));

    // A second command given while the first runs follows it, in order.
    selectGames(page, {30002, 30003});
    modeAction(page, 1)->trigger();
    modeAction(page, 0)->trigger();
    // One signal came from the first command and two more are due, one for each command just
    // given.
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 3, kCommandTimeoutMs);
    // Both games end at 0 only if the manual command ran last; in the other order they would end
    // at 1.
    QCOMPARE(storedAutoupdate(), (QMap<quint32, int>{{30001, 1}, {30002, 0}, {30003, 0}}));
    const QStringList statements = m_cafe.statements(0).filter(QStringLiteral("update tGameList"));
    // Three commands for two games each make six statements, one per game. Index 2 opens the
    // second command and index 5 closes the third, so the two checks below confirm the order on
    // the wire.
    QCOMPARE(statements.size(), 6);
    QVERIFY(statements[2].contains(QLatin1String("autoupdate=1")));
    QVERIFY(statements[5].contains(QLatin1String("autoupdate=0")));
}

// The two commands use different ports of the console, and each row makes the port of its own
// command fail.
void TestHotGameCommands::failuresAreLogged_data()
{
    QTest::addColumn<bool>("repair");
    QTest::addColumn<int>("port");

    QTest::newRow("repair") << true << int(testpeer::PortKind::Extern);
    QTest::newRow("set update") << false << int(testpeer::PortKind::Db);
}

void TestHotGameCommands::failuresAreLogged()
{
    QFETCH(bool, repair);
    QFETCH(int, port);
    // Created first, so that it is already collecting when the command fails.
    const LogLines log;
    testpeer::Faults refuse;
    refuse.errorStatus = 2;
    refuse.errorText = QStringLiteral("表被锁定");
    m_cafe.console().setFaults(Service::GameManager, testpeer::PortKind(port), refuse);

    GameHotAnalyse page;
    show(page, {record(30001), record(30002)});
    QSignalSpy changed(LSignals::instance(), &LSignals::_gameListChange);
    // A single game, so its id is enough to pick the command's line out of the log.
    selectGames(page, {30002});
    if (repair)
        page.contextMenu()->actions()[0]->trigger();
    else
        modeAction(page, 0)->trigger();
    // The signal comes after a failed command too, so waiting for it shows that the command is
    // over and its log line can be read.
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, kCommandTimeoutMs);
    const QStringList failed = log.holding(QStringLiteral("30002"));
    QCOMPARE(failed.size(), 1);
    // The console's own error text has to reach the log, next to the game's id, so that a reader
    // learns which game failed and why.
    QVERIFY2(failed[0].contains(refuse.errorText), qPrintable(failed[0]));
    QVERIFY(failed[0].contains(QLatin1String("[Error]")));
}

QTEST_MAIN(TestHotGameCommands)
#include "tst_hotgamecommands.moc"
