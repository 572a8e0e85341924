// The game-download page against a fake cafe of two servers on the
// process's loopback block: the rows, the search, the selection through refreshes, the
// download command with its messages and requests, and the disk pop-up.
#include "GameCafe.h"
#include "GameListMaker.h"
#include "ServerDisks.h"
#include "common/Loopback.h"

#include "PeerMessages.h"
#include "connection/LSignals.h"
#include "gamedownload/data/SrcMgr.h"
#include "gamedownload/page/CShowPageModel.h"
#include "gamedownload/page/DownloadCommand.h"
#include "gamedownload/page/FreeDiskInfoDlg.h"
#include "gamedownload/page/GameRowsBuilder.h"
#include "gamedownload/page/SrcDownLineDelegate.h"
#include "gamedownload/page/SrcDownloadSetDlg.h"
#include "gamedownload/page/SrcShowPage.h"
#include "resources/BlResources.h"
#include "vgamemgr/publicmsg.pb.h"
#include "widgets/CellMarkup.h"
#include "widgets/PageWait.h"
#include "widgets/VnAbstractTableView.h"
#include "widgets/VnMessageBox.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <random>

using testpeer::Request;
using testpeer::Service;
using testpeer::cafe::ServerDisk;
using testpeer::gamemgr::P2PTask;
using PeerPort = testpeer::PortKind;
namespace maker = gamelistmaker;
namespace msg = vn_msg::vgamemgr::publicmsg;

namespace {

// Game 30008 on F:, downloading, 80 % done.
P2PTask downloadingAt80()
{
    // The page shows bytestransferred / bytestotal as the percentage: 800 / 1000 gives 80, against
    // the 45 of the seeded task. The gid is that of the seeded task, so a refresh sees the same
    // game move on, not a new one.
    P2PTask task;
    task.gid = 30008;
    task.path = QStringLiteral("F:\\games\\30008");
    task.status = 3;
    task.bytestotal = 1000;
    task.bytestransferred = 800;
    return task;
}

const QString kConsole = loopback::address(1);
const QString kSecond = loopback::address(2);
// An upper bound for waits on refreshes and commands, not a delay: the waits end as soon as the
// condition holds.
constexpr int kWaitMs = 30000;
// 64 bits wide because the game sizes are multiples of it: 40 * kGiB is 42949672960, well past the
// range of a 32-bit integer.
constexpr quint64 kGiB = quint64(1) << 30;
constexpr quint32 kBigQueued = 30005; // 40 GiB, queued only where a test says so

// "D4:30720,E1:500": drive letter, disk type, free MiB (size 1 TiB).
QVector<ServerDisk> disks(const QString &list)
{
    // "D4:30720,E1:500" becomes {D, 4, 1048576, 30720} and {E, 1, 1048576, 500}, in that order. An
    // empty string gives no disks, since empty parts are skipped. Each part needs its colon,
    // because f[1] is read without a check. In these tests type 4 is a download disk and type 1 a
    // game disk.
    QVector<ServerDisk> out;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList f = part.split(QLatin1Char(':'));
        out.append({f[0].at(0), f[0].mid(1).toUInt(), quint64(1) << 20, f[1].toULongLong()});
    }
    return out;
}

// What the tests compare of one task request. The disk is the character code of the drive letter,
// so D: is 68.
struct SentP2P
{
    QVector<quint32> gids;
    quint32 disk = 0;
};

// The games and disk of each task request of one kind the peer received.
template<typename TaskRequest>
QVector<SentP2P> taskRequests(testpeer::TestPeer &peer, quint32 command)
{
    // The P2P and the update request both carry their entries in vdb with a gid and a disk, so one
    // template reads either kind. The gids keep the order they had in the message, and comparisons
    // against them therefore check the order too.
    QVector<SentP2P> out;
    for (const Request &r : peer.requests([command](const Request &r) { return r.command == command; })) {
        TaskRequest req;
        testpeer::readMessage(r, &req);
        SentP2P sent;
        for (const auto &db : req.vdb()) {
            sent.gids.append(db.gid());
            // One disk stands for the whole request: each entry overwrites it, so the last one
            // counts, and a request without entries leaves 0.
            sent.disk = db.disk();
        }
        out.append(sent);
    }
    return out;
}

QVector<SentP2P> p2pRequests(testpeer::TestPeer &peer)
{
    return taskRequests<msg::P2P_ADD_DB_req>(peer, 0x1001);
}

QVector<SentP2P> updateRequests(testpeer::TestPeer &peer)
{
    return taskRequests<msg::UPDATE_ADD_DB_req>(peer, 0x2001);
}

// Returned as a set because the order of the selected rows depends on how they were selected and
// sorted. selectedRows() reports a row when all its columns are selected, which is why select()
// below selects with the Rows flag.
QSet<quint32> selectedIds(SrcShowPage &page)
{
    QSet<quint32> ids;
    for (const QModelIndex &index : page.table()->selectionModel()->selectedRows())
        ids.insert(index.data(Qt::UserRole).toUInt());
    return ids;
}

} // namespace

// QtTest runs the private slots as tests, with init() before and cleanup() after each of them and
// each data row, so every case starts with a fresh cafe, holder and page. The helpers are in the
// plain private section so that they are not taken for tests. A failed check inside a helper
// returns from that helper alone, and its caller goes on unless it asks currentTestFailed().
class TestShowPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fillsFromTheHolder();
    void searchShowsTheHintWhenNothingMatches();
    void selectionAndScrollSurviveRefreshAndResort();
    void unchangedRefreshLeavesTheRows();
    void scrollValueSurvivesRefreshes_data();
    void scrollValueSurvivesRefreshes();
    void secondListReachesThePage();
    void searchWhileRowsAreBuiltWins();
    void headerClickWhileRowsAreBuiltSortsThem();
    void clickedGameQueuedMeanwhile();
    void command_data();
    void command();
    void syncTargetFromASeededSource();
    void staysResponsiveAndIgnoresASecondClick();
    void diskPopupQueriesInTheBackground();
    void diskButtonHover();
    void contextMenuAndSettingsDialog();
    void wheelOutsideTheTable();

