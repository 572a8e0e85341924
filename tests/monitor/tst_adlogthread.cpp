// The desktop ad log's reader and thread against a fake security centre: the
// pages, long texts that overflow a reply, failed reads, and a bounded stop.
#include "AdLogCafe.h"

#include "common/Loopback.h"
#include "common/ThreadNames.h"

#include "monitor/adradar/AdLogReader.h"
#include "monitor/adradar/AdLogThread.h"

#include "dataaccess/ReplyProblemLog.h"

#include "WireFormat.h"

#include <QtTest>

#include <algorithm>
#include <atomic>

using testpeer::Faults;

namespace {

const QString kConsole = loopback::address(1);

QStringList rangeStatements(const QStringList &sent)
{
    QStringList ranges;
    const QString select = QStringLiteral("select pcname,title,type,processpath,happentime,inserttime from tAdRadarLog ");
    for (const QString &s : sent) {
        if (s.startsWith(select))
            ranges.append(s.mid(select.size()));
    }
    return ranges;
}

} // namespace

class TestAdLogThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readsTheLogInPages_data();
    void readsTheLogInPages();
    void readTrustsNoCount_data();
    void readTrustsNoCount();
    void oversizedPageIsReadInSmallerPages_data();
    void oversizedPageIsReadInSmallerPages();
    void failedReadKeepsTheLog();
    void deleteDuringAPassIsNotUndone();
    void stopWaitsForThePassUnderWay();

private:
    AdLogCafe m_cafe;
};

void TestAdLogThread::initTestCase()
{
    LNetWork::setReconnectIntervalsForTest(20, 20);
    AdLogThread::setIntervalForTest(20);
}

void TestAdLogThread::init()
{
    ReplyProblemLog::resetForTest();
    QString error;
    QVERIFY2(m_cafe.setUp(kConsole, &error), qPrintable(error));
}

void TestAdLogThread::cleanup()
{
    AdLogThread::setPassHookForTest(nullptr);
    m_cafe.tearDown();
}

void TestAdLogThread::readsTheLogInPages_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("ranges");
    QTest::newRow("empty") << 0 << QStringList();
    QTest::newRow("100") << 100 << QStringList({QStringLiteral("limit 0,100")});
    QTest::newRow("250") << 250
                         << QStringList({QStringLiteral("limit 0,100"), QStringLiteral("limit 100,100"),
                                         QStringLiteral("limit 200,100")});
}

void TestAdLogThread::readsTheLogInPages()
{
    QFETCH(int, rows);
    QFETCH(QStringList, ranges);
    QVERIFY(m_cafe.seed(AdLogCafe::rows(rows)));
    AdLogReader reader([](int) { return false; });
    QVector<AdRadarLogRecord> read;
    QCOMPARE(reader.read(read), 0);
    QCOMPARE(read.size(), rows);
    for (int i = 0; i < rows; ++i) {
        QCOMPARE(read[i].index, i);
        QCOMPARE(read[i].title, QStringLiteral("title %1").arg(i));
    }
    const QStringList sent = m_cafe.statements();
    QCOMPARE(sent.value(0), QStringLiteral("select count(*) from tAdRadarLog"));
    QCOMPARE(rangeStatements(sent), ranges);
}

void TestAdLogThread::readTrustsNoCount_data()
{
    QTest::addColumn<quint32>("count");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("rangesAsked");
    QTest::newRow("count above the rows") << 1000u << 0 << 2;   // the second range holds 50 rows
    QTest::newRow("count above any cafe") << 0x7FFFFFFFu << -1 << 0;
}

// The service's count is its word only: the read ends at a range that comes
// back short, and a count that no log reaches is refused.
void TestAdLogThread::readTrustsNoCount()
{
    QFETCH(quint32, count);
    QFETCH(int, result);
    QFETCH(int, rangesAsked);
    QVERIFY(m_cafe.seed(AdLogCafe::rows(150)));
    testpeer::TestPeer &console = m_cafe.console();
    console.setHandler(testpeer::Service::SecurityCentre, testpeer::PortKind::Db, 0x102,
                       [&console, count](const testpeer::Request &r) {
                           if (r.sql != QLatin1String("select count(*) from tAdRadarLog"))
                               return console.sqlReply(testpeer::Service::SecurityCentre, r.sql);
                           QByteArray body;
                           testpeer::wire::appendU32(body, 1);
                           testpeer::wire::appendU32(body, 1);
                           testpeer::wire::appendU32(body, count);
                           return testpeer::Reply::plain(body);
                       });
    AdLogReader reader([](int) { return false; });
    QVector<AdRadarLogRecord> read;
    QCOMPARE(reader.read(read), result);
    QCOMPARE(read.size(), result == 0 ? 150 : 0);
    QCOMPARE(rangeStatements(m_cafe.statements()).size(), rangesAsked);
}

