/*
 * Checks the life of a thread object through a subclass that counts its callbacks. Start leads to
 * OnStart, then to repeated OnTimer calls until one returns false or the stop event is set, then
 * to OnStop; without a stop event none of them runs. Stop must come before another Start. It
 * closes an event the worker owns, so a new run needs a new one, while a borrowed event only needs
 * a reset. The last tests cover the thread's name, as the system lists it and as bytes cut to fit.
 */
#include "connection/ThreadEx.h"
#include "common/ThreadNames.h"
#include "platform/Event.h"
#include "platform/ThreadName.h"

#include <QtTest>

#include <atomic>
#include <thread>

namespace {

constexpr int kBoundMs = 5000;

// Counts the callbacks in atomics, because they run on the worker thread while the test reads them
// from its own. OnTimer returns false on the given call of a run; with 0 it never does, as the
// count starts at 1, and the thread runs until Stop.
class Worker : public vn_common::ThreadEx
{
public:
    Worker(bool startResult, int falseOnTimerCall)
        : m_startResult(startResult)
        , m_falseOnTimerCall(falseOnTimerCall)
    {
        SetInterval(10);
    }
    // Stopping has to happen here: by the time the base destructor runs, the overrides and the
    // counters that the thread uses are already gone.
    ~Worker() override { Stop(); }

    void giveStopEvent() { CreateStopEvent(); }
    // The false leaves ownership with the caller, so Stop signals the event but does not close it.
    void borrowStopEvent(platform::Event *event) { SetStopEvent(event, false); }
    void name(const QString &name) { SetThreadName(name); }

    std::atomic<int> starts{0};
    std::atomic<int> timers{0};
    std::atomic<int> stops{0};
    // Auto-reset, so each successful wait uses up one OnStop and a wait in a second run cannot be
    // satisfied by the first.
    platform::Event stopped{false, false};

protected:
    bool OnStart() override
    {
        ++starts;
        // Starts the count afresh, so that a limit of 3 means the third call of each run.
        m_runTimers = 0;
        return m_startResult;
    }
    bool OnTimer() override
    {
        ++timers;
        return ++m_runTimers != m_falseOnTimerCall;
    }
    void OnStop() override
    {
        ++stops;
        stopped.set();
    }

private:
    const bool m_startResult;
    const int m_falseOnTimerCall;
    int m_runTimers = 0; // worker thread only
};

// Polls every 5 ms, 1000 times, so it gives up after about five seconds. The check after the loop
// covers a condition that came true during the last sleep.
bool waitUntil(const std::function<bool()> &condition)
{
    for (int i = 0; i < kBoundMs / 5; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

} // namespace

class TestThreadEx : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void run_data();
    void run();
    void startRefusedUntilStop();
    void secondStartNeedsNewEvent();
    void borrowedEventOutlivesStop();
    void threadName_data();
    void threadName();
    void nameKeptBySystem_data();
    void nameKeptBySystem();
};

void TestThreadEx::defaults()
{
    vn_common::ThreadEx plain;
    QCOMPARE(plain.Interval(), 1000u);
    plain.Stop(); // never started: returns at once
    QCOMPARE(vn_common::ThreadEx::ThreadProc(nullptr), 0);
    // The base alone has no stop event: its thread ends without running anything.
    QVERIFY(plain.Start());
    plain.Stop();
}

void TestThreadEx::run_data()
{
    QTest::addColumn<bool>("withEvent");
    QTest::addColumn<bool>("startResult");
    QTest::addColumn<int>("falseOnTimerCall");
    QTest::addColumn<int>("starts");
    QTest::addColumn<int>("timers");
    QTest::addColumn<int>("stops");

    // OnStop is paired with a successful OnStart: when OnStart refuses, neither OnTimer nor OnStop
    // follows.
    QTest::newRow("OnStart false") << true << false << 0 << 1 << 0 << 0;
    QTest::newRow("OnTimer false on 3rd call") << true << true << 3 << 1 << 3 << 1;
    QTest::newRow("no stop event") << false << true << 1 << 0 << 0 << 0;
}

void TestThreadEx::run()
{
    QFETCH(bool, withEvent);
    QFETCH(bool, startResult);
    QFETCH(int, falseOnTimerCall);
    QFETCH(int, starts);
    QFETCH(int, timers);
    QFETCH(int, stops);

    Worker w(startResult, falseOnTimerCall);
    if (withEvent)
        w.giveStopEvent();
    // Start succeeds even without a stop event; only the callbacks are missing then.
    QVERIFY(w.Start());
    // The thread ends by itself in every row, whatever Stop signals after the
    // start's outcome is decided (or without a stop event, where it runs nothing).
    if (stops > 0)
        QVERIFY(w.stopped.wait(kBoundMs));
    else if (starts > 0)
        QVERIFY(waitUntil([&] { return w.starts.load() > 0; }));
    w.Stop();
    QCOMPARE(w.starts.load(), starts);
    QCOMPARE(w.timers.load(), timers);
    QCOMPARE(w.stops.load(), stops);
}

void TestThreadEx::startRefusedUntilStop()
{
    Worker w(true, 3);
    w.giveStopEvent();
    QVERIFY(w.Start());
    QVERIFY(w.stopped.wait(kBoundMs));
    // The thread has ended, but it is still recorded.
    QVERIFY(!w.Start());
    w.Stop();
    // Stop closed the first event, so the second run needs another. Each run makes three timer
    // calls, hence the 3 + 3 below.
    w.giveStopEvent();
    QVERIFY(w.Start());
    QVERIFY(w.stopped.wait(kBoundMs));
    w.Stop();
    QCOMPARE(w.starts.load(), 2);
    QCOMPARE(w.timers.load(), 3 + 3);
    QCOMPARE(w.stops.load(), 2);
}

void TestThreadEx::secondStartNeedsNewEvent()
{
    Worker w(true, 0);
    w.giveStopEvent();
    QVERIFY(w.Start());
    QVERIFY(waitUntil([&] { return w.timers.load() >= 2; }));
    w.Stop();
    QCOMPARE(w.starts.load(), 1);
    QCOMPARE(w.stops.load(), 1);
    // Read after Stop, when the count no longer grows, so it can be compared exactly after the
    // second start.
    const int timers = w.timers.load();

    // Stop closed the owned event: without a new one nothing runs.
    QVERIFY(w.Start());
    w.Stop();
    QCOMPARE(w.starts.load(), 1);
    QCOMPARE(w.timers.load(), timers);
    QCOMPARE(w.stops.load(), 1);
}

void TestThreadEx::borrowedEventOutlivesStop()
{
    // Manual-reset, so it is still set after the worker's own wait has seen it and isSet can be
    // checked. It is declared outside the block because it must outlive the worker that borrows
    // it.
    platform::Event event(true, false);
    {
        Worker w(true, 0);
        w.borrowStopEvent(&event);
        QVERIFY(w.Start());
        QVERIFY(waitUntil([&] { return w.timers.load() >= 1; }));
        w.Stop();
        QCOMPARE(w.stops.load(), 1);
        QVERIFY(event.isSet());
        // Still the caller's event: a reset lets the same worker run again.
        event.reset();
        QVERIFY(w.Start());
        // Waits for the second OnStart, so that the destructor stops a thread that is really
        // running.
        QVERIFY(waitUntil([&] { return w.starts.load() >= 2; }));
    } // the destructor stops it
    QVERIFY(event.isSet());
}

void TestThreadEx::threadName_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    // A null string means that no name is set, which leaves the base class's own.
    QTest::newRow("default") << QString() << "ThreadEx";
    QTest::newRow("own") << "NetWorkMgr" << "NetWorkMgr";
    // "ka8001 " takes 7 bytes, which leaves 8 for "SERVER-N".
    QTest::newRow("cut to 15 bytes") << "ka8001 SERVER-NUMBER-ONE" << "ka8001 SERVER-N";
}