private:
    void seedCafe(const QString &consoleDisks, const QString &secondDisks, const QString &queuedOn = QString());
    void makePage();
    void refresh();
    void select(const QVector<quint32> &gids);
    void clickDownload(quint32 gid);
    void refreshWhileRowsAreBuilt(int *built);

    GameCafe m_cafe;
    // The page and its model tester depend on the objects declared before them: the page holds a
    // plain pointer to this holder, and the tester watches the page's model. cleanup() takes them
    // down in the opposite order.
    std::unique_ptr<SrcMgr> m_mgr;
    std::unique_ptr<SrcShowPage> m_page;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // The texts of the message boxes since init(), in the order they came up.
    QStringList m_messages;
};

void TestShowPage::initTestCase()
{
    initBlResources();
}

void TestShowPage::init()
{
    // The published game list lives in a singleton that outlasts a single test, so it is emptied
    // here to keep one test's list out of the next.
    GameListBuffer::instance().clearForTest();
    m_messages.clear();
    // Boxes are answered with 1 by this handler and their texts kept, so a test need not have
    // anybody click a box away and can compare the messages afterwards.
    VnMessageBox::setAnswerHandlerForTest([this](VnMessageBox &box) {
        m_messages << box.text();
        return 1;
    });
}

void TestShowPage::cleanup()
{
    // The order matters: the tester goes before the model it watches, and the page before the
    // holder it points to.
    m_tester.reset();
    m_page.reset();
    if (m_mgr)
        m_mgr->stopRefresh(kWaitMs);
    // By now the refresh has been told to stop and given up to kWaitMs to do so. The holder goes
    // before the cafe, so that nothing is still reading from the servers when they are torn down.
    m_mgr.reset();
    m_cafe.tearDown();
    // The handler captures this test object, so an empty one takes its place once the test is
    // over.
    VnMessageBox::setAnswerHandlerForTest(VnMessageBox::AnswerHandler());
}

// Games: 30001 A 4 GiB (popularity 10), 30002 B 2 GiB (50), 30003 C 1 GiB (30),
// 30004 D 1 GiB (30), 30005 40 GiB (5), 30006 E 1 GiB (1), 30007 present,
// 30008 queued on D, and 50 small ones from 30010 on, in two categories.
void TestShowPage::seedCafe(const QString &consoleDisks, const QString &secondDisks, const QString &queuedOn)
{
    // The cafe has to be up and its links started before anything is published or served, because
    // the rows below are written through its peers.
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole, kSecond}, &error), qPrintable(error));
    QVERIFY(m_cafe.startLinks());
    QVector<maker::Game> games = {
        {30001, 77, QStringLiteral("英雄联盟"), 10, 0, 0, 4 * kGiB},
        {30002, 77, QStringLiteral("穿越火线"), 50, 0, 0, 2 * kGiB},
        {30003, 78, QStringLiteral("开心消消乐"), 30, 0, 0, kGiB},
        {30004, 78, QStringLiteral("梦幻西游"), 30, 0, 0, kGiB},
        {kBigQueued, 77, QStringLiteral("大型游戏"), 5, 0, 0, 40 * kGiB},
        {30006, 78, QStringLiteral("俄罗斯方块"), 1, 0, 0, kGiB},
        {30007, 77, QStringLiteral("已有游戏"), 99, 0, 0, 3 * kGiB},
        {30008, 77, QStringLiteral("排队游戏"), 98, 0, 0, 5 * kGiB},
    };
    // Game i gets id 30010 + i, category 77 when i is even and 78 when it is odd, popularity i and
    // size (i + 1) * 1000. The last is 30059 with popularity 49 and 50000 bytes, far smaller than
    // the games above. With those eight the list has 58 games, which the row counts in the tests
    // rely on.
    for (quint32 i = 0; i < 50; ++i)
        games.append({30010 + i, 77 + i % 2, QStringLiteral("小游戏%1").arg(i), i, 0, 0, (i + 1) * 1000});
    maker::publish(maker::blob({{77, QStringLiteral("网络游戏"), 1}, {78, QStringLiteral("休闲游戏"), 1}}, games));
    // A row in the console's game table is what makes 30007 show as downloaded; the published list
    // alone does not.
    QVERIFY2(testpeer::gamemgr::addGames(m_cafe.console(),
                                         {testpeer::gamemgr::gameRow(30007, QStringLiteral("已有游戏"), 3, 1024)},
                                         &error),
             qPrintable(error));
    // 450 of 1000 bytes makes the 45 % that fillsFromTheHolder() expects. The path is on F:, so
    // the task takes nothing from D: or E:, and the cases in command_data() that turn on exactly
    // 10 GiB can be worked out from the disk figures alone.
    P2PTask queued;
    queued.gid = 30008;
    queued.type = 0;
    queued.path = QStringLiteral("F:\\games\\30008");
    queued.status = 3;
    queued.bytestotal = 1000;
    queued.bytestransferred = 450;
    QVector<P2PTask> queue = {queued};
    if (!queuedOn.isEmpty()) {
        // No byte counts are set on this task. With 30 GiB free on the same drive, its 40 GiB put
        // the room left below zero.
        P2PTask big; // waiting: its whole size counts as queued on its drive
        big.gid = kBigQueued;
        big.type = 2;
        big.path = queuedOn + QStringLiteral(":\\games\\big");
        queue.append(big);
    }
    m_cafe.queues(0).setP2PQueue(0, queue);
    const QVector<ServerDisk> console = disks(consoleDisks);
    const QVector<ServerDisk> second = disks(secondDisks);
    // The disks are given twice: as the answer each server gives when asked, and as rows in the
    // console's database under the server's name. Both start with the same figures;
    // diskPopupQueriesInTheBackground() later changes the served ones alone to tell a live answer
    // from an earlier reading.
    testpeer::cafe::serveDisks(m_cafe.console(), console);
    testpeer::cafe::serveDisks(m_cafe.peer(1), second);
    QVERIFY(testpeer::cafe::addDiskRows(m_cafe.console(), CafeFixture::serverName(0), console, &error));
    QVERIFY(testpeer::cafe::addDiskRows(m_cafe.console(), CafeFixture::serverName(1), second, &error));
}

