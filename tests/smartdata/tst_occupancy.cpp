/*
 * Drives the OccupancyAnalyse widget against a local web peer and checks what it sends, draws,
 * logs and keeps after bad replies. A typical test sets the peer's answer for /netbar, builds the
 * widget, emits client_online_num_flush to start one pass, and waits for the reply to be read
 * before comparing. The maximum count comes by a separate query, answered here from g_maxOnline.
 * The current day is fixed at 2021-12-01, so the chart covers 2021-11-01 to 2021-11-30 and x
 * values are days counted from its start. Peer, configuration and logs are set up afresh before a
 * test, and the widget has to be built after that.
 */
#include "testpeer/WebPeer.h"

#include "common/LogLines.h"
#include "common/Loopback.h"
#include "common/Waits.h"

#include "smartdata/MaxOnlineQuery.h"
#include "smartdata/OccupancyAnalyse.h"
#include "smartdata/WebFormPost.h"
#include "smartdata/WebReplyLog.h"

#include "connection/ConfigFile.h"
#include "dataaccess/ClientDataThObj.h"
#include "dataaccess/ReplyProblemLog.h"
#include "platform/ExecutablePath.h"
#include "widgets/MyChart.h"

#include <QLabel>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QSplineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <atomic>

// Qt 5 keeps the chart classes in a namespace of their own; this lets the code below name them
// unqualified.
QT_CHARTS_USE_NAMESPACE

namespace {

const QString kWebHost = loopback::address(1);

// What fakeMaxOnline returns; a negative value makes the query fail. It is atomic, so a test may
// change it whichever thread the query reads it on.
std::atomic<int> g_maxOnline{61};

// Takes the place of the management service's query. With 61 it returns 61 and leaves errorText
// alone; with -1 it fills errorText and returns -1, which then arrives in
// MaxOnlineQuery::answered.
int fakeMaxOnline(QString &errorText)
{
    const int value = g_maxOnline.load();
    if (value < 0)
        errorText = QStringLiteral("执行命令失败.");
    return value;
}

// Builds a reply in the service's form, where both members are strings that hold the text of an
// array. The day 2021-11-20 with count 3 becomes {"date":"[\"2021-11-20\"]","num":"[3]"}. The two
// lists are joined separately, so they pair up by position alone.
QByteArray history(const QStringList &dates, const QList<int> &nums)
{
    QStringList quoted;
    // The literal yields a backslash and a quote on either side of the date. The backslash is
    // needed because the quote stands inside a JSON string; a bare one would end that string
    // early.
    for (const QString &d : dates)
        quoted << QStringLiteral("\\\"%1\\\"").arg(d);
    QStringList numbers;
    for (int n : nums)
        numbers << QString::number(n);
    return QStringLiteral("{\"date\":\"[%1]\",\"num\":\"[%2]\"}")
        .arg(quoted.join(QLatin1Char(',')), numbers.join(QLatin1Char(',')))
        .toUtf8();
}

// The chart's series and axes, found by what the chart holds.
template <typename T>
T *series(OccupancyAnalyse &w, const char *name)
{
    // The first series with this object name decides: if it is not a T the cast gives null, the
    // same result as for a name that is not found.
    for (QAbstractSeries *s : w.chart()->series()) {
        if (s->objectName() == QLatin1String(name))
            return qobject_cast<T *>(s);
    }
    return nullptr;
}

// Returns only the x values, which are day offsets from the start of the axis: 2021-11-15 on an
// axis from 2021-11-01 is 14. The base class parameter lets line, spline and scatter series share
// it.
QVector<qreal> xs(QXYSeries *s)
{
    QVector<qreal> out;
    for (const QPointF &p : s->pointsVector())
        out << p.x();
    return out;
}

} // namespace

