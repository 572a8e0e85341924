/*
 * Checks how manual-reset and auto-reset events differ once they are set: the first stays set
 * until it is reset, the second is cleared by the wait that takes it. Table rows drive a fixed
 * sequence of waits on one thread. A second test has one thread wait for an event that another
 * sets.
 */
#include "platform/Event.h"

#include <QtTest>

#include <atomic>
#include <thread>

class TestEvent : public QObject
{
    Q_OBJECT

private slots:
    void waits_data();
    void waits();
    void wakesWaiterOnOtherThread_data();
    void wakesWaiterOnOtherThread();
};

void TestEvent::waits_data()
{
    QTest::addColumn<bool>("manualReset");
    QTest::addColumn<bool>("initiallySet");
    QTest::addColumn<bool>("firstWait");
    QTest::addColumn<bool>("secondWait");

    QTest::newRow("manual, unset") << true << false << false << false;
    QTest::newRow("manual, set") << true << true << true << true;
    QTest::newRow("auto, unset") << false << false << false << false;
    QTest::newRow("auto, set") << false << true << true << false;
}

void TestEvent::waits()
{
    QFETCH(bool, manualReset);
    QFETCH(bool, initiallySet);
    QFETCH(bool, firstWait);
    QFETCH(bool, secondWait);

    platform::Event e(manualReset, initiallySet);
    QCOMPARE(e.isSet(), initiallySet);
    QCOMPARE(e.wait(10), firstWait);
    // A negative timeout must not mean an endless wait: in the unset rows nothing sets the event,
    // so the test would hang here.
    QCOMPARE(e.wait(-5), secondWait);
    e.set();
    QVERIFY(e.wait(0));
    e.reset();
    QVERIFY(!e.isSet());
    QVERIFY(!e.wait(10));
}

void TestEvent::wakesWaiterOnOtherThread_data()
{
    QTest::addColumn<bool>("manualReset");
    QTest::newRow("manual") << true;
    QTest::newRow("auto") << false;
}

void TestEvent::wakesWaiterOnOtherThread()
{
    QFETCH(bool, manualReset);
    platform::Event e(manualReset, false);
    std::atomic<int> woken{0};
    std::thread waiter([&] {
        if (e.wait(5000))
            ++woken;
    });
    // This may run before the other thread waits. The event stays set until a wait sees it, so the
    // wake-up is not lost.
    e.set();
    waiter.join();
    QCOMPARE(woken.load(), 1);
    // The waiter has been joined, so its wait is over: it has cleared the auto-reset event and
    // left the manual one set.
    QCOMPARE(e.isSet(), manualReset);
}

QTEST_GUILESS_MAIN(TestEvent)
#include "tst_event.moc"
