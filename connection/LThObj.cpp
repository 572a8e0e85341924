#include "LThObj.h"

#include "LThPretreatment.h"

#include "platform/ThreadName.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

namespace {

QString exceptionText()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace

LThObj::LThObj(QObject *parent)
    : QObject(parent)
{
    m_pretreatmentThread = new QThread;
    m_pretreatment = new LThPretreatment(this, m_pretreatmentThread);
    m_pretreatment->moveToThread(m_pretreatmentThread);
    connect(m_pretreatmentThread, &QThread::started, m_pretreatment, &LThPretreatment::_thFunc,
            Qt::DirectConnection);
    connect(m_pretreatmentThread, &QThread::finished, m_pretreatment,
            [this] { clearFlag(m_pretreatmentThreadRunning); }, Qt::DirectConnection);

    m_thread = new QThread;
    // A worker with a parent must stay with its parent's thread; the direct
    // connection still runs its loop on the worker thread.
    if (!parent)
        moveToThread(m_thread);
    connect(m_thread, &QThread::started, this, &LThObj::_thFunc, Qt::DirectConnection);
    connect(m_thread, &QThread::finished, this, [this] { clearFlag(m_threadRunning); }, Qt::DirectConnection);
}

LThObj::~LThObj()
{
    shutdown();
    delete m_pretreatment;
    delete m_pretreatmentThread;
    delete m_thread;
}

void LThObj::start()
{
    setState(Run);
    m_quit.store(false);
    if (!m_thread)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_loopActive)
            return;
        if (!m_thread->isRunning()) {
            startLoopThread();
            return;
        }
    }
    // The loop left by itself (doWork gave false, or a cancel) and its thread
    // idles in Qt's event loop: end that thread and start it anew, or the state
    // would say run while nothing runs. Never from the worker's own thread,
    // which cannot wait for its own end.
    if (QThread::currentThread() == m_thread)
        return;
    m_thread->quit();
    waitThread(m_thread, m_threadRunning, -1); // leaving an idle event loop takes no time
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_loopActive && !m_thread->isRunning())
        startLoopThread();
}

void LThObj::startLoopThread()
{
    m_thread->setObjectName(platform::threadName(threadName()));
    m_loopActive = true;
    m_threadRunning = true;
    m_thread->start();
}

void LThObj::pause()
{
    setState(Pause);
}

void LThObj::setState(int state)
{
    // Under the lock: a loop that waits for a new order with an interval of 0
    // must not miss it.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.store(state);
    m_wake.notify_all();
}

void LThObj::startPretreatment()
{
    if (!m_pretreatmentThread)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    // A pretreatment that has reported is only leaving: wait for its end (it
    // takes no time) and start anew, so that a request right after a report
    // is not lost.
    if (m_pretreatmentThread->isRunning()) {
        if (!m_pretreatment->reported.load() || QThread::currentThread() == m_pretreatmentThread)
            return;
        lock.unlock();
        waitThread(m_pretreatmentThread, m_pretreatmentThreadRunning, -1);
        lock.lock();
        if (m_pretreatmentThread->isRunning())
            return;
    }
    m_pretreatment->reported.store(false);
    m_pretreatmentThread->setObjectName(platform::threadName(QStringLiteral("pre:") + threadName()));
    m_pretreatmentAbort.store(false);
    m_pretreatmentActive = true;
    m_pretreatmentThreadRunning = true;
    m_pretreatmentThread->start();
}

int LThObj::cancel()
{
    setState(Cancel);
    if (!m_thread || !m_thread->isRunning())
        return safeErrorCode();
    return 0;
}

QString LThObj::threadName() const
{
    return QString::fromLatin1(metaObject()->className());
}

bool LThObj::doWork(int *, int *, QString *)
{
    return true;
}

int LThObj::result(QString *resultText)
{
    if (resultText)
        *resultText = QStringLiteral("success");
    return 0;
}

int LThObj::errorCode()
{
    return 0;
}

void LThObj::setInterval(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_interval.store(ms);
    m_wake.notify_all();
}

int LThObj::interval() const
{
    return m_interval.load();
}

void LThObj::setStopTimeout(int ms)
{
    m_stopTimeoutMs.store(ms);
}

bool LThObj::isLoopRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loopActive;
}

bool LThObj::stop()
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, m_stopTimeoutMs.load()));
    const auto remaining = [&deadline] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        return int(std::max<qint64>(0, left.count()));
    };

    m_pretreatmentAbort.store(true);
    wakeAll();
    const bool done = waitCleared(m_pretreatmentActive, remaining())
                      && waitThread(m_pretreatmentThread, m_pretreatmentThreadRunning, remaining());

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit.store(true);
        m_wake.notify_all();
    }
    if (m_thread)
        m_thread->quit(); // also when the loop has not reached exec() yet
    const bool loopDone = waitCleared(m_loopActive, remaining())
                          && waitThread(m_thread, m_threadRunning, remaining());
    return done && loopDone;
}

