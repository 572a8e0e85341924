/*
 * Builds a waitable event from a flag, a mutex and a condition variable. The flag carries the
 * signal, so a set before the wait is not lost; the condition variable merely wakes threads to
 * look at it again. Repeated sets before a wait count as one.
 */
#include "Event.h"

#include <chrono>

namespace platform {

Event::Event(bool manualReset, bool initiallySet)
    : m_manualReset(manualReset)
    , m_set(initiallySet)
{
}

void Event::set()
{
    {
        // The flag changes under the mutex; otherwise a waiter could test it, miss the change and
        // then sleep through the notification.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
    }
    if (m_manualReset)
        m_cond.notify_all();
    else
        m_cond.notify_one();
}

void Event::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool Event::isSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_set;
}

bool Event::wait(std::int64_t timeoutMs)
{
    // Steady clock: a change of the wall clock neither shortens nor stretches the wait.
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate absorbs spurious wake-ups and is tested before sleeping, so an event already
    // set returns true even with a timeout of 0.
    if (!m_cond.wait_until(lock, deadline, [this] { return m_set; }))
        return false;
    // Cleared under the lock that saw it set, so two waiters cannot both consume one signal.
    if (!m_manualReset)
        m_set = false;
    return true;
}

} // namespace platform