// The QtTest fixture. A slot ending in _data supplies the rows for the slot of the same name, and
// init and cleanup run around a single row, so rows do not share a peer or a configuration.
class TestOccupancy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Requests to the loopback peer must go there directly, not through a proxy configured on
        // the machine.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        MaxOnlineQuery::setQueryForTest(&fakeMaxOnline);
        // Fixes the window for the whole run. The axis ends the day before today, so its 30 days
        // are 2021-11-01 (x = 0) to 2021-11-30 (x = 29). A test that changes the day has to put it
        // back, since init does not.
        OccupancyAnalyse::setTodayForTest([] { return QDate(2021, 12, 1); });
    }

    // The order matters: the directory override must be in force before the configuration is
    // written, so that it goes to the temporary directory, and the peer is started before its host
    // is stored.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(QDir(m_dir->path()).mkpath("config"));
        platform::setExecutableDirOverride(m_dir->path());
        m_fake.reset(new testpeer::WebPeer(kWebHost));
        QString error;
        QVERIFY2(m_fake->start(&error), qPrintable(error));
        QVERIFY(WriteConfigString(ConfigKey::WebServer, m_fake->host()));
        g_maxOnline = 61;
        m_userId = QString();
        // The lambda reads m_userId when it is called, so a test can still set the id after init
        // has run.
        OccupancyAnalyse::setUserIdSource([this] { return m_userId; });
        // Problems are logged once per episode, so what an earlier test reported has to be
        // forgotten, or the same problem would stay unlogged here.
        ReplyProblemLog::resetForTest();
        WebReplyLog::resetForTest();
    }

    // Also runs after a failed test. The widgets are locals of the tests and are gone by now; the
    // override is lifted before the directory it points to is deleted.
    void cleanup()
    {
        m_fake.reset();
        platform::setExecutableDirOverride(QString());
        m_dir.reset();
    }

    void requestBodiesAsReceived_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("empty id") << QString() << QByteArray("id=");
        QTest::newRow("non-ASCII id") << QStringLiteral("网吧") << QByteArray("id=572R5ZCn");
        QTest::newRow("Base64 with + / =") << QStringLiteral("????" "?>?") << QByteArray("id=Pz8%2FPz8%2BPw%3D%3D");
    }

    // Checks the request as it arrives at the peer, not as the widget builds it. The id has to be
    // set before the signal, which starts the request.
    void requestBodiesAsReceived()
    {
        QFETCH(QString, userId);
        QFETCH(QByteArray, body);
        m_userId = userId;
        OccupancyAnalyse w;
        emit ClientDataThObj::instance()->client_online_num_flush(5);
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->requestCount(), 1, kLoadedWaitMs);
        const testpeer::WebRequest request = m_fake->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        // The request line keeps its bare question mark, although answers are set under /netbar
        // without it.
        QCOMPARE(request.path, QByteArray("/netbar?"));
        QCOMPARE(request.contentType, QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(request.body, body);
        QCOMPARE(w.findChild<QLabel *>("label_cur_online_num")->text(), QString("5"));
        // The current count travels with the signal and is compared at once above; the maximum
        // comes from its own query, so it has to be waited for.
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<QLabel *>("label_max_online_num")->text(), QString("61"), kLoadedWaitMs);
    }

    // Sends five days of which three can be drawn, then checks the title, the series and both axes
    // against the same three points.
    void historyDrawn()
    {
        testpeer::WebAnswer answer;
        answer.body = history({"2021-11-01", "2021-11-15", "2021-11-30", "2021-12-01", "2021-13-01"},
                              {5, 120, 7, 9, 3});
        m_fake->setAnswer("/netbar", answer);
        OccupancyAnalyse w;
        QCOMPARE(w.chart()->title(), QString("历史在线统计(0日)"));
        QCOMPARE(w.axisMaximum(), 11); // before any reply: as for 10
        emit ClientDataThObj::instance()->client_online_num_flush(48);
        QTRY_COMPARE_WITH_TIMEOUT(w.points().size(), 3, kLoadedWaitMs);

        QCOMPARE(w.maximum(), 120);
        QCOMPARE(w.chart()->title(), QString("历史在线统计(3日)"));
        // Today lies outside the axis and an impossible date is no day: neither is drawn.
        const QVector<qreal> expected{0, 14, 29};
        // Counted from 2021-11-01, the 1st is 0, the 15th is 14 and the 30th is 29. The line, the
        // dots and their centres are separate series and have to hold the same days.
        QCOMPARE(xs(series<QSplineSeries>(w, "historyLine")), expected);
        QCOMPARE(xs(series<QScatterSeries>(w, "historyDots")), expected);
        QCOMPARE(xs(series<QScatterSeries>(w, "dotCentres")), expected);
        QVERIFY(!series<QLineSeries>(w, "markerLine")->isVisible());

        // value(0) gives null for an empty axis list where first() would assert, so a missing axis
        // fails the check below instead of ending the run.
        const auto *countAxis = qobject_cast<QValueAxis *>(w.chart()->axes(Qt::Vertical).value(0));
        QVERIFY(countAxis);
        QCOMPARE(countAxis->max(), 121.0);
        // Twelve ticks make eleven steps, and 121 / 11 = 11, so the labels fall on whole numbers.
        QCOMPARE(countAxis->tickCount(), 12);
        auto *dateAxis = qobject_cast<QCategoryAxis *>(w.chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(dateAxis);
        // A label comes every five days, at offsets 0, 5, 10, 15, 20 and 25. The last stands at
        // 29, the end of the axis, not at 30, which would be today.
        QCOMPARE(dateAxis->categoriesLabels(),
                 QStringList({"21-11-01", "21-11-06", "21-11-11", "21-11-16", "21-11-21", "21-11-26", "21-11-30"}));
        QCOMPARE(dateAxis->max(), 29.0);
        // A series is scaled only by the axes attached to it, so one lacking an axis would be
        // drawn out of step with the others.
        for (QAbstractSeries *s : w.chart()->series())
            QCOMPARE(s->attachedAxes().size(), 2);
    }

    // Every pass asks again, but a reply equal to the last is not read again and
    // a history equal to the one drawn is not drawn again.
    void unchangedRepliesCostNothing()
    {
        testpeer::WebAnswer answer;
        answer.body = history({"2021-11-20", "2021-11-21"}, {30, 40});
        m_fake->setAnswer("/netbar", answer);
        OccupancyAnalyse w;
        emit ClientDataThObj::instance()->client_online_num_flush(1);
        // historyReplies and historyDraws count separately: a reply that changes nothing raises
        // the first and leaves the second as it was.
        QTRY_COMPARE_WITH_TIMEOUT(w.historyReplies(), 1, kLoadedWaitMs);
        QCOMPARE(w.historyDraws(), 1);

        // Waits for the widget to be idle first, because a pass made while a request is running
        // sends nothing and the reply count would not rise.
        const auto pass = [&](int replies) {
            QTRY_VERIFY_WITH_TIMEOUT(!w.historyPost()->isBusy() && !w.isReadingHistory(), kLoadedWaitMs);
            emit ClientDataThObj::instance()->client_online_num_flush(1);
            QTRY_COMPARE_WITH_TIMEOUT(w.historyReplies(), replies, kLoadedWaitMs);
        };
        pass(2);
        QCOMPARE(w.historyDraws(), 1);
        QCOMPARE(m_fake->requestCount(), 2);
        // Another reply, the same days: read, not drawn.
        answer.body = history({"2021-10-01", "2021-11-20", "2021-11-21"}, {9, 30, 40});
        m_fake->setAnswer("/netbar", answer);
        // 2021-10-01 lies before the window, so once it is dropped the remaining history equals
        // the one drawn, though the bytes of the reply differ.
        pass(3);
        QCOMPARE(w.historyDraws(), 1);
        // A single changed count, 40 to 41, is enough for a new draw.
        answer.body = history({"2021-11-20", "2021-11-21"}, {30, 41});
        m_fake->setAnswer("/netbar", answer);
        pass(4);
        QCOMPARE(w.historyDraws(), 2);
        QCOMPARE(w.maximum(), 41);
    }

    void datesFollowTheDay()
    {
        // After midnight the axis moves on with the next draw.
        testpeer::WebAnswer answer;
        answer.body = history({"2021-12-01"}, {4});
        m_fake->setAnswer("/netbar", answer);
        OccupancyAnalyse w;
        QCOMPARE(w.axisStartDate(), QDate(2021, 11, 1));
        // With today at 2021-12-02 the window becomes 2021-11-02 to 2021-12-01, so the one day in
        // the reply, outside the axis until now, falls on its last position, 29.
        OccupancyAnalyse::setTodayForTest([] { return QDate(2021, 12, 2); });
        emit ClientDataThObj::instance()->client_online_num_flush(1);
        QTRY_COMPARE_WITH_TIMEOUT(w.points().size(), 1, kLoadedWaitMs);
        // The day goes back before the comparisons. The start date must still be 2021-11-02, which
        // shows that it is the one kept from the draw and not worked out from today again.
        OccupancyAnalyse::setTodayForTest([] { return QDate(2021, 12, 1); });
        QCOMPARE(w.axisStartDate(), QDate(2021, 11, 2));
        QCOMPARE(xs(series<QSplineSeries>(w, "historyLine")), QVector<qreal>{29});
    }

    // A reply that cannot be read tells nothing of the days: the chart keeps
    // the last history, as after a failed request. A reply read well that
    // holds no day of the window empties it.
    void replyAfterAGoodOne_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("kept");
        // Its days differ from those of the first history, so a damaged copy that was read after
        // all would show at offsets 2 and 3 instead of 19 and 20.
        const QByteArray good = history({"2021-11-03", "2021-11-04"}, {5, 6});
        // Drops the closing bracket, quote and brace, which leaves the num string open.
        QTest::newRow("cut JSON") << good.left(good.size() - 3) << true;
        // The first 20 bytes end after "2021-11-" in the first date, so the text before the NUL is
        // no complete JSON.
        QTest::newRow("NUL inside") << good.left(20) + QByteArray(2, '\0') + good.mid(20) << true;
        QTest::newRow("no date member") << QByteArray("{\"num\":\"[5,6]\"}") << true;
        QTest::newRow("empty object") << QByteArray("{}") << true;
        QTest::newRow("not JSON") << QByteArray("<html>") << true;
        QTest::newRow("100 000 nested arrays") << QByteArray(100000, '[') + QByteArray(100000, ']') << true;
        // Empty arrays are a reply read well, unlike the empty object above, so this one clears
        // the chart.
        QTest::newRow("no days") << QByteArray("{\"date\":\"[]\",\"num\":\"[]\"}") << false;
        QTest::newRow("days before the window") << history({"2021-10-01", "2021-10-02"}, {7, 8}) << false;
    }

    // Shows a good history first, then sends the row's body and checks that the chart is either
    // untouched or emptied.
    void replyAfterAGoodOne()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, kept);
        testpeer::WebAnswer answer;
        answer.body = history({"2021-11-20", "2021-11-21"}, {30, 40});
        m_fake->setAnswer("/netbar", answer);
        OccupancyAnalyse w;
        emit ClientDataThObj::instance()->client_online_num_flush(1);
        QTRY_COMPARE_WITH_TIMEOUT(w.historyReplies(), 1, kLoadedWaitMs);
        QCOMPARE(w.points().size(), 2);
        const int axisMaximum = w.axisMaximum();

        answer.body = body;
        m_fake->setAnswer("/netbar", answer);
        QTRY_VERIFY_WITH_TIMEOUT(!w.historyPost()->isBusy() && !w.isReadingHistory(), kLoadedWaitMs);
        emit ClientDataThObj::instance()->client_online_num_flush(2);
        // An unreadable reply is counted too, so this wait works for the kept rows as well as for
        // the emptied ones.
        QTRY_COMPARE_WITH_TIMEOUT(w.historyReplies(), 2, kLoadedWaitMs);
        QCOMPARE(m_fake->requestCount(), 2);
        // 2021-11-20 and 2021-11-21 are 19 and 20 days after the start of the axis. An emptied
        // chart has a maximum of 0, an axis up to 1, and one draw more.
        const QVector<qreal> days = kept ? QVector<qreal>{19, 20} : QVector<qreal>();
        QCOMPARE(xs(series<QSplineSeries>(w, "historyLine")), days);
        QCOMPARE(w.points().size(), days.size());
        QCOMPARE(w.maximum(), kept ? 40 : 0);
        QCOMPARE(w.chart()->title(), QString("历史在线统计(%1日)").arg(days.size()));
        QCOMPARE(w.axisMaximum(), kept ? axisMaximum : 1);
        QCOMPARE(w.historyDraws(), kept ? 1 : 2);
    }

    void networkErrorKeepsEverything_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("close");
        QTest::newRow("HTTP 500") << 500 << false;
        QTest::newRow("closed unanswered") << 200 << true;
    }

    void networkErrorKeepsEverything()
    {
        QFETCH(int, status);
        QFETCH(bool, close);
        testpeer::WebAnswer good;
        good.body = history({"2021-11-20", "2021-11-21"}, {30, 40});
        m_fake->setAnswer("/netbar", good);
        OccupancyAnalyse w;
        // The spy has to exist before the first signal, or the first answer could go uncounted and
        // the counts of 1 and 2 below would not hold.
        QSignalSpy maxima(w.findChild<MaxOnlineQuery *>(), &MaxOnlineQuery::answered);
        emit ClientDataThObj::instance()->client_online_num_flush(2);
        QTRY_COMPARE_WITH_TIMEOUT(w.points().size(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.historyPost()->isBusy(), 10000);
        // The first maximum is in before the management service fails.
        QTRY_COMPARE_WITH_TIMEOUT(maxima.count(), 1, 10000);

        testpeer::WebAnswer bad;
        bad.status = status;
        if (close)
            bad.mode = testpeer::WebAnswer::Mode::CloseAfterRequest;
        m_fake->setAnswer("/netbar", bad);
        g_maxOnline = -1; // the management service fails too
        emit ClientDataThObj::instance()->client_online_num_flush(3);
        // (Qt sends a post once more when the connection closes unanswered.)
        QTRY_VERIFY_WITH_TIMEOUT(m_fake->requestCount() >= 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.historyPost()->isBusy(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(maxima.count(), 2, 10000);
        // The failed query does answer, with -1, yet the label must go on showing 61. The current
        // count still moves to 3, because it comes with the signal and needs neither service.
        QCOMPARE(maxima.last().at(0).toInt(), -1);
        QCOMPARE(w.points().size(), 2);
        QCOMPARE(w.maximum(), 40);
        QCOMPARE(w.chart()->title(), QString("历史在线统计(2日)"));
        QCOMPARE(w.findChild<QLabel *>("label_cur_online_num")->text(), QString("3"));
        QCOMPARE(w.findChild<QLabel *>("label_max_online_num")->text(), QString("61"));
    }

    // A service that keeps refusing is logged once, naming the host, the path
    // and the cause, until a reply from it is read well.
    void refusalsLoggedOncePerEpisode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("cause");

        // The mode travels as an int, so the enum needs no meta type for the data table; the test
        // casts it back.
        const int normal = int(testpeer::WebAnswer::Mode::Normal);
        QTest::newRow("HTTP 500") << 500 << normal << QByteArray("{}") << "HTTP status 500";
        QTest::newRow("closed unanswered") << 200 << int(testpeer::WebAnswer::Mode::CloseAfterRequest)
                                           << QByteArray() << "closed by the host";
        QTest::newRow("time-out") << 200 << int(testpeer::WebAnswer::Mode::Silent) << QByteArray()
                                  << "time-out";
        // 5 * 1024 * 1024 is 5242880 bytes, more than the cap of 4194304.
        QTest::newRow("over the cap")
            << 200 << normal << QByteArray(5 * 1024 * 1024, ' ') << "4194304-byte cap";
        QTest::newRow("cut JSON") << 200 << normal << QByteArray("{\"date\":\"[") << "unreadable JSON";
        QTest::newRow("no date member") << 200 << normal << QByteArray("{}") << "no \"date\" member";
    }

    void refusalsLoggedOncePerEpisode()
    {
        QFETCH(int, status);
        QFETCH(int, mode);
        QFETCH(QByteArray, body);
        QFETCH(QString, cause);
        const LogLines log;
        const auto refusals = [&log] { return log.holding(QStringLiteral("web reply from")); };
        testpeer::WebAnswer bad;
        bad.status = status;
        bad.mode = testpeer::WebAnswer::Mode(mode);
        bad.body = body;
        testpeer::WebAnswer good;
        good.body = history({"2021-11-20"}, {3});
        OccupancyAnalyse w;
        // One pass from setting the answer to the end of reading. The busy check straight after
        // the signal matters: without it, the wait for idle could succeed before any request had
        // begun.
        const auto pass = [&](const testpeer::WebAnswer &answer) {
            m_fake->setAnswer("/netbar", answer);
            // Only a silent service waits for the time-out.
            const bool silent = answer.mode == testpeer::WebAnswer::Mode::Silent;
            w.historyPost()->setTimeout(silent ? 1000 : kLoadedWaitMs);
            const int asked = m_fake->requestCount();
            emit ClientDataThObj::instance()->client_online_num_flush(1);
            QVERIFY(w.historyPost()->isBusy());
            QTRY_VERIFY_WITH_TIMEOUT(!w.historyPost()->isBusy() && !w.isReadingHistory(), kLoadedWaitMs);
            // A loaded machine may let the time-out pass before the service has
            // the request: a time-out all the same.
            if (!silent)
                QVERIFY(m_fake->requestCount() > asked);
        };

        pass(bad);
        pass(bad);
        // A failed check inside the lambda returns from the lambda only, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        QStringList lines = refusals();
        QCOMPARE(lines.size(), 1);
        for (const QString &part : {m_fake->host() + " path /netbar refused: ", cause})
            QVERIFY2(lines[0].contains(part), qPrintable(lines[0] + " lacks " + part));
        QVERIFY(lines[0].contains(QLatin1String("[Error]")));
        // The good reply ends the episode, so the next refusal is logged anew and the total
        // becomes two lines.
        pass(good);
        QCOMPARE(w.points().size(), 1);
        pass(bad);
        if (QTest::currentTestFailed())
            return;
        lines = refusals();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[1].contains(cause), qPrintable(lines[1]));
    }

    // While a request is unanswered, further passes update the current count but must not send or
    // queue another request.
    void hangingServiceDoesNotPileUp()
    {
        testpeer::WebAnswer hold;
        hold.mode = testpeer::WebAnswer::Mode::Hold;
        m_fake->setAnswer("/netbar", hold);
        OccupancyAnalyse w;
        w.historyPost()->setTimeout(1500);
        emit ClientDataThObj::instance()->client_online_num_flush(1);
        QVERIFY(w.historyPost()->isBusy());
        // Sends the counts 2 to 6, so the label ends at 6.
        for (int i = 0; i < 5; ++i)
            emit ClientDataThObj::instance()->client_online_num_flush(2 + i);
        QCOMPARE(w.findChild<QLabel *>("label_cur_online_num")->text(), QString("6"));
        QVERIFY(w.historyPost()->isBusy());
        // The time-out ends the request (the service may not even have read it
        // on a loaded machine); the passes meanwhile sent nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!w.historyPost()->isBusy(), 15000);
        QVERIFY(m_fake->requestCount() <= 1);
        QCOMPARE(w.points().size(), 0);
        // The next pass asks again (held now until the test ends).
        w.historyPost()->setTimeout(60000);
        // The first request may or may not have reached the peer, so the test looks for a rise and
        // not for a fixed count.
        const int before = m_fake->requestCount();
        emit ClientDataThObj::instance()->client_online_num_flush(9);
        QVERIFY(w.historyPost()->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(m_fake->requestCount() > before, 10000);
    }

    void badHostSendsNothing()
    {
        // Overwrites the host that init stored, before the widget is built. A path and a query in
        // the value make it no usable host.
        QVERIFY(WriteConfigString(ConfigKey::WebServer, kWebHost + "/evil?x="));
        OccupancyAnalyse w;
        emit ClientDataThObj::instance()->client_online_num_flush(1);
        // The maximum does not depend on the web host. Waiting for it shows that the pass has run,
        // so the count of zero requests below means something.
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<QLabel *>("label_max_online_num")->text(), QString("61"), kLoadedWaitMs);
        QVERIFY(!w.historyPost()->isBusy());
        QCOMPARE(m_fake->requestCount(), 0);
        QVERIFY(ReplyProblemLog::wasReported("web host:web_server=" + kWebHost + "/evil?x="));
    }

    void hoverMarksThePointAndPlacesTheTip_data()
    {
        QTest::addColumn<qreal>("x");
        QTest::addColumn<int>("point"); // index of the point marked
        QTest::addColumn<QString>("side");

        // The points lie on days 2, 3, 14 and 29. The nearest to 2.2 is day 2 (index 0), to 14.6
        // day 14 (index 2), and to 28.7 day 29 (index 3).
        QTest::newRow("near the start: right of the pointer") << 2.2 << 0 << "right";
        QTest::newRow("middle: centred") << 14.6 << 2 << "centre";
        QTest::newRow("near the end: left of the pointer") << 28.7 << 3 << "left";
    }

    void hoverMarksThePointAndPlacesTheTip()
    {
        QFETCH(qreal, x);
        QFETCH(int, point);
        QFETCH(QString, side);
        // Days skipped: list positions and days differ.
        testpeer::WebAnswer answer;
        answer.body = history({"2021-11-03", "2021-11-04", "2021-11-15", "2021-11-30"}, {5, 6, 7, 8});
        m_fake->setAnswer("/netbar", answer);
        OccupancyAnalyse w;
        // The tip's side depends on where the pointer is in the window, so the size is fixed, and
        // the window must be exposed before chart values are mapped to positions.
        w.resize(936, 620);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        emit ClientDataThObj::instance()->client_online_num_flush(1);
        QTRY_COMPARE_WITH_TIMEOUT(w.points().size(), 4, kLoadedWaitMs);

        auto *line = series<QSplineSeries>(w, "historyLine");
        const QPointF at = w.chart()->mapToPosition(QPointF(x, 3), line);
        // The hover signals are emitted directly, so the result does not depend on where the real
        // mouse pointer is.
        emit w.chart()->hoverMove(at);
        auto *marker = series<QLineSeries>(w, "markerLine");
        QVERIFY(marker->isVisible());
        QCOMPARE(marker->count(), 2);
        // The marker stands on the day of the point, not under the pointer: for x = 2.2 it runs
        // from the top of the axis to 0 at day 2.
        const qreal day = line->at(point).x();
        QCOMPARE(marker->at(0), QPointF(day, w.axisMaximum()));
        QCOMPARE(marker->at(1), QPointF(day, 0));

        QLabel *tip = w.tip();
        QVERIFY(tip->isVisible());
        const OnlinePoint shown = w.points()[point];
        QCOMPARE(tip->text(), QString("%1\n 在线人数:%2").arg(shown.date).arg(shown.num));
        // The tip is placed in the widget's coordinates, so the position goes from chart to scene,
        // to the view's viewport, and then to the widget.
        const QPoint cursor =
            w.chartView()->viewport()->mapTo(&w, w.chartView()->mapFromScene(w.chart()->mapToScene(at)));
        const int left = side == "right" ? cursor.x() : side == "left" ? cursor.x() - tip->width()
                                                                         : cursor.x() - tip->width() / 2;
        QCOMPARE(tip->x(), left);
        // The top is one and a half tip heights above the pointer, which leaves half a height free
        // below the tip: at height 20 it spans from 30 to 10 pixels above.
        QCOMPARE(tip->y(), int(cursor.y() - 1.5 * tip->height()));

        emit w.chart()->hoverLeave(at);
        QVERIFY(!marker->isVisible());
        QVERIFY(!tip->isVisible());
    }

    void enteringFarFromEveryPointMarksNothing()
    {
        testpeer::WebAnswer answer;
        answer.body = history({"2021-11-03", "2021-11-04"}, {5, 6}); // days 2 and 3
        m_fake->setAnswer("/netbar", answer);
        OccupancyAnalyse w;
        w.resize(936, 620);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        emit ClientDataThObj::instance()->client_online_num_flush(1);
        QTRY_COMPARE_WITH_TIMEOUT(w.points().size(), 2, kLoadedWaitMs);
        auto *line = series<QSplineSeries>(w, "historyLine");
        // 0.5 is one and a half days from the nearest point, day 2, and marks nothing; 1.4 below
        // is 0.6 days away and does mark it.
        emit w.chart()->hoverEnter(w.chart()->mapToPosition(QPointF(0.5, 1), line));
        QVERIFY(!w.tip()->isVisible());
        emit w.chart()->hoverEnter(w.chart()->mapToPosition(QPointF(1.4, 1), line));
        QVERIFY(w.tip()->isVisible());
        QCOMPARE(w.tip()->text(), QString("2021-11-03\n 在线人数:5"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<testpeer::WebPeer> m_fake;
    // Read through the source set in init, which also clears it, so a test that needs an id sets
    // its own.
    QString m_userId;
};

// Widgets need a QApplication, which this macro creates. The moc output is included after it
// because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestOccupancy)
#include "tst_occupancy.moc"
