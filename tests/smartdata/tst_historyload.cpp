#include "ReadLoad.h"

#include "common/Waits.h"

#include "smartdata/MaxOnlineQuery.h"
#include "smartdata/OccupancyAnalyse.h"
#include "smartdata/WebFormPost.h"

#include "dataaccess/ClientDataThObj.h"
#include "widgets/MyChart.h"

#include <QtCharts/QSplineSeries>
#include <QtTest>

QT_CHARTS_USE_NAMESPACE

using testpeer::WebAnswer;

namespace {

const QDate kToday(2021, 12, 1);
constexpr int kReadWaitMs = 5 * kLoadedWaitMs;

int noMaxOnline(QString &)
{
    return 0;
}

// A history of `days` days up to yesterday (a day's count follows from its date), its arrays as JSON strings with
// their inner quotes escaped once more; padded with blanks to `padTo` bytes.
QByteArray longHistory(int days, int padTo = 0)
{
    QByteArray dates;
    QByteArray nums;
    const QDate first = kToday.addDays(-days);
    for (int i = 0; i < days; ++i) {
        dates += (i ? "," : "") + QByteArray("\\\"") + first.addDays(i).toString("yyyy-MM-dd").toLatin1() +
                 "\\\"";
        nums += (i ? "," : "") + QByteArray::number(first.addDays(i).toJulianDay() % 700);
    }
    QByteArray body = "{\"date\":\"[" + dates + "]\",\"num\":\"[" + nums + "]\"}";
    if (body.size() < padTo)
        body.append(QByteArray(padTo - body.size(), ' '));
    return body;
}

} // namespace

// Large replies of the web statistics service against the online tab: the
// window keeps answering while they come and are read, the chart gets the 30
// days only, and memory stays put.
class TestHistoryLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        MaxOnlineQuery::setQueryForTest(&noMaxOnline);
        OccupancyAnalyse::setTodayForTest([] { return kToday; });
        QString error;
        QVERIFY2(m_site.start(ConfigKey::WebServer, &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        OccupancyAnalyse::setReadHookForTest(nullptr);
    }

    // A row that failed early must not leave its gate in the hook.
    void cleanup() { OccupancyAnalyse::setReadHookForTest(nullptr); }

    void largeReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");

        QTest::newRow("100 000 days") << longHistory(100000) << true;
        QTest::newRow("6 MB") << longHistory(100000, 6 * 1000 * 1000) << false;
    }

    void largeReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        OccupancyAnalyse w;
        w.resize(936, 620);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A first reply of 30 days, so that what a first post and a first draw
        // set up once is not counted as the large reply's growth.
        WebAnswer answer;
        answer.body = longHistory(30);
        m_site.peer().setAnswer("/netbar", answer);
        emit ClientDataThObj::instance()->client_online_num_flush(1);
        QTRY_COMPARE_WITH_TIMEOUT(w.historyReplies(), 1, kLoadedWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!w.historyPost()->isBusy(), kLoadedWaitMs);
        QCOMPARE(w.historyDraws(), 1);
        answer.body = body;
        m_site.peer().setAnswer("/netbar", answer);
        const int asked = m_site.peer().requestCount();

        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(0);
        ReadGate gate;
        OccupancyAnalyse::setReadHookForTest([&gate] { gate.pass(); });
        const qint64 before = rssKiB();

        emit ClientDataThObj::instance()->client_online_num_flush(1);
        if (read) {
            // While the reply is being read, the GUI thread's timer keeps firing.
            QTRY_VERIFY_WITH_TIMEOUT(gate.entered(), kLoadedWaitMs);
            const int atRead = ticks;
            QTRY_VERIFY_WITH_TIMEOUT(ticks >= atRead + 20, kLoadedWaitMs);
            QVERIFY(gate.holding());
            gate.open();
            // 100 000 days: under a sanitizer on a loaded machine the read
            // itself can take longer than an exchange's wait.
            QTRY_COMPARE_WITH_TIMEOUT(w.historyReplies(), 2, kReadWaitMs);
            QCOMPARE(w.points().size(), 30);
            QCOMPARE(w.points().first().date, QString("2021-11-01"));
            auto *line = qobject_cast<QSplineSeries *>(w.chart()->series().value(0));
            QVERIFY(line);
            QCOMPARE(line->count(), 30);
            QCOMPARE(w.chart()->title(), QString("历史在线统计(30日)"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_site.peer().requestCount() == asked + 1 && !w.historyPost()->isBusy(),
                                     kLoadedWaitMs);
            QVERIFY(!gate.entered());
            QCOMPARE(w.historyReplies(), 1);
            QCOMPARE(w.points().size(), 30);
        }
        // Passes go on; the same reply costs nothing more.
        for (int pass = 2; pass <= 4; ++pass) {
            QTRY_VERIFY_WITH_TIMEOUT(!w.historyPost()->isBusy() && !w.isReadingHistory(), kLoadedWaitMs);
            emit ClientDataThObj::instance()->client_online_num_flush(pass);
            QTRY_VERIFY_WITH_TIMEOUT(m_site.peer().requestCount() == asked + pass && !w.historyPost()->isBusy(),
                                     kLoadedWaitMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w.isReadingHistory(), kLoadedWaitMs);
        // The 100 000 days end with the same 30 days as the first reply: nothing to redraw.
        QCOMPARE(w.historyDraws(), 1);
        const int atEnd = ticks;
        QTRY_VERIFY_WITH_TIMEOUT(ticks > atEnd, kLoadedWaitMs);
        const qint64 grown = rssKiB() - before;
        qInfo("RSS grew by %lld KiB", grown);
        OccupancyAnalyse::setReadHookForTest(nullptr);
        QVERIFY2(grown < 20 * 1024, qPrintable(QString("RSS grew by %1 KiB").arg(grown)));
    }

private:
    LoadWebSite m_site;
};

QTEST_MAIN(TestHistoryLoad)
#include "tst_historyload.moc"