void TestAdLogThread::oversizedPageIsReadInSmallerPages_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("longFirst");
    QTest::addColumn<int>("longRows");
    QTest::addColumn<QStringList>("ranges");
    QTest::addColumn<int>("oversizeAbove"); // > 0: a range from row 0 of more rows overflows
    // One long row leaves its page well under the reply buffer.
    QTest::newRow("one long row") << 150 << 20 << 1
                                  << QStringList(
                                         {QStringLiteral("limit 0,100"), QStringLiteral("limit 100,100")})
                                  << 0;
    // 100 long rows make a reply of about 160 KB, 50 of about 80 KB, 25 fit.
    QTest::newRow("one long page") << 250 << 100 << 100
                                   << QStringList(
                                          {QStringLiteral("limit 0,100"), QStringLiteral("limit 100,100"),
                                           QStringLiteral("limit 100,50"), QStringLiteral("limit 100,25"),
                                           QStringLiteral("limit 125,25"), QStringLiteral("limit 150,50"),
                                           QStringLiteral("limit 150,25"), QStringLiteral("limit 175,25"),
                                           QStringLiteral("limit 200,100")})
                                   << 0;
    // Texts stop at 259 units, so 25 rows always fit: the peer makes the ranges from
    // row 0 overflow down to 13 rows, and 25 rows split into 12 and 13.
    QTest::newRow("odd halves") << 125 << 0 << 0
                                << QStringList({QStringLiteral("limit 0,100"), QStringLiteral("limit 0,50"),
                                                QStringLiteral("limit 0,25"), QStringLiteral("limit 0,12"),
                                                QStringLiteral("limit 12,13"), QStringLiteral("limit 25,25"),
                                                QStringLiteral("limit 50,50"),
                                                QStringLiteral("limit 100,100")})
                                << 13;
}

// Rows of three 259-unit texts: only a page whose reply comes back oversized
// is read again in halves; the next page, and the next read, ask for 100 rows.
void TestAdLogThread::oversizedPageIsReadInSmallerPages()
{
    QFETCH(int, rows);
    QFETCH(int, longFirst);
    QFETCH(int, longRows);
    QFETCH(QStringList, ranges);
    QFETCH(int, oversizeAbove);
    QVector<QVariantList> seeded = AdLogCafe::rows(rows);
    const QString longText(259, QChar(0x5E7F));
    for (int i = longFirst; i < longFirst + longRows; ++i) {
        seeded[i] = AdLogCafe::row(5, longText, longText,
                                   QStringLiteral("%1").arg(i).leftJustified(259, QLatin1Char('x')),
                                   1700000000 + i, i);
    }
    QVERIFY(m_cafe.seed(seeded));
    if (oversizeAbove > 0) {
        Faults oversize;
        oversize.oversizeReply = true;
        oversize.when = [oversizeAbove](const testpeer::Request &r) {
            static const QRegularExpression fromTheStart(QStringLiteral("limit 0,(\\d+)$"));
            const QRegularExpressionMatch range = fromTheStart.match(r.sql);
            return r.command == 0x102 && range.hasMatch() && range.captured(1).toInt() > oversizeAbove;
        };
        m_cafe.setFaults(oversize);
    }

    AdLogReader reader([](int ms) {
        QTest::qWait(ms); // the link comes back on the socket table's own worker
        return false;
    });
    for (int pass = 0; pass < 2; ++pass) {
        m_cafe.console().clearRequests();
        QVector<AdRadarLogRecord> read;
        QCOMPARE(reader.read(read), 0);
        QCOMPARE(read.size(), rows);
        // Every record once, in order: each row's own insert time.
        for (int i = 0; i < rows; ++i) {
            QCOMPARE(read[i].index, i);
            QCOMPARE(read[i].inserttime, seeded[i].at(5).toUInt());
        }
        for (int i = longFirst; i < longFirst + longRows; ++i) {
            QCOMPARE(read[i].inserttime, quint32(i));
            QCOMPARE(read[i].processpath.size(), 259);
        }
        // The socket table sends an exchange that failed once more: an
        // oversized range comes twice in a row.
        QStringList sent = rangeStatements(m_cafe.statements());
        sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
        QVERIFY2(sent == ranges,
                 qPrintable(QStringLiteral("pass %1: %2").arg(pass).arg(sent.join(QStringLiteral("; ")))));
    }
}