void TestShowPage::makePage()
{
    // The holder is refreshed once before the page exists, so that the page finds data to load
    // when it is created.
    m_mgr = std::make_unique<SrcMgr>();
    QVERIFY(m_mgr->refreshOnce());
    m_page = std::make_unique<SrcShowPage>(m_mgr.get(), nullptr, false);
    // Attached before the first rows are awaited, the tester checks the model's signals and
    // indexes through each later change, and a broken rule ends the run at once.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_page->model(),
                                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A fixed size gives the table a known viewport, on which the scroll range depends, and the
    // page must be shown for the isVisible() checks and for clicks by position to mean anything.
    m_page->resize(1000, 600);
    m_page->show();
    // The rows reach the model some time after the page is made, so they are awaited. Later steps
    // look games up by row and need them there.
    QTRY_VERIFY(m_page->model()->rowCount() > 0);
}

void TestShowPage::refresh()
{
    // refreshOnce() updates the holder, and the page follows through the event loop. Waiting for
    // the page to report the same refresh number works even when the refresh changed no row, where
    // waiting for a model signal would run into the time-out.
    QVERIFY(m_mgr->refreshOnce());
    const quint64 published = m_mgr->data().refreshCount;
    QTRY_COMPARE_WITH_TIMEOUT(m_page->shownRefresh(), published, kWaitMs);
}

