#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// A signal that threads wait on. A manual-reset event stays set until reset();
// an auto-reset event lets one waiter through and resets itself.
class Event
{
public:
    explicit Event(bool manualReset = true, bool initiallySet = false);
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;

    void set();
    void reset();
    bool isSet() const;

    // True when the event was signalled, false after timeoutMs (negative counts as 0).
    bool wait(std::int64_t timeoutMs);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    const bool m_manualReset;
    bool m_set;
};

} // namespace platform