void TestAdLogThread::failedReadKeepsTheLog()
{
    QVERIFY(m_cafe.seed(AdLogCafe::rows(3)));
    std::atomic<int> passes{0};
    std::atomic<int> lastResult{1};
    AdLogThread::setPassHookForTest([&](int result) {
        lastResult = result;
        ++passes;
    });
    AdLogThread thread(nullptr);
    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(passes.load() >= 1, 10000);
    QCOMPARE(thread.records().size(), 3);
    QVERIFY(threadnames::current().contains(QStringLiteral("adlog")));

    Faults silent;
    silent.closeAfterRequest = true;
    silent.when = AdLogCafe::sqlContaining(QStringLiteral("limit"));
    m_cafe.setFaults(silent);
    const int before = passes.load();
    QTRY_VERIFY_WITH_TIMEOUT(passes.load() >= before + 2, 10000);
    QCOMPARE(lastResult.load(), -1);
    QCOMPARE(thread.records().size(), 3);
    thread.stop();
}

// A pass that read the log before the operator's delete must not put the
// deleted entry back.
void TestAdLogThread::deleteDuringAPassIsNotUndone()
{
    QVERIFY(m_cafe.seed(AdLogCafe::rows(3)));
    AdLogThread *running = nullptr;
    AdRadarLogRecord deleted;
    std::atomic<int> passes{0};
    std::atomic<bool> afterDelete{false};
    std::atomic<int> presentAfterDelete{-1}; // in the first pass that ended after the delete
    AdLogThread::setPassHookForTest([&](int) {
        if (afterDelete.load() && presentAfterDelete.load() < 0) {
            const QVector<AdRadarLogRecord> now = running->records();
            presentAfterDelete = std::any_of(now.begin(), now.end(),
                                             [&](const AdRadarLogRecord &r) { return sameAdLogEntry(r, deleted); });
        }
        ++passes;
    });
    AdLogThread thread(nullptr);
    running = &thread;
    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(passes.load() >= 1, 10000);
    deleted = thread.records().at(1);

    // Every page answers late from here on: the page request waited for
    // below belongs to a pass that reads the entry before it is deleted.
    Faults slow;
    slow.delayMs = 1000;
    slow.when = AdLogCafe::sqlContaining(QStringLiteral("limit"));
    m_cafe.setFaults(slow);
    m_cafe.console().clearRequests();
    QVERIFY(m_cafe.console().waitForRequests(1, AdLogCafe::sqlContaining(QStringLiteral("limit")), 10000));
    thread.removeDeleted(deleted);
    afterDelete = true;
    QTRY_VERIFY_WITH_TIMEOUT(presentAfterDelete.load() >= 0, 10000);
    QCOMPARE(presentAfterDelete.load(), 0);
    QCOMPARE(thread.records().size(), 2);
    thread.stop();
}

// The stop waits for the exchange under way and sends nothing after it.
void TestAdLogThread::stopWaitsForThePassUnderWay()
{
    QVERIFY(m_cafe.seed(AdLogCafe::rows(250)));
    Faults slow;
    slow.delayMs = 300;
    slow.when = AdLogCafe::sqlContaining(QStringLiteral("count(*)"));
    m_cafe.setFaults(slow);
    std::atomic<bool> passEnded{false};
    AdLogThread::setPassHookForTest([&](int) { passEnded = true; });
    {
        AdLogThread thread(nullptr);
        thread.start();
        QVERIFY(m_cafe.console().waitForRequests(1, AdLogCafe::sqlContaining(QStringLiteral("count(*)")), 10000));
    } // destroyed while the count's reply is on its way
    QVERIFY(passEnded.load());
    QCOMPARE(rangeStatements(m_cafe.statements()), QStringList());
}

QTEST_GUILESS_MAIN(TestAdLogThread)
#include "tst_adlogthread.moc"