void LThObj::shutdown()
{
    if (stop())
        return;
    // Freeing the worker under a running pass would be a use after free: wait for
    // the pass, which its own time-outs bound.
    waitCleared(m_pretreatmentActive, -1);
    waitThread(m_pretreatmentThread, m_pretreatmentThreadRunning, -1);
    waitCleared(m_loopActive, -1);
    if (m_thread)
        m_thread->quit();
    waitThread(m_thread, m_threadRunning, -1);
}

void LThObj::_thFunc()
{
    while (!m_quit.load()) {
        const int state = m_state.load();
        if (state == Run) {
            m_pausedAck.store(false);
            bool goOn = true;
            QString text = resultText();
            {
                // A pretreatment that took a stale pause acknowledgement for a
                // pause holds this: its load never runs beside a pass.
                std::unique_lock<std::mutex> pass(m_passLock, std::try_to_lock);
                if (!pass.owns_lock()) {
                    ++m_passWaits;
                    pass.lock();
                }
                try {
                    goOn = doWork(&m_first, &m_second, &text);
                } catch (...) {
                    // A failed pass: the next may succeed, as after a failed exchange.
                    text = exceptionText();
                }
            }
            setResultText(text);
            if (!goOn) {
                m_state.store(Idle);
                break;
            }
        } else if (state == Pause) {
            if (!m_pausedAck.load()) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_pausedAck.store(true);
                    m_wake.notify_all();
                }
                emit _stoped();
            }
        } else if (state == Cancel) {
            emit _canceled(safeErrorCode());
            break;
        }
        if (!sleepInterval(state))
            break;
    }
    loopLeft();
}

bool LThObj::waitingForOrderForTest() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waitingForOrder;
}

bool LThObj::sleepInterval(int stateSeen)
{
    ++m_loopTurns;
    std::unique_lock<std::mutex> lock(m_mutex);
    const int ms = m_interval.load();
    if (ms > 0) {
        m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_quit.load(); });
    } else if (stateSeen == Run) {
        // Passes back to back, as asked.
        lock.unlock();
        std::this_thread::yield();
    } else {
        // Held without an interval: nothing happens until the next order.
        m_waitingForOrder = true;
        m_wake.wait(lock, [this, stateSeen] {
            return m_quit.load() || m_state.load() != stateSeen || m_interval.load() > 0;
        });
        m_waitingForOrder = false;
    }
    return !m_quit.load();
}

void LThObj::runPretreatment()
{
    if (m_state.load() != Cancel) {
        while (!m_pausedAck.load() && !m_pretreatmentAbort.load()) {
            pause();
            waitForAcknowledgement(kPretreatmentPollMs);
        }
        if (!m_pretreatmentAbort.load()) {
            int code = kExceptionCode;
            QString text = resultText();
            {
                // The acknowledgement may be stale (the owner resumed the passes
                // since): a pass that begins now waits for the load.
                std::lock_guard<std::mutex> pass(m_passLock);
                try {
                    code = result(&text);
                } catch (...) {
                    text = exceptionText();
                }
            }
            setResultText(text);
            m_pretreatment->reported.store(true);
            emit _pretreatment(code);
        }
    }
}

void LThObj::waitForAcknowledgement(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms),
                    [this] { return m_pausedAck.load() || m_pretreatmentAbort.load(); });
}

void LThObj::loopLeft()
{
    // Notified under the lock: once stop() sees the flag, this thread no longer
    // touches the condition variable, which may go with the worker.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loopActive = false;
    m_wake.notify_all();
}

void LThObj::pretreatmentLeft()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pretreatmentActive = false;
    m_wake.notify_all();
}

void LThObj::wakeAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.notify_all();
}

int LThObj::safeErrorCode()
{
    try {
        return errorCode();
    } catch (...) {
        return kExceptionCode;
    }
}

bool LThObj::waitThread(QThread *thread, const bool &running, int ms)
{
    if (!thread)
        return true;
    if (!waitCleared(running, ms))
        return false;
    return ms < 0 ? thread->wait() : thread->wait(unsigned(ms));
}

void LThObj::clearFlag(bool &flag)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    flag = false;
    m_wake.notify_all();
}

bool LThObj::waitCleared(const bool &flag, int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (ms < 0) {
        m_wake.wait(lock, [&flag] { return !flag; });
        return true;
    }
    return m_wake.wait_for(lock, std::chrono::milliseconds(ms), [&flag] { return !flag; });
}

QString LThObj::resultText() const
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_resultText;
}

void LThObj::setResultText(const QString &text)
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    m_resultText = text;
}
