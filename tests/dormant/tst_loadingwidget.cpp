/*
 * Runs LoadingWidget against a real thread that stands in for its start-up worker, and checks the
 * dialog's state and the worker's end. A test hands the worker over with setWorker() and waits
 * until its thread runs; only then does it expect a report or call onCloseEvent(). No test deletes
 * the worker it made, and two follow it through a QPointer to see whether it is gone. One test
 * does the close with no worker set.
 */
#include "dormant/LoadingWidget.h"

#include <QtTest>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace {

// Stands in for the start-up worker: optionally held at a gate, then reports
// a code from its own thread and runs an event loop until asked to quit.
// waitStarted() makes the thread's start (its event dispatcher included)
// visible to the thread checker before the test asks the thread to quit.
class FakeStartWorker : public QThread
{
    Q_OBJECT
public:
    FakeStartWorker(bool report, int code, QSemaphore *gate = nullptr)
        : m_report(report), m_code(code), m_gate(gate)
    {
    }

    bool waitStarted()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is checked before sleeping, so a thread that started earlier is not
        // missed. False means ten seconds passed without a start.
        return m_startedCv.wait_for(lock, std::chrono::seconds(10), [this] { return m_started; });
    }

signals:
    void startNetworkFinished(int errorCode);

protected:
    void run() override
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_started = true;
        }
        // Notified after the lock's scope has closed, so the woken waiter can take the mutex at
        // once.
        m_startedCv.notify_all();
        // A held worker blocks here, ahead of its event loop, so a request to quit cannot end it
        // until the gate opens.
        if (m_gate)
            m_gate->acquire();
        if (m_report)
            emit startNetworkFinished(m_code);
        exec();
    }

private:
    bool m_report;
    int m_code;
    // Not owned; it has to outlive the thread that waits on it.
    QSemaphore *m_gate;
    std::mutex m_mutex;
    std::condition_variable m_startedCv;
    // Guarded by m_mutex, as both threads touch it.
    bool m_started = false;
};

} // namespace

class TestLoadingWidget : public QObject
{
    Q_OBJECT
private slots:
    void reportEndsDialog_data();
    void reportEndsDialog();
    void closeEventReleasesWorker();
    void closeEventWithoutWorker();
    void busyWorkerIsLetGo();
};

void TestLoadingWidget::reportEndsDialog_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("success") << 0;
    QTest::newRow("failure") << -1;
    QTest::newRow("error code") << 10060;
}

void TestLoadingWidget::reportEndsDialog()
{
    QFETCH(int, code);
    LoadingWidget dialog;
    dialog.setResult(3);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();

    auto *worker = new FakeStartWorker(true, code);
    dialog.setWorker(worker);
    QVERIFY(worker->waitStarted());

    // The report comes from another thread, so the event loop has to turn before the dialog can
    // end.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QVERIFY(!dialog.isVisible());
    // The code shows up in state() alone: the 10060 row still expects finished(0).
    QCOMPARE(dialog.state(), code);
}

void TestLoadingWidget::closeEventReleasesWorker()
{
    LoadingWidget dialog;
    auto *fake = new FakeStartWorker(false, 0);
    QPointer<QThread> worker = fake;
    dialog.setWorker(fake);
    QVERIFY(fake->waitStarted());

    dialog.onCloseEvent();

    QCOMPARE(dialog.state(), 2);
    QCOMPARE(dialog.worker(), nullptr);
    // No events are processed after onCloseEvent(), so the worker must already be deleted when
    // that call returns.
    QVERIFY(worker.isNull());
}

void TestLoadingWidget::closeEventWithoutWorker()
{
    LoadingWidget dialog;
    dialog.onCloseEvent();
    QCOMPARE(dialog.state(), 2);
    QCOMPARE(dialog.worker(), nullptr);
}

void TestLoadingWidget::busyWorkerIsLetGo()
{
    // Starts with no permits, so acquire() blocks until the release below.
    QSemaphore gate;
    LoadingWidget dialog;
    dialog.setWorkerWaitTimeout(20);
    auto *fake = new FakeStartWorker(true, 77, &gate);
    QPointer<QThread> worker = fake;
    dialog.setWorker(fake);
    QVERIFY(fake->waitStarted());
    QSignalSpy finished(&dialog, &QDialog::finished);

    dialog.onCloseEvent();

    QCOMPARE(dialog.state(), 2);
    QCOMPARE(dialog.worker(), nullptr);
    // The thread is still running, and destroying a running QThread aborts the program: the object
    // has to survive the close.
    QVERIFY(!worker.isNull());

    // Released, the worker reports to nobody and deletes itself when its thread ends.
    gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 10000);
    // A report that still got through would have replaced the 2 with 77.
    QCOMPARE(dialog.state(), 2);
    QCOMPARE(finished.count(), 0);
}

QTEST_MAIN(TestLoadingWidget)
#include "tst_loadingwidget.moc"
