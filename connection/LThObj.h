#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

class LThPretreatment;
class QThread;

// Base of the background workers: an object with a thread of its own that runs
// passes of its job (doWork) with a sleep of interval() after each, steered from
// any thread through the states idle, run, pause and cancel. A pretreatment
// thread brings the worker to a pause, runs the one-off load result() and reports
// it with _pretreatment.
//
// stop() is cooperative: it wakes the sleep and lets the current pass end by
// itself (network passes give up within their own time-outs). A subclass whose
// doWork uses members of its own calls shutdown() in its destructor, so that no
// pass runs on members that are already gone. A worker is never destroyed from
// its own thread. The pretreatment asks for a pause once a second and goes on as
// soon as the loop acknowledges it.
class LThObj : public QObject
{
    Q_OBJECT
public:
    enum State { Idle = 0, Run = 1, Pause = 2, Cancel = 3 };

    // The code of a pass or a pretreatment that ended with an exception.
    static constexpr int kExceptionCode = -1;
    static constexpr int kDefaultStopTimeoutMs = 15000;
    static constexpr int kPretreatmentPollMs = 1000;

    explicit LThObj(QObject *parent = nullptr);
    ~LThObj() override;

    // State run; starts the worker thread (and with it the loop) unless the loop
    // runs. A loop that left by itself (doWork false, cancel) runs anew.
    virtual void start();
    virtual void pause();
    // Starts the pretreatment thread unless it runs.
    virtual void startPretreatment();
    // State cancel. Without a running worker thread nobody is there to report, so
    // the code comes back at once (errorCode()); otherwise the loop emits it with
    // _canceled and this returns 0.
    virtual int cancel();
    // One pass; false ends the loop (state idle) until the next start(). An exception counts as
    // a failed pass that may succeed later: its text goes to the result text and
    // the loop goes on.
    virtual bool doWork(int *first, int *second, QString *resultText);
    // The pretreatment's one-off load; its code goes out with _pretreatment.
    // An exception gives kExceptionCode with its text in resultText.
    virtual int result(QString *resultText);
    virtual int errorCode();

    // Milliseconds of sleep after each pass. With 0 the passes follow each other
    // at once, and a paused worker waits for its next order without polling.
    void setInterval(int ms);
    int interval() const;

    // A copy of the text the last pass or pretreatment left; safe from any thread.
    QString resultText() const;

    // How long stop() waits for a pass under way (kDefaultStopTimeoutMs).
    void setStopTimeout(int ms);

    // Ends the pretreatment and the loop and waits at most the stop time-out for
    // both threads. True when both ended; false when a pass still runs (the loop
    // leaves after it). A later start() runs the loop anew.
    bool stop();

    // stop(), then waits for a pass still under way however long it takes (it is
    // bounded by its own time-outs); for destructors.
    void shutdown();

    int state() const { return m_state.load(); }
    bool pauseAcknowledged() const { return m_pausedAck.load(); }
    bool isLoopRunning() const;
    // For tests: turns the loop has taken, and whether it is blocked until the
    // next order (held without an interval).
    int loopTurnsForTest() const { return m_loopTurns.load(); }
    bool waitingForOrderForTest() const;
    // For tests: passes that had to wait for a one-off load to end.
    int passWaitsForTest() const { return m_passWaits.load(); }

protected:
    // The name of the worker thread, given when it starts (15 bytes kept; the
    // pretreatment thread gets "pre:" in front): the class name by default.
    virtual QString threadName() const;

signals:
    void _quit();
    void _flush();
    void _finished();
    void _faild();
    void _stoped();
    void _canceled(int erroCode);
    void _pretreatment(int erroCode);

public slots:
    // The loop, run on the worker thread when it starts.
    void _thFunc();

private:
    void setResultText(const QString &text);
    friend class LThPretreatment;

    // Sleeps the interval unless stop() wakes it earlier; false when the loop
    // must leave. Without an interval a held loop waits for a change of state.
    bool sleepInterval(int stateSeen);
    void setState(int state);
    // Under m_mutex.
    void startLoopThread();
    // Pretreatment side: waits up to ms for the pause acknowledgement or an abort.
    void waitForAcknowledgement(int ms);
    void runPretreatment();
    void loopLeft();
    void pretreatmentLeft();
    void wakeAll();
    int safeErrorCode();
    // Waits until the flag is clear, at most ms (negative: without limit).
    bool waitCleared(const bool &flag, int ms);
    // Waits for the thread's end; false after ms (negative: without limit).
    bool waitThread(QThread *thread, const bool &running, int ms);
    void clearFlag(bool &flag);

    std::atomic<int> m_state{Idle};
    std::atomic<bool> m_pausedAck{true};
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_pretreatmentAbort{false};
    std::atomic<int> m_interval{0};
    std::atomic<int> m_stopTimeoutMs{kDefaultStopTimeoutMs};
    std::atomic<int> m_loopTurns{0};
    std::atomic<int> m_passWaits{0};

    int m_first = 0;
    int m_second = 0;
    // Passes work on a copy; the text is published under its own lock.
    QString m_resultText;
    mutable std::mutex m_textMutex;

    // Held by a pass and by the pretreatment's load, so that they never overlap.
    std::mutex m_passLock;

    // Wakes sleeps and tells stop() when the loop has left.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_loopActive = false;
    bool m_pretreatmentActive = false;
    bool m_waitingForOrder = false;
    // Between the start of a thread and its finished(): Qt's own wait is invisible
    // to the thread checkers, these make the end of the thread visible to them.
    bool m_threadRunning = false;
    bool m_pretreatmentThreadRunning = false;

    LThPretreatment *m_pretreatment = nullptr;
    QThread *m_pretreatmentThread = nullptr;
    QThread *m_thread = nullptr;
};
