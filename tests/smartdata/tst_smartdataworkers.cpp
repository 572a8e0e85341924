/*
 * Runs the query for the day's maximum and the hardware worker against a test console that each
 * test fills with its own answers or rows. init() sets up the console, then the pooled links, then
 * LNetWork, and cleanup() takes them down the other way round. Results arrive as signals from
 * background work, so the tests wait on spies before they look at them.
 */
#include "common/CafeFixture.h"
#include "common/Loopback.h"
#include "common/PooledLinks.h"
#include "common/QueuedSpy.h"

#include "smartdata/HardwareListThObj.h"
#include "smartdata/MaxOnlineQuery.h"

#include "connection/LNetWork.h"
#include "dataaccess/DynamicManager.h"
#include "dataaccess/ReplyProblemLog.h"
#include "vservice/vservice.pb.h"

#include <QtTest>

// The page's background work against the peer: the day's maximum asked on a
// thread of its own, and the hardware worker's cycle.
using testpeer::Reply;
using testpeer::Request;
using testpeer::Service;

namespace {

const QString kConsole = loopback::address(1);

Reply maxOnlineReply(quint32 count)
{
    vn_msg::vservice::com::querymaxonlinecount_ack ack;
    ack.set_onlinecount(count);
    return Reply::message(QByteArray::fromStdString(ack.SerializeAsString()));
}

} // namespace

class TestSmartDataWorkers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PooledLinks::configure();
        // Short intervals, so that a lost link does not use up a test's waits.
        LNetWork::setReconnectIntervalsForTest(20, 20);
    }

    void init()
    {
        ReplyProblemLog::resetForTest();
        DynamicManager::instance()->resetForTest();
        QString error;
        QVERIFY2(m_cafe.setUp({kConsole}, &error), qPrintable(error));
        QVERIFY(m_links.start());
        QVERIFY(LNetWork::instance()->reload());
    }

    void cleanup()
    {
        // Runs after a failed test too. The links are closed while the console they lead to is
        // still there.
        LNetWork::instance()->closeDbLinks();
        LNetWork::instance()->closeExtLinks();
        m_links.stop();
        m_cafe.tearDown();
        DynamicManager::instance()->resetForTest();
    }

    void maximumOffTheGuiThread()
    {
        m_cafe.console().setHandler(Service::Management, testpeer::PortKind::Extern, 19,
                                    [](const Request &) { return maxOnlineReply(77); });
        MaxOnlineQuery query;
        QSignalSpy answered(&query, &MaxOnlineQuery::answered);
        // request() only starts the query; the answer comes in while the spy's wait runs the event
        // loop.
        QVERIFY(query.request());
        QVERIFY(answered.wait(10000));
        QCOMPARE(answered[0][0].toInt(), 77);
        QVERIFY(!query.isBusy());
    }

    void slowServiceSkipsRequests()
    {
        testpeer::Faults slow;
        // The delay keeps the first query running while the second is asked for.
        slow.delayMs = 600;
        slow.when = [](const Request &r) { return r.command == 19; };
        m_cafe.console().setFaults(slow);
        m_cafe.console().setHandler(Service::Management, testpeer::PortKind::Extern, 19,
                                    [](const Request &) { return maxOnlineReply(5); });
        MaxOnlineQuery query;
        QSignalSpy answered(&query, &MaxOnlineQuery::answered);
        QVERIFY(query.request());
        QVERIFY(!query.request()); // one at a time
        QVERIFY(answered.wait(10000));
        QCOMPARE(answered.size(), 1);
        // The refused request must not have reached the console either.
        QCOMPARE(m_cafe.console().requests([](const Request &r) { return r.command == 19; }).size(), 1);
        // Going away while a query runs waits for it, and nothing is reported.
        auto *late = new MaxOnlineQuery;
        QVERIFY(late->request());
        // The count is 2 because the first query's request is still in the list. Once the second
        // has arrived, its answer is held back, so the delete falls into a running query.
        QVERIFY(m_cafe.console().waitForRequests(2, [](const Request &r) { return r.command == 19; }, 10000));
        delete late;
    }

    void hardwareCycles()
    {
        QString error;
        QVERIFY(testpeer::cafe::addHardware(m_cafe.console(), {testpeer::cafe::hardwareRow("PC01")}, &error));
        HardwareListThObj worker;
        worker.setInterval(50);
        QueuedSpy pretreatment(&worker, &LThObj::_pretreatment);
        QueuedSpy flush(&worker, &LThObj::_flush);
        // Paused beforehand, so that no cycle follows the first load until start() is called.
        worker.pause();
        worker.startPretreatment();
        QVERIFY(pretreatment.wait(10000));
        QCOMPARE(pretreatment.at(0).at(0).toInt(), 0);
        QCOMPARE(worker.records().keys(), QStringList{"PC01"});

        // PC02 is added after the first load, so only a new cycle can bring it in.
        QVERIFY(testpeer::cafe::addHardware(m_cafe.console(), {testpeer::cafe::hardwareRow("PC02")}, &error));
        worker.start();
        QVERIFY(flush.wait(10000));
        // The cycle ends paused: no further load until the page starts it again.
        QTRY_VERIFY_WITH_TIMEOUT(worker.pauseAcknowledged(), 10000);
        QCOMPARE(worker.state(), int(LThObj::Pause));
        QCOMPARE(worker.records().keys(), QStringList({"PC01", "PC02"}));
        // At an interval of 50, a worker that did not pause could have flushed again by now.
        QCOMPARE(flush.count(), 1);
        HardwareRecord r;
        // record() fills r and returns true for a known machine, false for an unknown one.
        QVERIFY(worker.record("PC02", r));
        QVERIFY(!worker.record("PC09", r));
        // A worker that paused itself can be started for another cycle.
        worker.start();
        QVERIFY(flush.wait(10000));
        QVERIFY(worker.stop());
    }

private:
    // Members are destroyed in reverse order, so the links go before the console, as in cleanup().
    CafeFixture m_cafe;
    PooledLinks m_links;
};

QTEST_GUILESS_MAIN(TestSmartDataWorkers)
#include "tst_smartdataworkers.moc"
