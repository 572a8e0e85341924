#include "ReadLoad.h"

#include "common/Waits.h"

#include "smartdata/CPUAnalyse.h"
#include "smartdata/HardwareDetail.h"
#include "smartdata/RankListModel.h"
#include "smartdata/VideoCardAnalyse.h"
#include "smartdata/WebFormPost.h"

#include "BlResources.h"

#include <QtTest>

using testpeer::WebAnswer;

namespace {

constexpr int kEntries = 100000;
constexpr int kReadWaitMs = 5 * kLoadedWaitMs;
// The card's own rank: past the first rows, on the second level.
constexpr int kOwnGpu = 26;

std::shared_ptr<HardwareRecord> machine(const QString &name)
{
    auto r = std::make_shared<HardwareRecord>();
    r->MACHINE = name;
    r->cpu = "Intel(R) Core(TM) i5-4590 CPU @ 3.30GHz";
    r->video = "NVIDIA GeForce GTX 1060 6GB";
    return r;
}

// The name members of entry i: a CPU's four words, a card's two.
QByteArray nameMembers(bool cpu, int i)
{
    const QByteArray n = QByteArray::number(i);
    return cpu ? "\"brand\":\"Intel\",\"version\":\"Core\",\"center_version\":\"i5\",\"small_version\":\"" + n
            + "\","
               : "\"brand\":\"NVIDIA\",\"version\":\"GTX " + n + "\",";
}

// n entries ranked 1..n. Compact, only the rows a view shows (the first ones
// and the machine's own) are named and the rest carry their rank alone, so
// that 100 000 entries a list stay under the reply cap.
QByteArray rankList(bool cpu, int n, int own, bool compact)
{
    QByteArray list = "[";
    for (int i = 1; i <= n; ++i) {
        list += i > 1 ? ",{" : "{";
        if (!compact || i <= rankquery::kListedRanks || i == own)
            list += nameMembers(cpu, i);
        list += "\"sort\":" + QByteArray::number(i) + '}';
    }
    return list + ']';
}

QByteArray rankReply(int n, int ownCpu, int ownGpu, bool compact)
{
    return "{\"is_cpu\":true,\"cpuInfo\":{\"sort\":" + QByteArray::number(ownCpu)
        + "},\"cpuRanks\":" + rankList(true, n, ownCpu, compact) + ",\"is_gpu\":true,\"gpuInfo\":{\"sort\":"
        + QByteArray::number(ownGpu) + "},\"gpuRanks\":" + rankList(false, n, ownGpu, compact) + '}';
}

// A view's rows as "rank name", the machine's own marked " *".
QStringList shownRows(HardwareRankBase *view)
{
    QStringList rows;
    for (const RankEntry &row : view->model()->ranks())
        rows << QString("%1 %2%3").arg(row.sort).arg(row.name, row.current ? " *" : "");
    return rows;
}

// What the reading rules make of rankReply's list: its first kListedRanks
// entries, then the machine's own further down.
QStringList expectedRows(bool cpu, int own)
{
    const auto name = [cpu](int i) { return QString(cpu ? "Intel Core i5 %1" : "NVIDIA GTX %1").arg(i); };
    QStringList rows;
    for (int i = 1; i <= rankquery::kListedRanks; ++i)
        rows << QString("%1 %2").arg(i).arg(name(i));
    rows << QString("%1 %2 *").arg(own).arg(name(own));
    return rows;
}

} // namespace

// Large replies of the web rank service against a machine's rankings: the
// window keeps answering while they are read, the views get their rows only,
// and memory stays put.
class TestRankLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initBlResources();
        QString error;
        QVERIFY2(m_site.start(ConfigKey::RankServer, &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        HardwareDetail::setReadHookForTest(nullptr);
    }

    // A row that failed early must not leave its gate in the hook.
    void cleanup() { HardwareDetail::setReadHookForTest(nullptr); }

    void largeReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");

        QTest::newRow("100 000 entries") << rankReply(kEntries, kEntries, kOwnGpu, true) << true;
        QTest::newRow("over the cap") << rankReply(kEntries, kEntries, kOwnGpu, false) << false;
    }

    void largeReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        qInfo("reply of %d bytes", int(body.size()));
        QCOMPARE(body.size() <= WebFormPost::kMaxBodyBytes, read);
        HardwareDetail w;
        w.resize(1100, 620);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A first small reply, so that what a first post and a first showing
        // set up once is not counted as the large reply's growth.
        WebAnswer answer;
        answer.body = rankReply(20, 7, 3, false);
        m_site.peer().setAnswer("/rank", answer);
        w.setMachine(machine("PC01"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.rankPost()->isBusy() && !w.isReadingRanks(), kLoadedWaitMs);
        QCOMPARE(w.cpuView()->model()->rowCount(), rankquery::kListedRanks);
        answer.body = body;
        m_site.peer().setAnswer("/rank", answer);
        const int asked = m_site.peer().requestCount("/rank");

        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(0);
        ReadGate gate;
        HardwareDetail::setReadHookForTest([&gate] { gate.pass(); });
        const qint64 before = rssKiB();

        w.setMachine(machine("PC02"));
        if (read) {
            // While the reply is being read, the GUI thread's timer keeps firing.
            QTRY_VERIFY_WITH_TIMEOUT(gate.entered(), kLoadedWaitMs);
            const int atRead = ticks;
            QTRY_VERIFY_WITH_TIMEOUT(ticks >= atRead + 20, kLoadedWaitMs);
            QVERIFY(gate.holding());
            QCOMPARE(w.cpuView()->model()->rowCount(), 0);
            gate.open();
            // 100 000 entries twice: under a sanitizer on a loaded machine the
            // read itself can take longer than an exchange's wait.
            QTRY_VERIFY_WITH_TIMEOUT(!w.isReadingRanks(), kReadWaitMs);
            QCOMPARE(shownRows(w.cpuView()), expectedRows(true, kEntries));
            QCOMPARE(shownRows(w.videoCardView()), expectedRows(false, kOwnGpu));
            QCOMPARE(w.cpuView()->levelPicture(), QString(":/AI/images/AI/clq-3.png"));
            QCOMPARE(w.videoCardView()->levelPicture(), QString(":/AI/images/AI/xk-2.png"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_site.peer().requestCount("/rank") == asked + 1 && !w.rankPost()->isBusy(),
                                     kLoadedWaitMs);
            QVERIFY(!gate.entered());
            QVERIFY(!w.isReadingRanks());
            // The views keep what the new machine showed: nothing.
            for (HardwareRankBase *view : {static_cast<HardwareRankBase *>(w.cpuView()),
                                           static_cast<HardwareRankBase *>(w.videoCardView())}) {
                QCOMPARE(view->model()->rowCount(), 0);
                QCOMPARE(view->levelPicture(), QString(":/AI/images/AI/null.png"));
            }
        }
        const int atEnd = ticks;
        QTRY_VERIFY_WITH_TIMEOUT(ticks > atEnd, kLoadedWaitMs);
        const qint64 grown = rssKiB() - before;
        qInfo("RSS grew by %lld KiB", grown);
        HardwareDetail::setReadHookForTest(nullptr);
        QVERIFY2(grown < 20 * 1024, qPrintable(QString("RSS grew by %1 KiB").arg(grown)));
    }

private:
    LoadWebSite m_site;
};

QTEST_MAIN(TestRankLoad)
#include "tst_rankload.moc"
