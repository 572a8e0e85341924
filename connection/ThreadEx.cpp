/*
 * Runs overridable hooks on a worker thread, using one event both as the interval timer and as the
 * stop signal. The controlling thread sets the event, starts the worker, and later signals and
 * joins it. Without an event, Run ends at once and no hook is called.
 */
#include "ThreadEx.h"

#include "platform/Event.h"
#include "platform/ThreadName.h"

#include <system_error>

namespace vn_common {

ThreadEx::ThreadEx() = default;

ThreadEx::~ThreadEx()
{
    Stop();
    // Stop returns early when no thread is recorded, which can leave an owned event to delete.
    dropStopEvent();
}

bool ThreadEx::Start()
{
    if (m_thread.joinable())
        return false;
    try {
        m_thread = std::thread(&ThreadEx::ThreadProc, this);
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void ThreadEx::Stop()
{
    if (!m_thread.joinable())
        return;
    if (m_stopEvent)
        m_stopEvent->set();
    m_thread.join();
    // Only after the join, since the worker waits on this event. Another Start then needs a new
    // event first.
    if (m_stopEvent && m_ownsEvent)
        dropStopEvent();
}

int ThreadEx::ThreadProc(ThreadEx *self)
{
    if (!self)
        return 0;
    platform::setCurrentThreadName(self->m_threadName);
    return self->Run();
}

int ThreadEx::Run()
{
    if (!m_stopEvent)
        return 0;
    // A refused start also skips OnStop.
    if (!OnStart())
        return 0;
    while (!m_stopEvent->wait(m_interval)) {
        if (!OnTimer())
            break;
    }
    OnStop();
    return 0;
}

bool ThreadEx::OnStart()
{
    return true;
}

bool ThreadEx::OnTimer()
{
    return true;
}

void ThreadEx::OnStop()
{
}

void ThreadEx::CreateStopEvent()
{
    SetStopEvent(new platform::Event(true, false), true);
}

void ThreadEx::SetStopEvent(platform::Event *event, bool owned)
{
    // Setting the same event again must not delete it.
    if (event != m_stopEvent)
        dropStopEvent();
    m_stopEvent = event;
    m_ownsEvent = owned && event;
}

void ThreadEx::dropStopEvent()
{
    if (m_ownsEvent)
        delete m_stopEvent;
    m_stopEvent = nullptr;
    m_ownsEvent = false;
}

} // namespace vn_common
