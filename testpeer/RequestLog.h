#pragma once

#include "Request.h"

#include <QVector>

#include <condition_variable>
#include <mutex>

namespace testpeer {

// Every request a peer received, in arrival order; shared by its connection threads.
class RequestLog
{
public:
    void append(const Request &request);
    QVector<Request> all() const;
    QVector<Request> matching(const RequestMatch &match) const;
    void clear();
    // Waits until at least `count` logged requests satisfy `match` (all when empty),
    // at most timeoutMs. True when they are there.
    bool waitFor(int count, const RequestMatch &match, int timeoutMs) const;

private:
    int countLocked(const RequestMatch &match) const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QVector<Request> m_requests;
};

} // namespace testpeer
