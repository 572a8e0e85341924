#pragma once

#include <QString>
#include <QtGlobal>

#include <thread>

namespace platform {
class Event;
}

namespace vn_common {

// Runs a periodic worker on a thread of its own: OnStart, then OnTimer after
// each interval until the stop event is signalled or a hook returns false, then
// OnStop. Start and Stop belong to one controlling thread, never the worker.
// A subclass sets the stop event and the interval before Start, and calls Stop
// in its own destructor so that the hooks never run on a half-destroyed object.
class ThreadEx
{
public:
    ThreadEx();
    virtual ~ThreadEx();
    ThreadEx(const ThreadEx &) = delete;
    ThreadEx &operator=(const ThreadEx &) = delete;

    // True when a thread was started; false while one is recorded (even one that
    // has already ended by itself) or when it cannot be created.
    bool Start();

    // Signals the stop event and waits for the thread; closes an owned event.
    void Stop();

    // The thread body; returns the thread's exit code.
    virtual int Run();

    static int ThreadProc(ThreadEx *self);

    quint32 Interval() const { return m_interval; }

protected:
    virtual bool OnStart();
    virtual bool OnTimer();
    virtual void OnStop();

    // A new manual-reset, unsignalled event that Stop closes.
    void CreateStopEvent();
    // An event of the caller's; with owned set, Stop closes it. Replaces an owned one.
    void SetStopEvent(platform::Event *event, bool owned);
    void SetInterval(quint32 ms) { m_interval = ms; }
    // The name the thread gets when it starts (15 bytes kept); "ThreadEx" by default.
    void SetThreadName(const QString &name) { m_threadName = name; }

private:
    void dropStopEvent();

    std::thread m_thread;
    platform::Event *m_stopEvent = nullptr;
    bool m_ownsEvent = false;
    quint32 m_interval = 1000;
    QString m_threadName = QStringLiteral("ThreadEx");
};

} // namespace vn_common
