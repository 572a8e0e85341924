/*
 * Drives the hardware ranking view against a local web peer: setMachine() builds a query from the
 * part names, the peer answers on /rank, a read off the GUI thread handles the reply, and two rank
 * views show rows and a level picture. init() gives each test its own peer, temporary
 * configuration folder and message box handler, which collects tips in m_tips. Posting and reading
 * are asynchronous, so tests poll with QTRY macros, and those on dropped or refused replies let
 * the reading end before their final checks.
 */
#include "ReadLoad.h"

#include "testpeer/WebPeer.h"

#include "common/LogLines.h"
#include "common/Loopback.h"
#include "common/Waits.h"

#include "smartdata/CPUAnalyse.h"
#include "smartdata/HardwareAnalyse.h"
#include "smartdata/HardwareDetail.h"
#include "smartdata/RankListModel.h"
#include "smartdata/VideoCardAnalyse.h"
#include "smartdata/WebFormPost.h"
#include "smartdata/WebReplyLog.h"

#include "BlResources.h"
#include "connection/ConfigFile.h"
#include "platform/ExecutablePath.h"
#include "widgets/CellMarkup.h"
#include "widgets/MyTabButton.h"
#include "widgets/VnAbstractTableView.h"
#include "widgets/VnMessageBox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>


