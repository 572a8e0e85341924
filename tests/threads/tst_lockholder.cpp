/*
 * Checks that a lock holder uses the reader/writer lock functions when they can be resolved and a
 * fallback lock when they cannot. A test switch makes the functions look missing, and each change
 * of it is followed by ResolveSRWLockApi, which refills or empties the function table. How a lock
 * behaves is measured by counting the threads inside it together: four for a shared reader/writer
 * lock, one in the other cases. The switch and the table outlive a single test, so cleanup puts
 * them back.
 */
#include "connection/LockHolder.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 4;

// Lets kThreads threads take the lock; each waits inside (bounded) until all are
// in, and the most that were ever inside together is returned.
int mostInsideTogether(const LockHolder &holder, bool shared, int meetMs)
{
    std::mutex m;
    std::condition_variable cv;
    int inside = 0;
    int most = 0;
    bool met = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            // Taken before m, so a thread blocked here does not keep those inside from counting.
            // It is also released after m, so the next thread enters only once this one has been
            // subtracted.
            LockGuard guard(holder, shared);
            std::unique_lock<std::mutex> lock(m);
            most = std::max(most, ++inside);
            // Stays true once reached. Threads that wake late would otherwise see a smaller count,
            // because the first ones have already left, and wait out their bound.
            met = met || inside == kThreads;
            cv.notify_all();
            // The wait gives up m, which lets the other threads count themselves. Under an
            // exclusive lock nobody else comes, so four threads with a 50 ms bound take about 200
            // ms in turn.
            cv.wait_for(lock, std::chrono::milliseconds(meetMs), [&] { return met; });
            --inside;
        });
    }
    for (std::thread &t : threads)
        t.join();
    return most;
}

bool allEmpty(const vn_common::SRWLockApi &api)
{
    return !api.initialize && !api.acquireShared && !api.acquireExclusive && !api.releaseShared
        && !api.releaseExclusive;
}

} // namespace

class TestLockHolder : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function and each data row, even a failed one, so that a row with
    // missing functions does not affect the next.
    void cleanup()
    {
        platform::setSrwLockFunctionsMissingForTest(false);
        ResolveSRWLockApi();
    }

    void resolve();
    void holders_data();
    void holders();
    void holderKeepsItsKind();
};

void TestLockHolder::resolve()
{
    QVERIFY(ResolveSRWLockApi());
    QVERIFY(!allEmpty(vn_common::CurrentSRWLockApi()));
    QVERIFY(LockHolder().UsesSRWLock());

    platform::setSrwLockFunctionsMissingForTest(true);
    QVERIFY(!ResolveSRWLockApi());
    QVERIFY(allEmpty(vn_common::CurrentSRWLockApi()));
    QVERIFY(!LockHolder().UsesSRWLock());

    platform::setSrwLockFunctionsMissingForTest(false);
    QVERIFY(ResolveSRWLockApi());
    QVERIFY(LockHolder().UsesSRWLock());
}

void TestLockHolder::holders_data()
{
    QTest::addColumn<bool>("functionsPresent");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<int>("mostTogether");

    QTest::newRow("reader/writer, shared") << true << true << kThreads;
    QTest::newRow("reader/writer, exclusive") << true << false << 1;
    // The fallback has no shared mode: threads that ask for shared access still enter one at a
    // time.
    QTest::newRow("fallback, shared") << false << true << 1;
    QTest::newRow("fallback, exclusive") << false << false << 1;
}

void TestLockHolder::holders()
{
    QFETCH(bool, functionsPresent);
    QFETCH(bool, shared);
    QFETCH(int, mostTogether);

    platform::setSrwLockFunctionsMissingForTest(!functionsPresent);
    QCOMPARE(ResolveSRWLockApi(), functionsPresent);
    // Must be built after the resolve above, since a holder settles its kind when it is
    // constructed.
    const LockHolder holder;
    QCOMPARE(holder.UsesSRWLock(), functionsPresent);
    // Those who can meet do so at once; the others wait out a short bound each.
    QCOMPARE(mostInsideTogether(holder, shared, mostTogether == kThreads ? 5000 : 50), mostTogether);
}

void TestLockHolder::holderKeepsItsKind()
{
    QVERIFY(ResolveSRWLockApi());
    const LockHolder before;
    platform::setSrwLockFunctionsMissingForTest(true);
    QVERIFY(!ResolveSRWLockApi());
    const LockHolder after;

    // A holder built before the functions went missing still works as one.
    QVERIFY(before.UsesSRWLock());
    // The function table is empty by now, yet the older holder still lets four readers in together
    // and keeps writers apart.
    QCOMPARE(mostInsideTogether(before, true, 5000), kThreads);
    QCOMPARE(mostInsideTogether(before, false, 50), 1);

    platform::setSrwLockFunctionsMissingForTest(false);
    QVERIFY(ResolveSRWLockApi());
    // And one built while they were missing keeps its fallback.
    QVERIFY(!after.UsesSRWLock());
    // A single thread inside under shared access shows the fallback at work, although the
    // functions are back.
    QCOMPARE(mostInsideTogether(after, true, 50), 1);
}

QTEST_GUILESS_MAIN(TestLockHolder)
#include "tst_lockholder.moc"
