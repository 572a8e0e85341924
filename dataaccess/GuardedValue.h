#pragma once

#include <mutex>
#include <utility>

// A table that a cache shares between threads, with its own lock: readers take a
// copy or run a look-up under the lock, a refresh builds the new table aside and
// swaps it in. The lock is held for one copy, look-up or swap only, never across
// a network exchange; the value swapped out is released after the lock.
template <typename T>
class GuardedValue
{
public:
    // A copy (Qt containers share their data, so this is cheap).
    T get() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_value;
    }

    // Puts value in place; the previous value goes when the call returns.
    void set(T value)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            std::swap(m_value, value);
        }
    }

    void clear() { set(T()); }

    // Runs f(const T &) under the lock: a look-up without copying the table.
    template <typename F>
    auto read(F &&f) const -> decltype(f(std::declval<const T &>()))
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return f(m_value);
    }

    // Runs f(T &) under the lock: a change in place (one row appended).
    template <typename F>
    auto update(F &&f) -> decltype(f(std::declval<T &>()))
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return f(m_value);
    }

private:
    mutable std::mutex m_lock;
    T m_value;
};
