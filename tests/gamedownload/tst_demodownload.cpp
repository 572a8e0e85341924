// A download in the demo cafe, seen on the game-download page: a click queues
// the game, later refreshes show it waiting, downloading with its progress,
// done and present, on the queues' own clock turned by hand.
#include "DemoCafeServers.h"
#include "DemoData.h"

#include "common/Loopback.h"
#include "common/PooledLinks.h"
#include "connection/ConfigFile.h"
#include "connection/LNetWork.h"
#include "gamedownload/data/GameListBuffer.h"
#include "gamedownload/data/SrcMgr.h"
#include "gamedownload/data/SyncGameList.h"
#include "gamedownload/page/CShowPageModel.h"
#include "gamedownload/page/SrcDownLineDelegate.h"
#include "gamedownload/page/SrcShowPage.h"
#include "platform/ExecutablePath.h"
#include "resources/BlResources.h"
#include "widgets/CellMarkup.h"
#include "widgets/VnAbstractTableView.h"
#include "widgets/VnMessageBox.h"

#include "TestPeer.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

using testpeer::TestPeer;

namespace {

constexpr int kWaitMs = 30000;
// The demo's queue: 15 s waiting, 75 s downloading, 10 s shown done.
constexpr std::int64_t kWaitingMs = 15000;
constexpr std::int64_t kRunMs = 75000;
constexpr std::int64_t kDoneMs = 10000;

} // namespace

class TestDemoDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void clickedGameMovesThroughTheQueue();

private:
    QString stateOf(quint32 gid) const;
    void refresh();
    void clickDownload(quint32 gid);

    DemoCafeServers m_cafe;
    std::atomic<std::int64_t> m_clockMs{1000000};
    std::unique_ptr<SrcMgr> m_mgr;
    std::unique_ptr<SrcShowPage> m_page;
    QStringList m_messages;
};

void TestDemoDownload::initTestCase()
{
    initBlResources();
    GameListBuffer::instance().clearForTest();
    QString error;
    QVERIFY2(m_cafe.start(
                 [this](const QVector<TestPeer *> &peers, QString *e) {
                     return seedDemoData(peers, DemoCafe::kDefaultMachines, e,
                                         [this] { return m_clockMs.load(); });
                 },
                 kWaitMs, &error),
             qPrintable(error));

    VnMessageBox::setAnswerHandlerForTest([this](VnMessageBox &box) {
        m_messages << box.text();
        return 1;
    });
    m_mgr = std::make_unique<SrcMgr>();
    QVERIFY(m_mgr->refreshOnce());
    m_page = std::make_unique<SrcShowPage>(m_mgr.get(), nullptr, false);
    m_page->resize(1000, 600);
    m_page->show();
    QTRY_VERIFY_WITH_TIMEOUT(m_page->model()->rowCount() > 1000, kWaitMs);
}

void TestDemoDownload::cleanupTestCase()
{
    m_page.reset();
    if (m_mgr)
        m_mgr->stopRefresh(kWaitMs);
    m_mgr.reset();
    VnMessageBox::setAnswerHandlerForTest(VnMessageBox::AnswerHandler());
    m_cafe.stop();
}

QString TestDemoDownload::stateOf(quint32 gid) const
{
    CShowPageModel *model = m_page->model();
    return model->index(model->rowOf(gid), SrcDownLineDelegate::kStateColumn).data().toString();
}

void TestDemoDownload::refresh()
{
    // An unchanged refresh leaves the rows alone: wait for the page to have taken it.
    QVERIFY(m_mgr->refreshOnce());
    const quint64 published = m_mgr->data().refreshCount;
    QTRY_COMPARE_WITH_TIMEOUT(m_page->shownRefresh(), published, kWaitMs);
}

// A plain click on the game's download button.
void TestDemoDownload::clickDownload(quint32 gid)
{
    VnAbstractTableView *table = m_page->table();
    const QModelIndex cell = m_page->model()->index(m_page->model()->rowOf(gid), SrcDownLineDelegate::kStateColumn);
    table->scrollTo(cell);
    const QPoint at = SrcDownLineDelegate::boxRect(table->visualRect(cell)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    m_page->delegate()->releaseCursor();
}

void TestDemoDownload::clickedGameMovesThroughTheQueue()
{
    // A small game nobody has or queued yet.
    quint32 gid = 0;
    const SrcData before = m_mgr->data();
    for (const GameRecord &g : before.games) {
        if (g.localState == GameRecord::kNotDownloaded && !g.isCustom() && g.gsize < (quint64(1) << 30)
            && m_page->model()->rowOf(g.gid) >= 0) {
            gid = g.gid;
            break;
        }
    }
    QVERIFY(gid != 0);
    QCOMPARE(stateOf(gid), QStringLiteral("未下载"));

    QSignalSpy finished(m_page.get(), &SrcShowPage::downloadFinished);
    clickDownload(gid);
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(m_messages, QStringList());
    QVERIFY(m_page->lastDownload().p2pAccepted);
    const QString syncServer = m_page->lastDownload().syncServer;
    QVERIFY(!syncServer.isEmpty());

    refresh();
    QCOMPARE(stateOf(gid), QStringLiteral("正在排队"));
    // The row has no button now: a second click asks nothing more of the game manager.
    m_cafe.peers().front()->clearRequests();
    clickDownload(gid);
    refresh();
    QVERIFY(!m_page->downloadRunning());
    QVERIFY(m_cafe.peers()
                .front()
                ->requests([](const testpeer::Request &r) { return r.command == 0x1001; })
                .isEmpty());
    QCOMPARE(m_messages, QStringList());

    // The page shows the share of whole bytes, so a percent may read one less.
    const auto downloading = [](int percent) {
        return QStringList{cellmarkup::progress(percent, QStringLiteral("正在下载")),
                           cellmarkup::progress(percent - 1, QStringLiteral("正在下载"))};
    };
    m_clockMs += kWaitingMs + kRunMs * 2 / 5;
    refresh();
    QVERIFY2(downloading(40).contains(stateOf(gid)), qPrintable(stateOf(gid)));
    m_clockMs += kRunMs / 2;
    refresh();
    QVERIFY2(downloading(90).contains(stateOf(gid)), qPrintable(stateOf(gid)));

    m_clockMs += kRunMs / 10 + kDoneMs / 2;
    refresh();
    QCOMPARE(stateOf(gid), QStringLiteral("完成"));
    m_clockMs += kDoneMs;
    refresh();
    QCOMPARE(stateOf(gid), QStringLiteral("已下载"));
    const SrcData after = m_mgr->data();
    QCOMPARE(after.games.value(gid).localState, quint32(GameRecord::kPresent));
    // The sync target's copy arrived too.
    QVERIFY(after.serverGames.value(syncServer).contains(gid));
    QVERIFY(!after.serverUpdateTasks.value(syncServer).contains(gid));
}

QTEST_MAIN(TestDemoDownload)
#include "tst_demodownload.moc"