namespace {

const QString kRankHost = loopback::address(1);

std::shared_ptr<HardwareRecord> machine(const QString &name, const QString &cpu, const QString &video,
                                        const QString &changecpu = QString(), const QString &changevideo = QString())
{
    // Fields not set here keep the defaults of HardwareRecord. An empty changecpu or changevideo
    // means that no change is reported for that part, and the current name is queried.
    auto r = std::make_shared<HardwareRecord>();
    r->MACHINE = name;
    r->cpu = cpu;
    r->video = video;
    r->changecpu = changecpu;
    r->changevideo = changevideo;
    return r;
}

// A reply ranking n CPUs and n cards; the machine's own at ownCpu / ownGpu (0: not ranked).
QByteArray rankReply(int n, int ownCpu, int ownGpu, const QString &tag = "X")
{
    QJsonArray cpus;
    QJsonArray gpus;
    // Ranks run from 1 to n and double as the last part of each name, so a cell such as "Intel
    // Core X 7" or "NVIDIA X 7" tells which entry a row came from, and tag tells which reply.
    for (int i = 1; i <= n; ++i) {
        cpus.append(QJsonObject{{"brand", "Intel"}, {"version", "Core"}, {"center_version", tag}, {"small_version", QString::number(i)}, {"sort", i}});
        gpus.append(QJsonObject{{"brand", "NVIDIA"}, {"version", QString("%1 %2").arg(tag).arg(i)}, {"sort", i}});
    }
    QJsonObject o{{"is_cpu", ownCpu > 0}, {"cpuRanks", cpus}, {"is_gpu", ownGpu > 0}, {"gpuRanks", gpus}};
    // The own rank is sent apart from the list and is not checked against n. With n = 2 and ownGpu
    // = 30 the reply lists two cards while gpuInfo says 30, which lets a test tell the level from
    // the rows.
    if (ownCpu > 0)
        o.insert("cpuInfo", QJsonObject{{"sort", ownCpu}});
    if (ownGpu > 0)
        o.insert("gpuInfo", QJsonObject{{"sort", ownGpu}});
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString cell(RankListModel *model, int row, int column)
{
    return model->index(row, column).data().toString();
}

} // namespace

class TestHardwareDetail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initBlResources();
        // The peer listens on loopback; a configured proxy could otherwise stand between it and
        // the requests.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(QDir(m_dir->path()).mkpath("config"));
        // The configuration is kept below the executable's folder, so the override has to be set
        // before WriteConfigString(), or the rank host would not land in the temporary folder.
        platform::setExecutableDirOverride(m_dir->path());
        m_fake.reset(new testpeer::WebPeer(kRankHost));
        QString error;
        QVERIFY2(m_fake->start(&error), qPrintable(error));
        QVERIFY(WriteConfigString(ConfigKey::RankServer, m_fake->host()));
        WebReplyLog::resetForTest();
        m_tips.clear();
        // Answers each box at once in place of a user, so setMachine() returns and the tip can be
        // compared right after the call. The handler captures this, and cleanup() removes it.
        VnMessageBox::setAnswerHandlerForTest([this](VnMessageBox &box) {
            m_tips << box.title() + ": " + box.text();
            return 1;
        });
    }

    void cleanup()
    {
        // The read hook and the answer handler are static and refer to objects of the finished
        // test, so both are cleared before another test starts. The folder goes last, after the
        // override that points to it.
        HardwareDetail::setReadHookForTest(nullptr);
        VnMessageBox::setAnswerHandlerForTest(nullptr);
        m_fake.reset();
        platform::setExecutableDirOverride(QString());
        m_dir.reset();
    }

    void queryAndReply()
    {
        testpeer::WebAnswer answer;
        // 45 entries are more than a view lists. The CPU at 7 lies within the first 15 rows, so 15
        // are shown; the card at 40 lies outside them, so its row is appended as the sixteenth.
        answer.body = rankReply(45, 7, 40);
        m_fake->setAnswer("/rank", answer);
        HardwareDetail detail;
        detail.setMachine(machine("PC01", "Intel(R) Core(TM) i5-4590 CPU @ 3.30GHz", "NVIDIA GeForce GTX 1060 6GB"));
        QCOMPARE(detail.currentTab(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->requestCount(), 1, 10000);
        const testpeer::WebRequest request = m_fake->requests().first();
        QCOMPARE(request.path, QByteArray("/rank?"));
        QCOMPARE(request.contentType, QByteArray("application/x-www-form-urlencoded"));
        // The fields travel lower-cased and percent-encoded in the body, while the URL's query
        // part stays empty. The CPU text loses "(R)", "(TM)" and the clock and is joined with "|"
        // (%7C) into intel|core|i5|4590; the card loses "GeForce", which leaves two spaces before
        // gtx.
        QCOMPARE(request.body, QByteArray("cpu=intel%7Ccore%7Ci5%7C4590&gpu=nvidia%20%20gtx%201060%206gb"));

        RankListModel *cpu = detail.cpuView()->model();
        RankListModel *gpu = detail.videoCardView()->model();
        QTRY_COMPARE_WITH_TIMEOUT(cpu->rowCount(), 15, 10000);
        // Rows count from 0, so rank 7 is row 6. The machine's own row carries red markup in its
        // three cells, while the row above it holds plain text and says so through PlainTextRole.
        QCOMPARE(cell(cpu, 6, 0), cellmarkup::redText("7"));
        QCOMPARE(cell(cpu, 6, 1), cellmarkup::redText("Intel Core X 7"));
        QCOMPARE(cell(cpu, 6, 2), cellmarkup::redText("(当前硬件)"));
        QCOMPARE(cell(cpu, 5, 1), QString("Intel Core X 6"));
        QVERIFY(cpu->index(5, 1).data(cellmarkup::PlainTextRole).toBool());
        QCOMPARE(cpu->index(6, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
        QCOMPARE(detail.cpuView()->levelPicture(), QString(":/AI/images/AI/clq-1.png"));
        // The card ranked 40th comes after the first 15.
        QCOMPARE(gpu->rowCount(), 16);
        QCOMPARE(cell(gpu, 15, 0), cellmarkup::redText("40"));
        QCOMPARE(detail.videoCardView()->levelPicture(), QString(":/AI/images/AI/xk-2.png"));
        QVERIFY(m_tips.isEmpty());
        // Nothing is edited, yet a valid cell takes any value.
        for (RankListModel *model : {cpu, gpu}) {
            const QString before = cell(model, 0, 1);
            QVERIFY(model->setData(model->index(0, 1), QString("x")));
            QCOMPARE(cell(model, 0, 1), before);
            QVERIFY(!model->setData(QModelIndex(), QString("x")));
        }
    }

    void changedPartsAreQueried_data()
    {
        QTest::addColumn<QString>("changecpu");
        QTest::addColumn<QString>("changevideo");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("no change") << "" << "" << QByteArray("cpu=amd%7Cryzen%7C5%7C3600&gpu=amd%20radeon%20rx%206600");
        QTest::newRow("same texts") << "AMD Ryzen 5 3600" << "AMD Radeon RX 6600"
                                    << QByteArray("cpu=amd%7Cryzen%7C5%7C3600&gpu=amd%20radeon%20rx%206600");
        // The reported parts are queried, not the ones held now: a Ryzen 5 3600 with a reported
        // 5800X3D asks for amd|ryzen|7|5800x3d.
        QTest::newRow("new parts") << "AMD Ryzen 7 5800X3D" << "NVIDIA GeForce RTX 3070"
                                   << QByteArray("cpu=amd%7Cryzen%7C7%7C5800x3d&gpu=nvidia%20%20rtx%203070");
    }

    void changedPartsAreQueried()
    {
        QFETCH(QString, changecpu);
        QFETCH(QString, changevideo);
        QFETCH(QByteArray, body);
        HardwareDetail detail;
        detail.setMachine(machine("PC02", "AMD Ryzen 5 3600", "AMD Radeon RX 6600", changecpu, changevideo));
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->requestCount(), 1, 10000);
        QCOMPARE(m_fake->requests().first().body, body);
    }

    void namesThatGiveNoQuery_data()
    {
        QTest::addColumn<QString>("cpu");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("tip");

        // The text starts with "11th Gen" and not with the brand, and no query comes out of it.
        QTest::newRow("CPU") << "11th Gen Intel(R) Core(TM) i7-11700 @ 2.50GHz" << "RTX 3060" << "提示: 提取CPU品牌信息失败!";
        QTest::newRow("both: only the CPU is told") << "VIA Nano" << "" << "提示: 提取CPU品牌信息失败!";
        QTest::newRow("graphics card") << "Intel Core i5-4590" << "" << "提示: 提取显卡信息失败!";
    }

    void namesThatGiveNoQuery()
    {
        QFETCH(QString, cpu);
        QFETCH(QString, video);
        QFETCH(QString, tip);
        HardwareDetail detail;
        detail.setMachine(machine("PC03", cpu, video));
        // The tip is raised inside setMachine(), so no wait is needed. A failure on the CPU name
        // ends the attempt before the card is reported, which is why a machine lacking both names
        // yields one tip.
        QCOMPARE(m_tips, QStringList{tip});
        QVERIFY(!detail.rankPost()->isBusy());
        QCOMPARE(detail.currentTab(), 0);
        QCOMPARE(detail.cpuView()->model()->rowCount(), 0);
        // A later machine's query is the first the service gets.
        detail.setMachine(machine("PC04", "Intel Core i7-4790", "GTX 1070"));
        QTRY_VERIFY_WITH_TIMEOUT(m_fake->requestCount() >= 1, 10000);
        // A query sent by mistake for PC03 would have arrived first, so finding 4790 in the first
        // request shows that there was none.
        QVERIFY(m_fake->requests().first().body.contains("4790"));
    }

    void lateReplyIsDropped()
    {
        testpeer::WebAnswer hold;
        // Hold keeps the reply back until release(), so the first query is still unanswered when
        // the second machine is set.
        hold.mode = testpeer::WebAnswer::Mode::Hold;
        hold.body = rankReply(3, 1, 1, "OLD");
        m_fake->setAnswer("/rank", hold);
        HardwareDetail detail;
        QSignalSpy reported(detail.rankPost(), &WebFormPost::finished);
        detail.setMachine(machine("PC01", "Intel Core i5-4590", "GTX 1060"));
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->requestCount(), 1, 10000);

        // Another machine is asked for while the first answer waits.
        testpeer::WebAnswer fresh;
        fresh.body = rankReply(2, 2, 2, "NEW");
        m_fake->setAnswer("/rank", fresh);
        detail.setMachine(machine("PC02", "Intel Core i7-4790", "GTX 1070"));
        QTRY_COMPARE_WITH_TIMEOUT(detail.cpuView()->model()->rowCount(), 2, 10000);
        // Two queries went out but finished was emitted once: setMachine() abandons the first post
        // without a report.
        QCOMPARE(reported.count(), 1);
        hold.mode = testpeer::WebAnswer::Mode::Normal;
        m_fake->setAnswer("/rank", hold);
        m_fake->release(); // the first machine's answer, too late
        // A later query of the same machine, answered after the late answer
        // went out: only its reply is reported.
        m_fake->setAnswer("/rank", fresh);
        detail.setMachine(machine("PC02", "Intel Core i7-4790", "GTX 1070"));
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!detail.rankPost()->isBusy() && !detail.isReadingRanks(), 10000);
        // Compared again once the post is idle and reading has ended, so that an extra emission
        // for the first machine's late answer would be noticed.
        QCOMPARE(reported.count(), 2);
        QCOMPARE(cell(detail.cpuView()->model(), 0, 1), QString("Intel Core NEW 1"));
        QCOMPARE(detail.machine()->MACHINE, QString("PC02"));

        // A tip for a third machine drops the second one's query as well.
        testpeer::WebAnswer slow = fresh;
        slow.mode = testpeer::WebAnswer::Mode::Hold;
        m_fake->setAnswer("/rank", slow);
        detail.setMachine(machine("PC04", "Intel Core i5-4590", "GTX 1060"));
        // The fourth request is PC04's, after PC01's and the two of PC02. It must have arrived
        // before PC05 is set, so that there is a live query to drop.
        QTRY_VERIFY_WITH_TIMEOUT(m_fake->requestCount() >= 4, 10000);
        detail.setMachine(machine("PC05", "VIA Nano", "GTX 1060"));
        QVERIFY(!detail.rankPost()->isBusy());
        QCOMPARE(detail.cpuView()->model()->rowCount(), 0);
        slow.mode = testpeer::WebAnswer::Mode::Normal;
        m_fake->setAnswer("/rank", slow);
        m_fake->release();
        testpeer::WebAnswer later;
        later.body = rankReply(3, 3, 3, "LATER");
        m_fake->setAnswer("/rank", later);
        detail.setMachine(machine("PC06", "Intel Core i7-4790", "GTX 1070"));
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!detail.rankPost()->isBusy() && !detail.isReadingRanks(), 10000);
        // The count rises from 2 to 3 for PC06 alone. PC04's released answer adds nothing, and the
        // LATER tag confirms whose reply is shown.
        QCOMPARE(reported.count(), 3);
        QCOMPARE(cell(detail.cpuView()->model(), 0, 1), QString("Intel Core LATER 1"));
    }

    void oldMachinesReadIsDropped_data()
    {
        QTest::addColumn<bool>("nextAnswered");
        QTest::newRow("the next machine gives no query") << false;
        QTest::newRow("the next machine's reply is read first") << true;
    }

    // A read still under way when another machine is set is never shown,
    // whether it ends before or after the next machine's reply; nothing waits
    // for it.
    void oldMachinesReadIsDropped()
    {
        QFETCH(bool, nextAnswered);
        // The gate stops the first read inside the hook while the test goes on. The hook holds a
        // reference to it, so it is declared before detail and is thus destroyed after it.
        ReadGate gate;
        HardwareDetail::setReadHookForTest([&gate] { gate.pass(); });
        testpeer::WebAnswer old;
        old.body = rankReply(3, 1, 1, "OLD");
        m_fake->setAnswer("/rank", old);
        HardwareDetail detail;
        detail.setMachine(machine("PC01", "Intel Core i5-4590", "GTX 1060"));
        QTRY_VERIFY_WITH_TIMEOUT(gate.entered(), kLoadedWaitMs);

        if (nextAnswered) {
            testpeer::WebAnswer fresh;
            // The card's own rank, 30, lies outside the two listed rows: the view shows two rows
            // and takes the level from gpuInfo. The old reply has three rows, so a mix-up would
            // show in the row count.
            fresh.body = rankReply(2, 2, 30, "NEW");
            m_fake->setAnswer("/rank", fresh);
            detail.setMachine(machine("PC02", "Intel Core i7-4790", "GTX 1070"));
            QTRY_COMPARE_WITH_TIMEOUT(detail.cpuView()->model()->rowCount(), 2, kLoadedWaitMs);
            // PC02's reply was read and shown while PC01's read still stands at the gate, so a new
            // read does not queue behind an old one.
            QVERIFY(gate.holding());
        } else {
            detail.setMachine(machine("PC05", "VIA Nano", "GTX 1060"));
            QCOMPARE(m_tips.size(), 1);
        }
        // An outdated read still counts as reading until it ends, which gives the test a point to
        // wait for before checking that its result was discarded.
        QVERIFY(detail.isReadingRanks());
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(!detail.isReadingRanks(), kLoadedWaitMs);
        RankListModel *cpu = detail.cpuView()->model();
        RankListModel *gpu = detail.videoCardView()->model();
        if (nextAnswered) {
            QCOMPARE(cpu->rowCount(), 2);
            QCOMPARE(cell(cpu, 0, 1), QString("Intel Core NEW 1"));
            QCOMPARE(gpu->rowCount(), 2);
            QCOMPARE(cell(gpu, 0, 1), QString("NVIDIA NEW 1"));
            QCOMPARE(detail.cpuView()->levelPicture(), QString(":/AI/images/AI/clq-1.png"));
            QCOMPARE(detail.videoCardView()->levelPicture(), QString(":/AI/images/AI/xk-2.png"));
        } else {
            QCOMPARE(cpu->rowCount(), 0);
            QCOMPARE(gpu->rowCount(), 0);
            QCOMPARE(detail.cpuView()->levelPicture(), QString(":/AI/images/AI/null.png"));
            QCOMPARE(detail.videoCardView()->levelPicture(), QString(":/AI/images/AI/null.png"));
        }
    }

    // Replies that show nothing are logged, naming the service's host, the path and the cause.
    void repliesThatShowNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("cause");
        // The body here is a valid ranking, so the status alone causes the refusal.
        QTest::newRow("HTTP 502") << 502 << rankReply(3, 1, 1) << "HTTP status 502";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>busy</html>") << "unreadable JSON";
        QTest::newRow("no rankings") << 200 << QByteArray("{\"is_cpu\":true}")
                                     << "\"cpuRanks\" or \"gpuRanks\" list";
        QTest::newRow("empty") << 200 << QByteArray() << "unreadable JSON";
        // One NUL byte is a body of length 1, unlike the empty row above, and must fail as JSON
        // all the same.
        QTest::newRow("NUL") << 200 << QByteArray(1, '\0') << "unreadable JSON";
    }

    void repliesThatShowNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, cause);
        const LogLines log;
        HardwareDetail detail;
        // A first machine sets the level pictures.
        testpeer::WebAnswer good;
        good.body = rankReply(3, 2, 2);
        m_fake->setAnswer("/rank", good);
        detail.setMachine(machine("PC01", "Intel Core i5-4590", "GTX 1060"));
        QTRY_COMPARE_WITH_TIMEOUT(detail.cpuView()->model()->rowCount(), 3, 10000);

        testpeer::WebAnswer bad;
        bad.status = status;
        bad.body = body;
        m_fake->setAnswer("/rank", bad);
        detail.setMachine(machine("PC02", "Intel Core i5-4590", "GTX 1060"));
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->answered(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!detail.rankPost()->isBusy() && !detail.isReadingRanks(), 10000);
        QCOMPARE(detail.cpuView()->model()->rowCount(), 0);
        QCOMPARE(detail.videoCardView()->model()->rowCount(), 0);
        // No level of the previous machine beside the empty table.
        QCOMPARE(detail.cpuView()->levelPicture(), QString(":/AI/images/AI/null.png"));
        QCOMPARE(detail.videoCardView()->levelPicture(), QString(":/AI/images/AI/null.png"));
        QVERIFY(m_tips.isEmpty());
        const QStringList refused = log.holding(QStringLiteral("web reply from"));
        // One refused reply gives one line; the good reply before it gives none.
        QCOMPARE(refused.size(), 1);
        for (const QString &part : {m_fake->host() + " path /rank refused: ", cause})
            QVERIFY2(refused[0].contains(part), qPrintable(refused[0] + " lacks " + part));
    }

    void longNamesTakeTheRankColumnsRoom()
    {
        HardwareDetail detail;
        detail.resize(1100, 600);
        detail.show();
        QJsonArray cpus;
        cpus.append(QJsonObject{{"brand", "AMD"}, {"version", "Ryzen"}, {"center_version", "7"},
                                {"small_version", "7950X3D 16-Core Processor"}, {"sort", 1}});
        // The ranking is handed to the view directly, without a post. The long processor name
        // needs more than the name column's normal share, which forces the widths to shift.
        detail.cpuView()->applyRanking(
            rankquery::parseReply(QJsonDocument(QJsonObject{{"is_cpu", true}, {"cpuRanks", cpus}}),
                                  rankquery::Part::Cpu, QString()));
        auto *table = detail.cpuView()->findChild<VnAbstractTableView *>("table");
        QVERIFY(table);
        // The column widths are shares of the view's width w, each rounded down on its own. For w
        // = 1000 the shares are 227 and 181, together 408, whereas a single division of the summed
        // share would give 409.
        const int w = detail.cpuView()->width();
        QVERIFY2(table->columnWidth(1) >= table->sizeHintForColumn(1),
                 qPrintable(QString("%1 < %2").arg(table->columnWidth(1)).arg(table->sizeHintForColumn(1))));
        QVERIFY(table->columnWidth(0) >= table->sizeHintForColumn(0));
        // The room moves from the rank column; the two together keep their share.
        QCOMPARE(table->columnWidth(0) + table->columnWidth(1), w * 250 / 1100 + w * 200 / 1100);
        // Short names keep the widths of the rule.
        detail.cpuView()->clearRanks();
        QCOMPARE(table->columnWidth(1), w * 200 / 1100);
    }

    void selectedTabHeadsTheViewShown()
    {
        HardwareDetail detail;
        detail.resize(1200, 700);
        detail.show();
        QVERIFY(QTest::qWaitForWindowExposed(&detail));
        const QList<MyTabButton *> tabs = {detail.findChild<MyTabButton *>("label_cpu"),
                                           detail.findChild<MyTabButton *>("label_vcard")};
        const QList<HardwareRankBase *> views = {detail.cpuView(), detail.videoCardView()};
        // The CPU tab is open at the start, so going to 1 first makes both steps real switches.
        // The same index serves tabs and views, so the two lists must keep the same order.
        for (int index : {1, 0}) {
            emit tabs[index]->clicked();
            QCOMPARE(detail.currentTab(), index);
            QVERIFY(views[index]->isVisible());
            QVERIFY(!views[1 - index]->isVisible());
            // The tab drawn as selected names the view shown (its own title).
            QVERIFY(tabs[index]->styleSheet().contains("button-pressed"));
            QVERIFY(tabs[1 - index]->styleSheet().contains("button-normal"));
            QCOMPARE(tabs[index]->text(), views[index]->findChild<QLabel *>("label")->text());
            // No tab stands over the view's table: the heading above the list is the view's own.
            auto *table = views[index]->findChild<VnAbstractTableView *>("table");
            // Both edges are mapped into detail's coordinates, because a widget's own x() is
            // relative to its parent and the two could not be compared.
            const int tableLeft = table->mapTo(&detail, QPoint(0, 0)).x();
            for (MyTabButton *tab : tabs) {
                const int tabRight = tab->mapTo(&detail, QPoint(tab->width(), 0)).x();
                QVERIFY2(tabRight <= tableLeft, qPrintable(QString("%1 ends at %2, the table starts at %3")
                                                               .arg(tab->text()).arg(tabRight).arg(tableLeft)));
            }
        }
    }

    void badRankHostSendsNothing()
    {
        // A space cannot stand in a host name, so no request is started. The host is read again
        // for a later machine, which is why the same detail works once the setting is rewritten.
        QVERIFY(WriteConfigString(ConfigKey::RankServer, "a b"));
        HardwareDetail detail;
        detail.setMachine(machine("PC01", "Intel Core i5-4590", "GTX 1060"));
        QVERIFY(!detail.rankPost()->isBusy());
        // With the host mended, a later machine's query is the first the service gets.
        QVERIFY(WriteConfigString(ConfigKey::RankServer, m_fake->host()));
        detail.setMachine(machine("PC02", "Intel Core i7-4790", "GTX 1070"));
        QTRY_VERIFY_WITH_TIMEOUT(m_fake->requestCount() >= 1, 10000);
        QVERIFY(m_fake->requests().first().body.contains("4790"));
    }

    void tabsAndBack()
    {
        HardwareAnalyse tab;
        testpeer::WebAnswer answer;
        answer.body = rankReply(3, 1, 1);
        m_fake->setAnswer("/rank", answer);
        QCOMPARE(tab.currentPage(), 0);
        tab.showDetail(machine("PC01", "Intel Core i5-4590", "GTX 1060"));
        QCOMPARE(tab.currentPage(), 1);
        auto *vcard = tab.detail()->findChild<MyTabButton *>("label_vcard");
        // Leaves the graphics card tab selected before going back, so the last check shows that
        // showDetail() returns to tab 0.
        emit vcard->clicked();
        QCOMPARE(tab.detail()->currentTab(), 1);
        tab.detail()->videoCardView()->findChild<QPushButton *>("pushButton_back")->click();
        QCOMPARE(tab.currentPage(), 0);
        // A new machine opens on the CPU tab.
        tab.showDetail(machine("PC02", "Intel Core i5-4590", "GTX 1060"));
        QCOMPARE(tab.detail()->currentTab(), 0);
    }

    void backButtonPointer_data()
    {
        QTest::addColumn<bool>("cpu");
        QTest::newRow("cpu") << true;
        QTest::newRow("graphics card") << false;
    }

    // A press on the back button shows the arrow, the release the hand again.
    void backButtonPointer()
    {
        QFETCH(bool, cpu);
        HardwareDetail detail;
        // The two views are of different classes, so one branch is cast to QWidget to give the
        // conditional a common type.
        QWidget *view = cpu ? static_cast<QWidget *>(detail.cpuView()) : detail.videoCardView();
        auto *back = view->findChild<QPushButton *>("pushButton_back");
        QVERIFY(back);
        QCOMPARE(back->cursor().shape(), Qt::PointingHandCursor);
        QTest::mousePress(back, Qt::LeftButton);
        // Checked between press and release, since click() would run both and leave just the final
        // shape to see.
        QCOMPARE(back->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseRelease(back, Qt::LeftButton);
        QCOMPARE(back->cursor().shape(), Qt::PointingHandCursor);
    }

private:
    // Held by pointers so that init() can build a fresh folder and peer for each test and
    // cleanup() can choose the order in which they go.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<testpeer::WebPeer> m_fake;
    QStringList m_tips;
};

QTEST_MAIN(TestHardwareDetail)
#include "tst_hardwaredetail.moc"
