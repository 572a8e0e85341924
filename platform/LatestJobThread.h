#pragma once

#include "ThreadName.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

// A thread of its own that works off the latest job it was given: one job at a
// time; a job that comes while one runs waits, and a newer one replaces it. The
// result is kept under our lock, then the done callback runs on the thread;
// the owner takes the result on its own thread, so that it never crosses
// threads inside Qt's event queue, where ThreadSanitizer cannot follow it.
// The thread starts with the first job. Stopping drops a waiting job and waits
// for the one under way.
template <typename Job, typename Result>
class LatestJobThread
{
public:
    using Run = std::function<Result(const Job &)>;
    using Done = std::function<void()>;

    LatestJobThread(QString name, Run run, Done done)
        : m_name(std::move(name))
        , m_run(std::move(run))
        , m_done(std::move(done))
    {
    }
    ~LatestJobThread() { stop(); }

    LatestJobThread(const LatestJobThread &) = delete;
    LatestJobThread &operator=(const LatestJobThread &) = delete;

    // From the owner's thread only, as are stop() and the destructor.
    void post(Job job)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stop)
                return;
            m_next = std::move(job);
            m_hasNext = true;
        }
        if (!m_thread.joinable())
            m_thread = std::thread(&LatestJobThread::loop, this);
        m_wake.notify_all();
    }

    // The latest result, once: false when none is waiting (a later result
    // replaces one not yet taken).
    bool take(Result &result)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_hasResult)
            return false;
        result = std::move(m_result);
        m_result = Result();
        m_hasResult = false;
        return true;
    }

    // Ends the thread; no job runs afterwards.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
            m_hasNext = false;
            m_next = Job();
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // Test seam: while held, a job waits on the thread before it is run;
    // stopping ends it unrun.
    void setHeldForTest(bool held)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_held = held;
        }
        m_wake.notify_all();
    }
    bool isHoldingForTest() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_holding;
    }

private:
    void loop()
    {
        setCurrentThreadName(m_name);
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                m_wake.wait(lock, [this] { return m_stop || m_hasNext; });
                if (m_stop)
                    return;
                job = std::move(m_next);
                m_next = Job();
                m_hasNext = false;
                m_holding = m_held;
                m_wake.wait(lock, [this] { return m_stop || !m_held; });
                m_holding = false;
                if (m_stop)
                    return;
            }
            Result result = m_run(job);
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_result = std::move(result);
                m_hasResult = true;
            }
            if (m_done)
                m_done();
        }
    }

    const QString m_name;
    const Run m_run;
    const Done m_done;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    Job m_next;               // under the lock
    bool m_hasNext = false;   // under the lock
    bool m_stop = false;      // under the lock
    Result m_result;          // under the lock
    bool m_hasResult = false; // under the lock
    bool m_held = false;      // under the lock
    bool m_holding = false;   // under the lock
    std::thread m_thread;
};

} // namespace platform
