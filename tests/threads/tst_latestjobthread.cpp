/*
 * Checks a worker thread that keeps at most one waiting job and one result. Jobs go in through
 * post, the worker runs them one at a time and announces each result, and take hands out the
 * latest result once. The job and announcement callbacks write to a Record, which the test reads
 * under its lock. Two tests hold the thread on its first job, so that the fate of later jobs does
 * not depend on timing.
 */
#include "platform/LatestJobThread.h"

#include "common/Waits.h"

#include <QtTest>

#include <memory>
#include <mutex>
#include <vector>

namespace {

using Worker = platform::LatestJobThread<int, int>;

// What the thread ran and how often it announced a result, read from the test's thread.
struct Record
{
    std::mutex lock;
    std::vector<int> ran;
    int announced = 0;

    // Returns a copy, so the caller can compare it after the lock is released.
    std::vector<int> runs()
    {
        std::lock_guard<std::mutex> hold(lock);
        return ran;
    }
    int announcements()
    {
        std::lock_guard<std::mutex> hold(lock);
        return announced;
    }
};

// The callbacks keep a reference to the record, so it must outlive the worker. The tests declare
// it first, which makes it the last to be destroyed.
std::unique_ptr<Worker> makeWorker(Record &record)
{
    return std::make_unique<Worker>(
        QStringLiteral("testjobs"),
        [&record](const int &job) {
            std::lock_guard<std::mutex> hold(record.lock);
            record.ran.push_back(job);
            return job * 10;
        },
        [&record] {
            std::lock_guard<std::mutex> hold(record.lock);
            ++record.announced;
        });
}

} // namespace

class TestLatestJobThread : public QObject
{
    Q_OBJECT

private slots:
    void keepsOnlyLatestResult_data();
    void keepsOnlyLatestResult();
    void newerJobReplacesWaitingOne_data();
    void newerJobReplacesWaitingOne();
    void stopDropsHeldJob();
};

void TestLatestJobThread::keepsOnlyLatestResult_data()
{
    QTest::addColumn<std::vector<int>>("jobs");
    QTest::newRow("one") << std::vector<int>{7};
    QTest::newRow("three, none taken between") << std::vector<int>{1, 2, 3};
}

void TestLatestJobThread::keepsOnlyLatestResult()
{
    QFETCH(std::vector<int>, jobs);
    Record record;
    auto worker = makeWorker(record);

    int result = -1;
    QVERIFY(!worker->take(result));
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        worker->post(jobs[i]);
        // Each job is run before the next comes, so none is replaced.
        QTRY_COMPARE_WITH_TIMEOUT(record.announcements(), int(i) + 1, kLoadedWaitMs);
    }
    QCOMPARE(record.runs(), jobs);
    // The announcement has already been seen, so this relies on the result being stored before it
    // is announced.
    QVERIFY(worker->take(result));
    QCOMPARE(result, jobs.back() * 10);
    QVERIFY(!worker->take(result));
}

void TestLatestJobThread::newerJobReplacesWaitingOne_data()
{
    QTest::addColumn<std::vector<int>>("waiting");
    QTest::newRow("one waits") << std::vector<int>{2};
    QTest::newRow("three come, the last stays") << std::vector<int>{2, 3, 4};
}

void TestLatestJobThread::newerJobReplacesWaitingOne()
{
    QFETCH(std::vector<int>, waiting);
    Record record;
    auto worker = makeWorker(record);

    worker->setHeldForTest(true);
    worker->post(1);
    // The thread must have picked up job 1 before more are posted. Otherwise job 2 could replace
    // it while it still waits, and job 1 would never run.
    QTRY_VERIFY_WITH_TIMEOUT(worker->isHoldingForTest(), kLoadedWaitMs);
    for (int job : waiting)
        worker->post(job);
    worker->setHeldForTest(false);

    // Job 1 and the last waiting job make two announcements. With 2, 3 and 4 posted, 4 replaces
    // the others, so the runs are 1 and 4 and the result is 40.
    QTRY_COMPARE_WITH_TIMEOUT(record.announcements(), 2, kLoadedWaitMs);
    QCOMPARE(record.runs(), (std::vector<int>{1, waiting.back()}));
    int result = -1;
    QVERIFY(worker->take(result));
    QCOMPARE(result, waiting.back() * 10);
}

void TestLatestJobThread::stopDropsHeldJob()
{
    Record record;
    auto worker = makeWorker(record);

    worker->setHeldForTest(true);
    worker->post(1);
    QTRY_VERIFY_WITH_TIMEOUT(worker->isHoldingForTest(), kLoadedWaitMs);
    worker->post(2);
    // The hold is still on here, so the destructor has to get the thread out of it and drop both
    // the held job 1 and the waiting job 2.
    worker.reset(); // joins the thread: what it did is settled

    QVERIFY(record.runs().empty());
    QCOMPARE(record.announcements(), 0);
}

QTEST_GUILESS_MAIN(TestLatestJobThread)
#include "tst_latestjobthread.moc"