void TestShowPage::select(const QVector<quint32> &gids)
{
    QItemSelectionModel *selection = m_page->table()->selectionModel();
    // Starting from nothing makes the result exactly the given games; select({}) therefore just
    // clears the selection. Each game is then added with Select, not ClearAndSelect, which would
    // leave the last one alone.
    selection->clearSelection();
    for (quint32 gid : gids) {
        const int row = m_page->model()->rowOf(gid);
        // A game that the search has filtered out has no row, so it cannot be selected here.
        QVERIFY2(row >= 0, qPrintable(QString::number(gid)));
        selection->select(m_page->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// A click on the game's download button with Ctrl held, so that it joins the selection.
void TestShowPage::clickDownload(quint32 gid)
{
    // The game must be among the shown rows, since its row is used without a check.
    VnAbstractTableView *table = m_page->table();
    const QModelIndex cell = m_page->model()->index(m_page->model()->rowOf(gid), SrcDownLineDelegate::kStateColumn);
    // A cell outside the view has a rectangle outside the viewport, and a click there would miss
    // it, so the cell is scrolled into view before its position is taken.
    table->scrollTo(cell);
    // The position comes from the delegate's own geometry, so the click follows the button if its
    // size or place in the cell changes.
    const QPoint at = SrcDownLineDelegate::boxRect(table->visualRect(cell)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    m_page->delegate()->releaseCursor();
}

void TestShowPage::fillsFromTheHolder()
{
    seedCafe(QStringLiteral("D4:30720,E1:500"), QStringLiteral("F1:4000"));
    makePage();
    CShowPageModel *model = m_page->model();
    // The 8 named games and the 50 small ones, including those already present or queued.
    QCOMPARE(model->rowCount(), 58);
    QVERIFY(m_page->table()->isVisible());
    QVERIFY(!m_page->hintLabel()->isVisible());
    // Largest first; the states as the holder read them.
    QCOMPARE(model->index(0, 0).data(Qt::UserRole).toUInt(), kBigQueued);
    QCOMPARE(model->index(model->rowOf(30007), 4).data().toString(), QStringLiteral("已下载"));
    // The 45 is 450 of 1000 bytes from the seeded queue, passed through the holder to the state
    // column.
    QCOMPARE(model->index(model->rowOf(30008), 4).data().toString(),
             cellmarkup::progress(45, QStringLiteral("正在下载")));
    QCOMPARE(model->index(model->rowOf(30001), 1).data().toString(), QStringLiteral("网络游戏"));
}

void TestShowPage::searchShowsTheHintWhenNothingMatches()
{
    seedCafe(QStringLiteral("D4:30720"), QString());
    makePage();
    QLineEdit *search = m_page->findChild<QLineEdit *>(QStringLiteral("soEdit"));
    // CYHX are the initials of the Chinese name of 30002. They match in capitals although the
    // holder keeps initials in small letters, as secondListReachesThePage() shows. The results are
    // checked without waiting because a search makes its rows at once.
    search->setText(QStringLiteral("CYHX"));
    QCOMPARE(m_page->filteredGids(), QVector<quint32>{30002});
    QCOMPARE(m_page->model()->rowCount(), 1);
    search->setText(QStringLiteral("不存在的游戏"));
    QCOMPARE(m_page->model()->rowCount(), 0);
    QVERIFY(!m_page->table()->isVisible());
    QVERIFY(m_page->hintLabel()->isVisible());
    // Still so after a refresh.
    refresh();
    // The refresh brings 58 games to the holder again; the page must go on applying the search
    // text to them and not fall back to the full list.
    QVERIFY(m_page->hintLabel()->isVisible());
    search->clear();
    QCOMPARE(m_page->model()->rowCount(), 58);
    QVERIFY(m_page->table()->isVisible());
    QVERIFY(!m_page->hintLabel()->isVisible());
}

void TestShowPage::selectionAndScrollSurviveRefreshAndResort()
{
    seedCafe(QStringLiteral("D4:30720"), QString());
    makePage();
    // 30008 is among them on purpose: its row changes at the next refresh, so a selected row is
    // updated as well as rows that stay the same.
    select({30020, 30008, 30030});
    const QSet<quint32> chosen = {30020, 30008, 30030};
    QCOMPARE(selectedIds(*m_page), chosen);
    QCOMPARE(QSet<quint32>(m_page->selectedGids().cbegin(), m_page->selectedGids().cend()), chosen);
    QScrollBar *bar = m_page->table()->verticalScrollBar();
    // With a shorter range setValue(400) would be cut to the maximum, and the comparisons with 400
    // below would fail for the wrong reason.
    QVERIFY(bar->maximum() > 400);
    bar->setValue(400);
    const int top = m_page->table()->rowAt(0);
    const quint32 topGame = m_page->model()->index(top, 0).data(Qt::UserRole).toUInt();

    // The task moves on and the console's table changes: rows change in place.
    m_cafe.queues(0).setP2PQueue(0, {downloadingAt80()});
    // Both spies start after the page has its rows, so the first fill is not counted.
    QSignalSpy reset(m_page->model(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(m_page->model(), &QAbstractItemModel::dataChanged);
    refresh();
    // A model reset would make the view drop its selection, so the refresh has to report changed
    // data on the existing rows instead.
    QCOMPARE(reset.count(), 0);
    QVERIFY(changed.count() > 0);
    QCOMPARE(m_page->model()->index(m_page->model()->rowOf(30008), 4).data().toString(),
             cellmarkup::progress(80, QStringLiteral("正在下载")));
    QCOMPARE(selectedIds(*m_page), chosen);
    QCOMPARE(bar->value(), 400);
    QCOMPARE(m_page->model()->index(m_page->table()->rowAt(0), 0).data(Qt::UserRole).toUInt(), topGame);

    // A header click re-sorts: the same games stay selected, the view stays put.
    m_page->table()->horizontalHeader()->setSortIndicator(CShowPageModel::Name, Qt::AscendingOrder);
    // Sorting by name moves the games to other rows. The selection has to follow the games, while
    // the scroll bar keeps its value even though other games now lie under it.
    QCOMPARE(m_page->model()->sortColumn(), int(CShowPageModel::Name));
    QCOMPARE(selectedIds(*m_page), chosen);
    QCOMPARE(bar->value(), 400);
    // A count beside the set comparison: duplicates would vanish in a set but not in this list.
    QCOMPARE(m_page->selectedGids().size(), 3);
    // One more refresh, now under the new sort order, to see that the selection does not depend on
    // the order the page started with.
    refresh();
    QCOMPARE(selectedIds(*m_page), chosen);
}

void TestShowPage::unchangedRefreshLeavesTheRows()
{
    seedCafe(QStringLiteral("D4:30720"), QString());
    makePage();
    // refreshSelect counts how often the page puts new rows into the model. The first refresh
    // reads the same cafe as makePage() did, so it must stay at 0.
    QSignalSpy rebuilt(m_page->model(), &CShowPageModel::refreshSelect);
    refresh();
    QCOMPARE(rebuilt.count(), 0);

    // A change the rows show is taken at the next refresh.
    m_cafe.queues(0).setP2PQueue(0, {downloadingAt80()});
    refresh();
    QCOMPARE(rebuilt.count(), 1);
    QCOMPARE(m_page->model()->index(m_page->model()->rowOf(30008), 4).data().toString(),
             cellmarkup::progress(80, QStringLiteral("正在下载")));
}

void TestShowPage::scrollValueSurvivesRefreshes_data()
{
    QTest::addColumn<int>("value"); // -1: one wheel notch over the table
    QTest::addColumn<bool>("moves"); // a download moves on at the first refresh
    QTest::newRow("wheel notch") << -1 << false;
    QTest::newRow("middle of a row") << 130 << false;
    QTest::newRow("row boundary") << 400 << false;
    // The rows change in place: the view must not snap to the edge of the top row.
    QTest::newRow("middle of a row, a download moves on") << 130 << true;
}

void TestShowPage::scrollValueSurvivesRefreshes()
{
    QFETCH(int, value);
    QFETCH(bool, moves);
    seedCafe(QStringLiteral("D4:30720"), QString());
    makePage();
    QScrollBar *bar = m_page->table()->verticalScrollBar();
    // The range must exceed the largest value in the table of cases, 400, or setting it would be
    // cut short.
    QVERIFY(bar->maximum() > 400);
    if (value < 0) {
        QWidget *viewport = m_page->table()->viewport();
        const QPoint at = viewport->rect().center();
        // An angle of -120 is one notch towards the user, which scrolls down. The event goes to
        // the viewport, as a real wheel turn over the rows would.
        QWheelEvent wheel(QPointF(at), QPointF(viewport->mapToGlobal(at)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        // Had the wheel done nothing, the comparisons below would hold with 0 on both sides and
        // prove nothing.
        QVERIFY(bar->value() > 0);
    } else {
        bar->setValue(value);
    }
    const int before = bar->value();
    if (moves) {
        // Part-way into the top row, where putting back that row alone would move the view.
        QVERIFY(before % m_page->table()->rowHeight(0) != 0);
        m_cafe.queues(0).setP2PQueue(0, {downloadingAt80()});
    }
    QSignalSpy changed(m_page->model(), &QAbstractItemModel::dataChanged);
    // Refreshes leave the view where the operator put it.
    refresh();
    if (moves) {
        // Shows that the refresh really changed a row; otherwise this case would be the same as
        // the plain one at 130.
        QVERIFY(changed.count() > 0);
        QCOMPARE(m_page->model()->index(m_page->model()->rowOf(30008), 4).data().toString(),
                 cellmarkup::progress(80, QStringLiteral("正在下载")));
    }
    QCOMPARE(bar->value(), before);
    // The queue is the same as at the refresh before, so this one covers a refresh without changes
    // after one that may have had some.
    refresh();
    QCOMPARE(bar->value(), before);
}

void TestShowPage::secondListReachesThePage()
{
    seedCafe(QStringLiteral("D4:30720"), QString());
    makePage();
    // With the refresh in makePage() this is the second, so the holder has been through two rounds
    // before the list changes.
    refresh();
    CShowPageModel *model = m_page->model();
    QCOMPARE(model->rowCount(), 58);

    // The server's list changes: a game renamed, one added, the same categories.
    const GameRecord before = m_mgr->games().value(30001);
    // The new list is taken from what the holder has, leaving out custom games and those marked as
    // deleted, so that apart from the two edits below it matches the old one.
    QVector<maker::Game> games;
    for (const GameRecord &g : m_mgr->games()) {
        if (!g.isCustom() && g.idcdelete == 0)
            games.append({g.gid, g.cid, g.gname, g.idcclick, 0, 0, g.gsize});
    }
    for (maker::Game &g : games) {
        if (g.gid == 30001)
            g.gname = QStringLiteral("英雄联盟新版");
    }
    games.append({30100, 78, QStringLiteral("新上架游戏"), 7, 0, 0, 6 * kGiB});
    maker::publish(maker::blob({{77, QStringLiteral("网络游戏"), 1}, {78, QStringLiteral("休闲游戏"), 1}}, games));

    // Every later refresh shows it, whichever map it starts from.
    for (int pass = 0; pass < 3; ++pass) {
        refresh();
        const GameMap held = m_mgr->games();
        QCOMPARE(held.value(30001).gname, QStringLiteral("英雄联盟新版"));
        // The initials must be made again from the new name, with the two added characters giving
        // the final x and b; otherwise a search by initials would miss the renamed game.
        QCOMPARE(held.value(30001).nameInitials, QStringLiteral("yxlmxb"));
        QCOMPARE(held.value(30100).gname, QStringLiteral("新上架游戏"));
        QVERIFY(held.value(30100).categoryShown);
        QCOMPARE(held.value(30001).gsize, before.gsize);
        // The 58 games and the new one. A rename must not add a row.
        QCOMPARE(model->rowCount(), 59);
        QCOMPARE(model->index(model->rowOf(30001), 0).data().toString(), QStringLiteral("英雄联盟新版"));
        // The new game uses category 78, which did not change, so this checks that a later game is
        // still joined to a category read earlier.
        QCOMPARE(model->index(model->rowOf(30100), 1).data().toString(), QStringLiteral("休闲游戏"));
        QCOMPARE(model->index(model->rowOf(30100), 4).data().toString(), QStringLiteral("未下载"));
        QVERIFY(m_page->filteredGids().contains(30100));
    }
}

// A refresh whose rows are being built, the page not yet given them; *built
// counts the rows built for the page, each after the page has taken them.
void TestShowPage::refreshWhileRowsAreBuilt(int *built)
{
    seedCafe(QStringLiteral("D4:30720"), QString());
    makePage();
    // The builder is found as a child of the page. The connection is made after the first fill, so
    // that build is not counted.
    auto *builder = m_page->findChild<GameRowsBuilder *>();
    QVERIFY(builder);
    // Being queued, the count goes up in a later turn of the event loop, after the page's own
    // handler. The int belongs to the caller and has to live until the caller has waited for it.
    connect(
        builder, &GameRowsBuilder::ready, this, [built] { ++*built; }, Qt::QueuedConnection);
    m_cafe.queues(0).setP2PQueue(0, {downloadingAt80()});
    QVERIFY(m_mgr->refreshOnce());
    // Delivers the holder's notice to the page alone, which sets off the build. The general event
    // loop does not run here, so the caller can act before the finished rows are handed over.
    QCoreApplication::sendPostedEvents(m_page.get(), QEvent::MetaCall);
}

void TestShowPage::searchWhileRowsAreBuiltWins()
{
    int built = 0;
    refreshWhileRowsAreBuilt(&built);
    // A failed check in the helper has only left the helper, so without this the test would go on
    // with a page that may not be ready.
    if (QTest::currentTestFailed())
        return;
    // The refresh's rows are built while the operator searches; the search's
    // rows, made at once, stay.
    m_page->findChild<QLineEdit *>(QStringLiteral("soEdit"))->setText(QStringLiteral("CYHX"));
    QCOMPARE(m_page->model()->rowCount(), 1);
    // Waiting for the late rows is the point: only after they have come can the next checks show
    // that they did not replace the search result.
    QTRY_COMPARE(built, 1);
    QCOMPARE(m_page->model()->rowCount(), 1);
    QCOMPARE(m_page->filteredGids(), QVector<quint32>{30002});
    // The page still counts the refresh as shown, although the rows built for it gave way to the
    // search's. refresh() waits on this number and would otherwise run into its time-out.
    QCOMPARE(m_page->shownRefresh(), m_mgr->data().refreshCount);
}

void TestShowPage::headerClickWhileRowsAreBuiltSortsThem()
{
    int built = 0;
    refreshWhileRowsAreBuilt(&built);
    if (QTest::currentTestFailed())
        return;
    // The rows are built by size; meanwhile the operator sorts by category,
    // where many games tie: they come in the order a build by category gives.
    m_page->table()->horizontalHeader()->setSortIndicator(CShowPageModel::Category, Qt::AscendingOrder);
    QTRY_COMPARE(built, 1);
    // The same data built directly with the sort the operator chose gives the reference, including
    // the order among games of one category.
    GameRowsJob job;
    job.data = m_mgr->data();
    job.sortColumn = CShowPageModel::Category;
    job.sortOrder = Qt::AscendingOrder;
    QVector<quint32> expected;
    for (const GameRow &row : GameRowsBuilder::run(job).rows)
        expected.append(row.gid);
    QVector<quint32> shown;
    for (int row = 0; row < m_page->model()->rowCount(); ++row)
        shown.append(m_page->model()->record(row).gid);
    QCOMPARE(shown, expected);
    // The progress tells that the rows are those of the new refresh: the old ones, merely sorted
    // again, would still say 45.
    QCOMPARE(m_page->model()->index(m_page->model()->rowOf(30008), 4).data().toString(),
             cellmarkup::progress(80, QStringLiteral("正在下载")));
}

void TestShowPage::clickedGameQueuedMeanwhile()
{
    seedCafe(QStringLiteral("D4:30720"), QString());
    makePage();
    // The game joins the queue; the holder knows, the page has not reloaded yet.
    P2PTask task;
    task.gid = 30003;
    task.path = QStringLiteral("D:\\games\\30003");
    m_cafe.queues(0).setP2PQueue(0, {task});
    // refresh() is not used here because it would wait for the page to catch up, and the gap
    // between holder and page is what this test needs.
    QVERIFY(m_mgr->refreshOnce());
    m_cafe.console().clearRequests();
    clickDownload(30003);
    // The command goes by the holder's data at the time of the click, not by the state in the row,
    // so the click ends in a message.
    QCOMPARE(m_messages, QStringList{QStringLiteral("游戏开心消消乐已在下载中.")});
    // It stops before any request is sent: no command is running and the console has received no
    // registration since the list was cleared.
    QVERIFY(!m_page->downloadRunning());
    QVERIFY(p2pRequests(m_cafe.console()).isEmpty());
}

void TestShowPage::command_data()
{
    QTest::addColumn<QString>("consoleDisks");
    QTest::addColumn<QString>("queuedOn");
    QTest::addColumn<QVector<quint32>>("selection");
    // Empty for none; "close" drops the connection after the P2P request, "refuse" answers it with
    // an error, and "disks" drops the connection after the disk query.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("messages");
    // The games expected in the P2P request, in order; an empty list means that no request may
    // reach the console, and the drive is then not looked at.
    QTest::addColumn<QVector<quint32>>("sent");
    QTest::addColumn<QString>("drive");
    const QString trimmed = QString::fromUtf8(downloadcommand::kTrimStopped);
    const QString none = QString::fromUtf8(downloadcommand::kNothingFits);
    const QString gameDisk = QString::fromUtf8(downloadcommand::kGameDiskFull);

    // 30 GiB free less 4 and 2 leaves 24, well above the 10 to be kept, so both games go in one
    // request. The roomier game disk E: is passed over for the download disk.
    QTest::newRow("download disk with room") << "D4:30720,E1:99999" << "" << QVector<quint32>{30001, 30002} << ""
                                             << QStringList() << QVector<quint32>{30001, 30002} << "D";
    // 14336 MiB is 14 GiB; less 4 leaves exactly 10, and the whole selection is accepted without
    // trimming.
    QTest::newRow("exactly 10 GiB left is not short") << "D4:14336" << "" << QVector<quint32>{30001} << ""
                                                      << QStringList() << QVector<quint32>{30001} << "D";
    // 17 GiB less the 8 selected leaves 9, so games are taken by popularity: 30002 leaves 15,
    // 30003 leaves 14, 30004 leaves 13. 30001 would leave 9 and is dropped.
    QTest::newRow("trimming keeps the most popular")
        << "D4:17408" << "" << QVector<quint32>{30001, 30002, 30003, 30004} << "" << QStringList{trimmed}
        << QVector<quint32>{30002, 30003, 30004} << "D";
    // 18 GiB less 9 leaves 9, so trimming starts: 30002, 30003 and 30004 bring it down to 14.
    // 30001 would leave exactly 10, which is refused here though it passes for a whole selection.
    // 30006 would leave 13 but is less popular and is not tried: trimming stops at the first
    // refusal.
    QTest::newRow("exactly 10 GiB is refused while trimming")
        << "D4:18432" << "" << QVector<quint32>{30006, 30001, 30002, 30003, 30004} << "" << QStringList{trimmed}
        << QVector<quint32>{30002, 30003, 30004} << "D";
    // 11 GiB less 2 leaves 9. The first game tried is refused, so the message on trimming is
    // followed by the one saying that nothing is left to download.
    QTest::newRow("nothing fits") << "D4:11264" << "" << QVector<quint32>{30002} << ""
                                  << QStringList{trimmed, none} << QVector<quint32>() << "";
    // 30 GiB free less the 40 waiting on D: is already below zero, so even a game of 1 GiB has to
    // be refused.
    QTest::newRow("more queued than free never downloads") << "D4:30720" << "D" << QVector<quint32>{30003} << ""
                                                           << QStringList{trimmed, none} << QVector<quint32>() << "";
    // 30008 is dropped silently because it was merely selected; clickedGameQueuedMeanwhile() shows
    // that a queued game that was itself clicked brings a message.
    QTest::newRow("already queued games are left out") << "D4:30720" << "" << QVector<quint32>{30008, 30003} << ""
                                                       << QStringList() << QVector<quint32>{30003} << "D";
    // Without a download disk a game disk is used: E: has 15 GiB, and 4 less leaves 11.
    QTest::newRow("game disk keeps 10 GiB") << "E1:15360,F1:2000" << "" << QVector<quint32>{30001} << ""
                                            << QStringList() << QVector<quint32>{30001} << "E";
    // 14 GiB less 5 leaves 9. A game disk is not trimmed for: 30003 alone would leave 13, yet the
    // whole selection is refused.
    QTest::newRow("game disk short") << "E1:14336" << "" << QVector<quint32>{30001, 30003} << ""
                                     << QStringList{gameDisk} << QVector<quint32>() << "";
    // The same 30 less 40 as on the download disk, but with the single message of the game disk.
    QTest::newRow("game disk with more queued than free") << "E1:30720" << "E" << QVector<quint32>{30003} << ""
                                                          << QStringList{gameDisk} << QVector<quint32>() << "";
    // The second server does have disks in this test, but only the console's count for the
    // download.
    QTest::newRow("no disk") << "" << "" << QVector<quint32>{30003} << ""
                             << QStringList{QString::fromUtf8(downloadcommand::kNoDisk)} << QVector<quint32>() << "";
    // The request reached the console before the connection was dropped, so it is expected among
    // the sent ones although the command fails.
    QTest::newRow("P2P request unanswered") << "D4:30720" << "" << QVector<quint32>{30003} << "close"
                                            << QStringList{QStringLiteral("网络错误")} << QVector<quint32>{30003}
                                            << "D";
    // The console's disks cannot be read: the network is to blame, not the disks.
    QTest::newRow("disk query unanswered") << "D4:30720" << "" << QVector<quint32>{30003} << "disks"
                                           << QStringList{QStringLiteral("网络错误")} << QVector<quint32>() << "";
    // The text of the server's error is what the operator gets to see.
    QTest::newRow("P2P request refused") << "D4:30720" << "" << QVector<quint32>{30003} << "refuse"
                                         << QStringList{QStringLiteral("下载盘只读,无法下载")}
                                         << QVector<quint32>{30003} << "D";
}

void TestShowPage::command()
{
    QFETCH(QString, consoleDisks);
    QFETCH(QString, queuedOn);
    QFETCH(QVector<quint32>, selection);
    QFETCH(QString, fault);
    QFETCH(QStringList, messages);
    QFETCH(QVector<quint32>, sent);
    QFETCH(QString, drive);
    seedCafe(consoleDisks, QStringLiteral("F1:4000,G1:9000"), queuedOn);
    makePage();
    // The server for the update registration is drawn at random; a fixed seed makes each run draw
    // the same.
    m_page->setRandomSeedForTest(7);
    testpeer::Faults faults;
    faults.when = [](const Request &r) { return r.command == 0x1001; };
    // The faults are set after makePage(), so that the holder's first refresh still reads the cafe
    // undisturbed.
    if (fault == QLatin1String("close"))
        faults.closeAfterRequest = true;
    if (fault == QLatin1String("refuse")) {
        faults.errorStatus = 3;
        faults.errorText = QStringLiteral("下载盘只读,无法下载");
    }
    if (fault == QLatin1String("disks")) {
        testpeer::Faults diskFaults;
        diskFaults.when = [](const Request &r) { return r.command == 7; };
        diskFaults.closeAfterRequest = true;
        m_cafe.console().setFaults(Service::Management, PeerPort::Extern, diskFaults);
    }
    if (faults.any())
        m_cafe.console().setFaults(Service::GameManager, PeerPort::Extern, faults);
    // Drops what the refresh has sent, leaving the requests of this command to be counted.
    for (int i = 0; i < 2; ++i)
        m_cafe.peer(i).clearRequests();
    QSignalSpy changed(LSignals::instance(), &LSignals::_gameListChange);
    QSignalSpy finished(m_page.get(), &SrcShowPage::downloadFinished);

    // All but the last selected, then a Ctrl-click on the last one's button.
    select(selection.mid(0, selection.size() - 1));
    clickDownload(selection.last());
    // A command that is turned down at once is over before the click returns. Waiting for its
    // signal then would last the full time-out, so the wait is entered only while one runs.
    if (m_page->downloadRunning()) {
        QVERIFY(m_page->waitIndicator()->isVisible());
        QVERIFY(finished.wait(kWaitMs));
    }
    QVERIFY(!m_page->waitIndicator()->isVisible());
    QCOMPARE(m_messages, messages);

    const QVector<SentP2P> p2p = p2pRequests(m_cafe.console());
    if (sent.isEmpty()) {
        QVERIFY(p2p.isEmpty());
    } else {
        QCOMPARE(p2p.size(), 1);
        // Compares the order as well as the games.
        QCOMPARE(p2p[0].gids, sent);
        QCOMPARE(p2p[0].disk, quint32(drive.at(0).unicode()));
    }
    // An update registration only after an accepted P2P registration.
    const int updates = updateRequests(m_cafe.console()).size() + updateRequests(m_cafe.peer(1)).size();
    const bool accepted = !sent.isEmpty() && fault.isEmpty();
    QCOMPARE(updates, accepted ? 1 : 0);
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    QCOMPARE(m_page->lastDownload().p2pAccepted, accepted);
}

void TestShowPage::syncTargetFromASeededSource()
{
    // Two entries by name: srv1 (the console: D download, E game) and srv2.
    seedCafe(QStringLiteral("D4:30720,E1:500"), QStringLiteral("F1:4000,G1:9000"));
    makePage();
    // 0 draws the first entry and 1 the second, so each server is the target once.
    for (const quint32 want : {0u, 1u}) {
        quint32 seed = 1;
        // Looks for the smallest seed from 1 whose first number is even or odd as wanted. This
        // mirrors a single draw modulo the two entries; a change in how the page draws has to be
        // followed here. The generator's sequence is fixed by the C++ standard, so the same seeds
        // are found everywhere.
        while (std::mt19937(seed)() % 2 != want)
            ++seed;
        for (int i = 0; i < 2; ++i)
            m_cafe.peer(i).clearRequests();
        m_page->setRandomSeedForTest(seed);
        QSignalSpy finished(m_page.get(), &SrcShowPage::downloadFinished);
        select({});
        // The second pass downloads another game, so the one registered in the first does not get
        // in its way.
        clickDownload(want == 0 ? 30003 : 30004);
        QVERIFY(finished.wait(kWaitMs));
        const QVector<SentP2P> onConsole = updateRequests(m_cafe.console());
        const QVector<SentP2P> onSecond = updateRequests(m_cafe.peer(1));
        if (want == 0) {
            // The console's game disk, never its download disk.
            QCOMPARE(onConsole.size(), 1);
            // E: has just 500 MiB free and the game needs 1 GiB, so the room rules of the download
            // are not applied to the update target.
            QCOMPARE(onConsole[0].disk, quint32('E'));
            QCOMPARE(onConsole[0].gids, QVector<quint32>{30003});
            QVERIFY(onSecond.isEmpty());
            QCOMPARE(m_page->lastDownload().syncServer, CafeFixture::serverName(0));
        } else {
            QCOMPARE(onSecond.size(), 1);
            // Of the two game disks on this server, the one with more free space: 9000 MiB on G:
            // against 4000 on F:.
            QCOMPARE(onSecond[0].disk, quint32('G'));
            QVERIFY(onConsole.isEmpty());
            QCOMPARE(m_page->lastDownload().syncServer, CafeFixture::serverName(1));
        }
    }
    QVERIFY(m_messages.isEmpty());
}

void TestShowPage::staysResponsiveAndIgnoresASecondClick()
{
    seedCafe(QStringLiteral("D4:30720"), QString());
    makePage();
    testpeer::Faults slow;
    slow.when = [](const Request &r) { return r.command == 0x1001; };
    // Long enough for the checks and the second click to fall within the running command, and far
    // below kWaitMs.
    slow.delayMs = 2500;
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Extern, slow);
    m_cafe.console().clearRequests();
    QSignalSpy finished(m_page.get(), &SrcShowPage::downloadFinished);

    select({});
    clickDownload(30003);
    // The click has returned while the answer is still being held back, so the exchange does not
    // block the interface.
    QVERIFY(m_page->downloadRunning());
    QVERIFY(m_page->waitIndicator()->isVisible());
    // The event loop runs meanwhile: a timer fires and a second click is ignored.
    bool ticked = false;
    QTimer::singleShot(0, this, [&ticked] { ticked = true; });
    // Turns the event loop until the timer has fired, which a blocked thread would not allow.
    QTRY_VERIFY(ticked);
    QVERIFY(m_page->downloadRunning());
    // This click also holds Ctrl, yet the request below names just 30003: the running command
    // keeps the games it started with.
    clickDownload(30004);
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!m_page->waitIndicator()->isVisible());
    const QVector<SentP2P> p2p = p2pRequests(m_cafe.console());
    QCOMPARE(p2p.size(), 1);
    QCOMPARE(p2p[0].gids, QVector<quint32>{30003});
    QVERIFY(m_messages.isEmpty());
    QVERIFY(m_page->lastDownload().p2pAccepted);
}

void TestShowPage::diskPopupQueriesInTheBackground()
{
    seedCafe(QStringLiteral("D4:30720,E1:500"), QString());
    makePage();
    // The figures change after the refresh, and the console answers slowly.
    testpeer::cafe::serveDisks(m_cafe.console(), disks(QStringLiteral("D4:20480,E1:500")));
    testpeer::Faults slow;
    slow.when = [](const Request &r) { return r.command == 7; };
    slow.delayMs = 1500; // well within the exchange's time-out
    m_cafe.console().setFaults(Service::Management, PeerPort::Extern, slow);
    QSignalSpy arrived(m_page.get(), &SrcShowPage::diskInfoArrived);

    // The signal is raised directly, leaving the cursor handling to diskButtonHover().
    emit m_page->TBMouseEnter();
    FreeDiskInfoDlg *popup = m_page->diskPopup();
    QVERIFY(popup);
    QVERIFY(popup->isVisible());
    QVERIFY(m_page->diskQueryRunning());
    // At once: what the last refresh read, the first download disk only.
    QCOMPARE(popup->rowCount(), 1);
    QCOMPARE(popup->content()->findChild<QLabel *>(QStringLiteral("label_desc"))->text(), QStringLiteral("30.0GB 可用"));
    // The right edge lies 10 pixels inside the page, and the top is 45 below the top of the button
    // (55 less 10). The button's position is mapped to the page because the pop-up is placed in
    // the page's coordinates.
    QCOMPARE(popup->pos(), QPoint(m_page->width() - popup->width() - 10,
                                  m_page->findChild<QToolButton *>(QStringLiteral("toolButton_diskInfo"))
                                          ->mapTo(m_page.get(), QPoint(0, 0)).y() + 55 - 10));
    QVERIFY(arrived.wait(kWaitMs));
    // 20480 / 1024 is 20.0: the text was replaced in the open pop-up by the console's own answer.
    QCOMPARE(popup->content()->findChild<QLabel *>(QStringLiteral("label_desc"))->text(), QStringLiteral("20.0GB 可用"));
    QCOMPARE(popup->size(), QSize(360, 80 + 24 + 40));

    emit m_page->TBMouseLeave();
    QVERIFY(!popup->isVisible());
}

void TestShowPage::diskButtonHover()
{
    seedCafe(QStringLiteral("D4:30720"), QString());
    makePage();
    QSignalSpy entered(m_page.get(), &SrcShowPage::TBMouseEnter);
    QSignalSpy left(m_page.get(), &SrcShowPage::TBMouseLeave);
    QWidget *button = m_page->findChild<QToolButton *>(QStringLiteral("toolButton_diskInfo"));
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);

    // On leaving, the page goes by where the cursor really is, so the cursor is moved before each
    // event is sent.
    QCursor::setPos(button->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(button, &enter);
    QCoreApplication::sendEvent(button, &enter);
    // A second Enter without a Leave in between must not raise the signal again.
    QCOMPARE(entered.count(), 1);
    // Leaving onto the pop-up, still inside the button: it stays.
    QCursor::setPos(button->mapToGlobal(QPoint(10, button->height() - 3)));
    QCoreApplication::sendEvent(button, &leave);
    QCOMPARE(left.count(), 0);
    QVERIFY(m_page->diskPopup()->isVisible());
    // Leaving the pop-up lets the next entry open it again.
    QEvent popupLeave(QEvent::Leave);
    // The button itself has not reported a leave, so the pop-up's own has to end the hover; the
    // next Enter would otherwise be taken for a repeat.
    QCoreApplication::sendEvent(m_page->diskPopup(), &popupLeave);
    QVERIFY(!m_page->diskPopup()->isVisible());
    QCursor::setPos(button->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(button, &enter);
    QCOMPARE(entered.count(), 2);
    QVERIFY(m_page->diskPopup()->isVisible());
    // Leaving elsewhere hides it.
    QCursor::setPos(button->mapToGlobal(QPoint(-50, 10)));
    QCoreApplication::sendEvent(button, &leave);
    QCOMPARE(left.count(), 1);
    QVERIFY(!m_page->diskPopup()->isVisible());
    // Opening the pop-up started a disk query in the background; it is awaited so that none is
    // left when cleanup() takes the page and the cafe down.
    QTRY_VERIFY(!m_page->diskQueryRunning());
}

void TestShowPage::contextMenuAndSettingsDialog()
{
    seedCafe(QStringLiteral("D4:30720"), QString());
    makePage();
    select({30008});
    emit m_page->table()->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(m_page->tableMenu()->isVisible());
    // The one selected game is already in the queue, so there is nothing to download.
    QVERIFY(!m_page->tableMenu()->actions().at(0)->isEnabled());
    m_page->tableMenu()->hide();
    select({30008, 30003});
    emit m_page->table()->customContextMenuRequested(QPoint(5, 5));
    // One game that can be downloaded is enough to enable the action, even with a queued one
    // beside it.
    QVERIFY(m_page->tableMenu()->actions().at(0)->isEnabled());
    m_page->tableMenu()->hide();

    m_page->findChild<QToolButton *>(QStringLiteral("toolButton_setting"))->click();
    auto *dialog = m_page->findChild<SrcDownloadSetDlg *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // Becomes null when the dialog is destroyed. That may take a turn of the event loop after the
    // button, hence the waiting check.
    QPointer<SrcDownloadSetDlg> guard(dialog);
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

void TestShowPage::wheelOutsideTheTable()
{
    seedCafe(QStringLiteral("D4:30720"), QString());
    makePage();
    QScrollBar *bar = m_page->table()->verticalScrollBar();
    // The event goes to the page itself at a point near its corner, so it is the page that has to
    // pass the turn on to the table's scroll bar.
    const auto turn = [this](int delta) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(m_page->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_page.get(), &wheel);
    };
    turn(-120);
    // One notch moves the bar by 40, in either direction.
    QCOMPARE(bar->value(), 40);
    turn(-120);
    QCOMPARE(bar->value(), 80);
    turn(120);
    QCOMPARE(bar->value(), 40);
    // Near the end it snaps to the end.
    bar->setValue(bar->maximum() - 59);
    turn(-120);
    QCOMPARE(bar->value(), bar->maximum());
    // 10 less 40 would be below the range, so the bar stops at 0.
    bar->setValue(10);
    turn(120);
    QCOMPARE(bar->value(), 0);
}

// The class with Q_OBJECT is defined in this source, so the output of moc is included after it;
// without that its meta-object would be missing at link time.
QTEST_MAIN(TestShowPage)
#include "tst_showpage.moc"
