/*
 * Feeds the replies of the demo's web services straight into the parsers under smartdata, with no
 * network or window between them. The history test turns a fixed date into an axis start and
 * checks that the parsed points span the axis. The ranking test runs rows of part names through
 * query building, the demo reply and parseReply(), once for the CPU and once for the graphics
 * card.
 */
#include "DemoWebService.h"

#include "smartdata/HistoryChartMath.h"
#include "smartdata/OnlineHistory.h"
#include "smartdata/RankQuery.h"

#include <QJsonDocument>
#include <QtTest>

// The demo's web services answer what the page reads: a full 30-day history
// and rankings for the demo cafe's parts.
class TestDemoWeb : public QObject
{
    Q_OBJECT

private slots:
    void historyFillsTheAxis()
    {
        // A fixed day keeps the result independent of the clock. The 30 points must run from
        // position 0 to position 29.
        const QDate today(2021, 12, 1);
        const QDate start = historychart::axisStart(today);
        const onlinehistory::History history =
            onlinehistory::parse(testpeer::demoweb::historyReply(today), start, historychart::kAxisDays);
        QCOMPARE(history.points.size(), 30);
        QCOMPARE(historychart::dayPosition(start, history.points.first().date), 0);
        QCOMPARE(historychart::dayPosition(start, history.points.last().date), 29);
        QVERIFY(history.maximum > 0);
    }

    void demoPartsAreRanked_data()
    {
        QTest::addColumn<QString>("cpu");
        QTest::addColumn<QString>("video");
        QTest::addColumn<bool>("cpuRanked");
        QTest::addColumn<bool>("gpuRanked");

        // The demo cafe's hardware (testpeer/app/DemoData.cpp).
        QTest::newRow("i5-12400F") << "Intel Core i5-12400F" << "NVIDIA GeForce RTX 3060" << true << true;
        QTest::newRow("i7-12700F") << "Intel Core i7-12700F" << "NVIDIA GeForce RTX 3070" << true << true;
        QTest::newRow("Ryzen 5 5600X") << "AMD Ryzen 5 5600X" << "AMD Radeon RX 6600" << true << true;
        QTest::newRow("i5-10400F") << "Intel Core i5-10400F" << "NVIDIA GeForce GTX 1660 SUPER" << true << true;
        // The CPU has no rank here but the card has one; the list and the machine's own CPU row
        // are still expected.
        QTest::newRow("i3-10105F, not ranked") << "Intel Core i3-10105F" << "NVIDIA GeForce GTX 1650" << false << true;
    }

    void demoPartsAreRanked()
    {
        QFETCH(QString, cpu);
        QFETCH(QString, video);
        QFETCH(bool, cpuRanked);
        QFETCH(bool, gpuRanked);
        const QJsonDocument reply = QJsonDocument::fromJson(
            testpeer::demoweb::rankReply(rankquery::cpuQueryName(cpu), rankquery::gpuQueryName(video)));
        const auto cpuRanking = rankquery::parseReply(reply, rankquery::Part::Cpu, cpu);
        const auto gpuRanking = rankquery::parseReply(reply, rankquery::Part::Gpu, video);
        QCOMPARE(cpuRanking.ranked, cpuRanked);
        QCOMPARE(gpuRanking.ranked, gpuRanked);
        QVERIFY(cpuRanking.hasList && gpuRanking.hasList);
        // The machine's own row is among the rows shown.
        QCOMPARE(std::count_if(cpuRanking.rows.begin(), cpuRanking.rows.end(), [](const RankEntry &r) { return r.current; }), 1L);
        // QCOMPARE takes two values of one type, and count_if returns the iterators' signed
        // difference type, hence the long literal 1L.
        QCOMPARE(std::count_if(gpuRanking.rows.begin(), gpuRanking.rows.end(), [](const RankEntry &r) { return r.current; }), 1L);
    }
};

QTEST_GUILESS_MAIN(TestDemoWeb)
#include "tst_demoweb.moc"
