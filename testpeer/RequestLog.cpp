#include "RequestLog.h"

#include <chrono>

namespace testpeer {

void RequestLog::append(const Request &request)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.append(request);
    }
    m_changed.notify_all();
}

QVector<Request> RequestLog::all() const
{
    // A vector of its own: one sharing the log's block would be detached or
    // grown in place by the peer's next append, a hand-over the thread checker
    // cannot follow (Qt tests the share count with a relaxed load).
    return matching({});
}

QVector<Request> RequestLog::matching(const RequestMatch &match) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QVector<Request> out;
    for (const Request &r : m_requests) {
        if (!match || match(r))
            out.append(r);
    }
    return out;
}

void RequestLog::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

int RequestLog::countLocked(const RequestMatch &match) const
{
    int n = 0;
    for (const Request &r : m_requests) {
        if (!match || match(r))
            ++n;
    }
    return n;
}

bool RequestLog::waitFor(int count, const RequestMatch &match, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return countLocked(match) >= count; });
}

} // namespace testpeer
