#pragma once

#include <mutex>
#include <utility>

// What a pool thread's read of a web reply hands to the GUI thread. The read
// puts its result here and its QFutureWatcher<void>'s finished() has the GUI
// thread take it: the future itself carries nothing, because ThreadSanitizer
// cannot see the locks inside Qt's future and would call the hand-over a race.
// One object per read, shared by the job and the GUI thread's handler.
template <typename T>
class ReadResult
{
public:
    // On the reading thread, once, as its last step.
    void put(T value)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_value = std::move(value);
    }

    // On the GUI thread, once the read has finished.
    T take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::move(m_value);
    }

private:
    std::mutex m_lock;
    T m_value; // under m_lock
};
