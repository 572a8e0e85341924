// The worker-thread base: passes, pauses, the pretreatment, cancel and stop.
#include "common/Loopback.h"
#include "common/Waits.h"

#include "LThObj.h"
#include "PacketHeader.h"
#include "SocketPrimitives.h"
#include "TestPeer.h"

#include "common/ThreadNames.h"

#include <QFile>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

const QString kPeerAddress = loopback::address(1);

// The calling thread's name as the system keeps it.
QString ownThreadName()
{
    QFile comm(QStringLiteral("/proc/thread-self/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}

// A worker whose passes and loads the test scripts; it counts what ran where.
class ProbeWorker : public LThObj
{
    Q_OBJECT
public:
    explicit ProbeWorker(QObject *parent = nullptr) : LThObj(parent) {}
    ~ProbeWorker() override { shutdown(); }

    // Set before start(); called on the worker thread with the pass number from 1.
    std::function<bool(int)> onPass;
    int resultCode = 7;
    bool throwInResult = false;
    int cancelCode = 0;

    std::atomic<int> passes{0};
    std::atomic<int> results{0};
    std::atomic<bool> inPass{false};
    std::atomic<bool> resultOverlappedPass{false};
    std::atomic<bool> resultSawPause{false};
    std::atomic<QThread *> firstPassThread{nullptr};
    std::atomic<bool> passOnOtherThread{false};
    QString passThreadName;   // written by the first pass
    QString resultThreadName; // written by result()
    std::function<void()> onResult; // set before startPretreatment()

    bool doWork(int *, int *, QString *) override
    {
        inPass.store(true);
        QThread *here = QThread::currentThread();
        QThread *expected = nullptr;
        if (!firstPassThread.compare_exchange_strong(expected, here) && expected != here)
            passOnOtherThread.store(true);
        if (passes.load() == 0)
            passThreadName = ownThreadName();
        const int n = ++passes;
        struct Leave {
            std::atomic<bool> &flag;
            ~Leave() { flag.store(false); }
        } leave{inPass};
        return onPass ? onPass(n) : true;
    }

    int result(QString *text) override
    {
        if (inPass.load())
            resultOverlappedPass.store(true);
        resultSawPause.store(state() == Pause && pauseAcknowledged());
        resultThreadName = ownThreadName();
        if (onResult)
            onResult();
        if (inPass.load())
            resultOverlappedPass.store(true);
        ++results;
        if (throwInResult)
            throw std::runtime_error("load failed");
        *text = QStringLiteral("loaded");
        return resultCode;
    }

    int errorCode() override { return cancelCode; }
};

// Collects the worker's signals on the test thread (queued across threads).
class Recorder : public QObject
{
    Q_OBJECT
public:
    explicit Recorder(LThObj *worker)
    {
        connect(worker, &LThObj::_stoped, this, [this] { ++stoped; }, Qt::QueuedConnection);
        connect(worker, &LThObj::_canceled, this, [this](int code) { canceled << code; },
                Qt::QueuedConnection);
        connect(worker, &LThObj::_pretreatment, this, [this](int code) { pretreatment << code; },
                Qt::QueuedConnection);
    }
    int stoped = 0;
    QList<int> canceled;
    QList<int> pretreatment;
};

} // namespace

class TestLThObj : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SetSocketIdleStepForTest(0); }

    // The first pass does not wait for the interval, and stop() cuts the sleep short.
    void firstPassAtOnceAndStopWakesTheSleep()
    {
        ProbeWorker worker;
        worker.setInterval(10 * 60 * 1000);
        worker.setStopTimeout(kLoadedWaitMs);
        worker.start();
        QTRY_COMPARE_WITH_TIMEOUT(worker.passes.load(), 1, kLoadedWaitMs);
        QVERIFY(worker.stop());
        QCOMPARE(worker.passes.load(), 1);
        QVERIFY(!worker.isLoopRunning());
    }

    void doWorkFalseEndsTheLoopForGood()
    {
        ProbeWorker worker;
        worker.setInterval(5);
        worker.onPass = [](int) { return false; };
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(!worker.isLoopRunning(), kLoadedWaitMs);
        QCOMPARE(worker.state(), int(LThObj::Idle));
        QCOMPARE(worker.passes.load(), 1);

        // A later start() runs the loop anew; state run with no loop would be a lie.
        worker.onPass = nullptr;
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(worker.passes.load() >= 3, kLoadedWaitMs);
        QVERIFY(worker.isLoopRunning());
        QVERIFY(!worker.passOnOtherThread.load() || worker.passes.load() > 1);

        // stop() then start() still does the same.
        QVERIFY(worker.stop());
        const int held = worker.passes.load();
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(worker.passes.load() >= held + 2, kLoadedWaitMs);
    }

    // After a cancel, too, start() brings the passes back.
    void startAfterCancelRunsAgain()
    {
        ProbeWorker worker;
        Recorder rec(&worker);
        worker.setInterval(5);
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(worker.passes.load() >= 1, kLoadedWaitMs);
        worker.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!worker.isLoopRunning(), kLoadedWaitMs);
        const int held = worker.passes.load();
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(worker.passes.load() >= held + 2, kLoadedWaitMs);
        QCOMPARE(worker.state(), int(LThObj::Run));
    }

    void onePauseAcknowledgedOnce()
    {
        ProbeWorker worker;
        Recorder rec(&worker);
        worker.setInterval(5);
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(worker.passes.load() >= 1, kLoadedWaitMs);
        worker.pause();
        QTRY_COMPARE_WITH_TIMEOUT(rec.stoped, 1, kLoadedWaitMs);
        QVERIFY(worker.pauseAcknowledged());
        const int held = worker.passes.load();
        // Twenty turns of the loop while paused: no pass, no second acknowledgement.
        const int turns = worker.loopTurnsForTest();
        QTRY_VERIFY_WITH_TIMEOUT(worker.loopTurnsForTest() >= turns + 20, kLoadedWaitMs);
        QCoreApplication::processEvents();
        QCOMPARE(rec.stoped, 1);
        QCOMPARE(worker.passes.load(), held);

        // Resumed on the same thread, without restarting it.
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(worker.passes.load() >= held + 2, kLoadedWaitMs);
        worker.pause();
        QTRY_COMPARE_WITH_TIMEOUT(rec.stoped, 2, kLoadedWaitMs);
        QVERIFY(!worker.passOnOtherThread.load());
        QVERIFY(worker.firstPassThread.load() != QThread::currentThread());
    }

    void pretreatmentOnNeverRunWorker_data()
    {
        QTest::addColumn<bool>("throwInResult");
        QTest::addColumn<int>("expected");
        QTest::newRow("code of result") << false << 7;
        QTest::newRow("exception") << true << int(LThObj::kExceptionCode);
    }

    void pretreatmentOnNeverRunWorker()
    {
        QFETCH(bool, throwInResult);
        QFETCH(int, expected);
        ProbeWorker worker;
        Recorder rec(&worker);
        worker.throwInResult = throwInResult;
        worker.startPretreatment();
        QTRY_COMPARE_WITH_TIMEOUT(rec.pretreatment, QList<int>{expected}, kLoadedWaitMs);
        QCOMPARE(worker.results.load(), 1);
        QCOMPARE(worker.passes.load(), 0);
        QCOMPARE(worker.state(), int(LThObj::Idle)); // never paused
        QVERIFY(worker.stop());
    }

    void baseResultReportsSuccess()
    {
        LThObj worker;
        Recorder rec(&worker);
        worker.startPretreatment();
        QTRY_COMPARE_WITH_TIMEOUT(rec.pretreatment, QList<int>{0}, kLoadedWaitMs);
        QCOMPARE(worker.resultText(), QStringLiteral("success"));
        QVERIFY(worker.stop());
    }

    // The worker's threads carry its class name, so that a debugger tells them apart.
    void threadsAreNamed()
    {
        ProbeWorker worker;
        Recorder rec(&worker);
        worker.setInterval(5);
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(worker.passes.load() >= 1, kLoadedWaitMs);
        worker.startPretreatment();
        QTRY_COMPARE_WITH_TIMEOUT(rec.pretreatment, QList<int>{7}, kLoadedWaitMs);
        QCOMPARE(worker.passThreadName, QStringLiteral("ProbeWorker"));
        QCOMPARE(worker.resultThreadName, QStringLiteral("pre:ProbeWorker"));
        QVERIFY(worker.stop());
    }

    // The load runs while the passes are held, then start() resumes them.
    void pretreatmentHoldsTheRunningWorker()
    {
        ProbeWorker worker;
        Recorder rec(&worker);
        worker.setInterval(5);
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(worker.passes.load() >= 1, kLoadedWaitMs);
        worker.startPretreatment();
        QTRY_COMPARE_WITH_TIMEOUT(rec.pretreatment, QList<int>{7}, kLoadedWaitMs);
        QCOMPARE(rec.stoped, 1);
        QVERIFY(worker.resultSawPause.load());
        QVERIFY(!worker.resultOverlappedPass.load());

        const int held = worker.passes.load();
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(worker.passes.load() > held, kLoadedWaitMs);
    }

    // A pause acknowledged earlier and then resumed is no pause: the one-off load
    // must still never run beside a pass.
    void stalePauseAcknowledgementHoldsNoPass()
    {
        ProbeWorker worker;
        Recorder rec(&worker);
        worker.setInterval(5);
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(worker.passes.load() >= 1, kLoadedWaitMs);
        worker.pause();
        QTRY_COMPARE_WITH_TIMEOUT(rec.stoped, 1, kLoadedWaitMs);
        // Inside the load: stay until the resumed loop has tried a pass (or the
        // load paused it after all, when the loop had taken a pass first).
        worker.onResult = [&worker] {
            QDeadlineTimer limit(kLoadedWaitMs);
            while (worker.passWaitsForTest() == 0 && worker.state() != LThObj::Pause && !limit.hasExpired())
                QThread::msleep(2);
        };
        worker.start();
        worker.startPretreatment();
        QTRY_COMPARE_WITH_TIMEOUT(rec.pretreatment.size(), 1, kLoadedWaitMs);
        QVERIFY(!worker.resultOverlappedPass.load());
        worker.start();
        const int held = worker.passes.load();
        QTRY_VERIFY_WITH_TIMEOUT(worker.passes.load() > held, kLoadedWaitMs);
    }

    // With an interval of 0 a paused worker waits for its next order instead of
    // spinning through its loop.
    void zeroIntervalDoesNotSpin()
    {
        ProbeWorker worker;
        Recorder rec(&worker);
        worker.setInterval(0);
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(worker.passes.load() >= 1, kLoadedWaitMs);
        worker.pause();
        QTRY_COMPARE_WITH_TIMEOUT(rec.stoped, 1, kLoadedWaitMs);
        // Blocked on the order's wait: a loop that spins never gets there.
        QTRY_VERIFY_WITH_TIMEOUT(worker.waitingForOrderForTest(), kLoadedWaitMs);
        const int turns = worker.loopTurnsForTest();
        QVERIFY(worker.waitingForOrderForTest());
        QCOMPARE(worker.loopTurnsForTest(), turns);

        // And it still follows orders at once.
        const int held = worker.passes.load();
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(worker.passes.load() > held, kLoadedWaitMs);
        worker.pause();
        QVERIFY(worker.stop());
    }

    // A pretreatment asked for while the previous one has reported but its
    // thread has not ended yet runs all the same (a page reloads again as soon
    // as its reload came in).
    void pretreatmentAskedRightAfterAReportRuns()
    {
        std::atomic<bool> reported{false};
        std::atomic<bool> asked{false};
        ProbeWorker worker;
        Recorder rec(&worker);
        // The first report keeps its thread until the next pretreatment is asked for.
        connect(&worker, &LThObj::_pretreatment, &worker, [&] {
            if (reported.exchange(true))
                return;
            QDeadlineTimer limit(kLoadedWaitMs);
            while (!asked.load() && !limit.hasExpired())
                QThread::msleep(1);
        }, Qt::DirectConnection);
        worker.pause();
        worker.startPretreatment();
        QTRY_VERIFY_WITH_TIMEOUT(reported.load(), kLoadedWaitMs);
        asked.store(true);
        worker.startPretreatment();
        QTRY_COMPARE_WITH_TIMEOUT(rec.pretreatment.size(), 2, kLoadedWaitMs);
        QCOMPARE(worker.results.load(), 2);
    }

    void cancelledWorkerPretreatmentEmitsNothing()
    {
        ProbeWorker worker;
        Recorder rec(&worker);
        worker.cancelCode = 42;
        QCOMPARE(worker.cancel(), 42); // no loop to report it
        worker.startPretreatment();
        QVERIFY(worker.stop()); // the pretreatment ended by itself
        QCoreApplication::processEvents();
        QVERIFY(rec.pretreatment.isEmpty());
        QCOMPARE(worker.results.load(), 0);
    }

    void cancelOfRunningWorkerIsReportedByTheLoop()
    {
        ProbeWorker worker;
        Recorder rec(&worker);
        worker.cancelCode = 5;
        worker.setInterval(5);
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(worker.passes.load() >= 1, kLoadedWaitMs);
        QCOMPARE(worker.cancel(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rec.canceled, QList<int>{5}, kLoadedWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!worker.isLoopRunning(), kLoadedWaitMs);
        const int held = worker.passes.load();
        // The loop has left: the cancel was reported once, no pass can follow.
        QCoreApplication::processEvents();
        QCOMPARE(rec.canceled, QList<int>{5});
        QCOMPARE(worker.passes.load(), held);
    }

    // A pass that throws counts as failed; the loop goes on.
    void exceptionInPassKeepsTheLoop()
    {
        ProbeWorker worker;
        worker.setInterval(5);
        worker.onPass = [](int n) -> bool {
            if (n == 1)
                throw std::out_of_range("packageex out of range");
            return true;
        };
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(worker.passes.load() >= 3, kLoadedWaitMs);
        QVERIFY(worker.isLoopRunning());
        // The failed pass's text stays readable from this thread.
        QCOMPARE(worker.resultText(), QStringLiteral("packageex out of range"));
    }

    // A pass stuck in an exchange with a silent peer ends within the exchange's
    // own bound, and stop() waits for it instead of killing the thread.
    void stopWaitsForPassBlockedOnSilentPeer_data()
    {
        QTest::addColumn<int>("stopTimeoutMs");
        QTest::addColumn<bool>("stoppedInTime");
        QTest::newRow("bound covers the exchange") << 20000 << true;
        QTest::newRow("bound shorter than the exchange") << 50 << false;
    }

    void stopWaitsForPassBlockedOnSilentPeer()
    {
        QFETCH(int, stopTimeoutMs);
        QFETCH(bool, stoppedInTime);

        testpeer::TestPeer peer(kPeerAddress);
        QString error;
        QVERIFY2(peer.start(&error), qPrintable(error));
        testpeer::Faults faults;
        faults.silent = true;
        peer.setFaults(faults);
        SetSocketIdleStepForTest(100); // gives up after about a second

        std::atomic<int> exchangeResult{0};
        std::atomic<bool> entered{false};
        auto worker = std::make_unique<ProbeWorker>();
        worker->setInterval(60 * 1000);
        worker->setStopTimeout(stopTimeoutMs);
        worker->onPass = [&](int) {
            int s = ConnectHost(kPeerAddress, 8000, 1);
            const QByteArray request = BuildKeepalive(0);
            char reply[64];
            entered.store(true);
            exchangeResult.store(SendRecvPacket(s, request.constData(), request.size(), reply, sizeof reply, 4));
            CloseSocket(&s);
            return true;
        };
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(entered.load(), kLoadedWaitMs);
        QVERIFY(peer.waitForRequests(1));

        QCOMPARE(worker->stop(), stoppedInTime);
        if (!stoppedInTime)
            QVERIFY(worker->isLoopRunning());
        worker.reset(); // waits for the pass when stop() could not
        QCOMPARE(exchangeResult.load(), kSendRecvTimeout);
        peer.stop();
    }
};

QTEST_MAIN(TestLThObj)
#include "tst_lthobj.moc"