// The name shows in the system's list of the process's threads while it runs.
void TestThreadEx::threadName()
{
    QFETCH(QString, given);
    QFETCH(QString, shown);
    Worker w(true, 0);
    if (!given.isNull())
        w.name(given);
    w.giveStopEvent();
    QVERIFY(w.Start());
    // The thread may not have its name yet when Start returns; once a timer call has been counted,
    // it has.
    QVERIFY(waitUntil([&] { return w.timers.load() >= 1; }));
    QVERIFY2(threadnames::current().contains(shown), qPrintable(threadnames::current().join(", ")));
    w.Stop();
    QVERIFY(!threadnames::current().contains(shown));
}

void TestThreadEx::nameKeptBySystem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("short") << "heartbeat" << QByteArray("heartbeat");
    QTest::newRow("15 bytes") << "ClientDataThObj" << QByteArray("ClientDataThObj");
    // One byte over the limit: the last letter is dropped.
    QTest::newRow("16 bytes") << "HardwareListThOb" << QByteArray("HardwareListThO");
    // Three bytes each in UTF-8: "ka8 " and three characters make 13, a fourth would need 16.
    QTest::newRow("never inside a character") << QString::fromUtf8("ka8 服务器一") << QString::fromUtf8("ka8 服务器").toUtf8();
    QTest::newRow("empty") << "" << QByteArray();
}

void TestThreadEx::nameKeptBySystem()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, kept);
    QCOMPARE(platform::threadNameBytes(name), kept);
    QVERIFY(platform::threadNameBytes(name).size() <= platform::kThreadNameBytes);
}

QTEST_GUILESS_MAIN(TestThreadEx)
#include "tst_threadex.moc"
