#pragma once

#include "connection/NetworkAccessManager.h"

#include <memory>
#include <mutex>

// The request object a cache owns, shared with the passes that run on other
// threads: a pass copies the pointer and keeps the object alive for its exchange
// even when the cache releases it meanwhile.
class RequestObjectSlot
{
public:
    // Makes the object unless there is one.
    void ensure()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_object)
            m_object = std::make_shared<NetworkAccessManager>(false, nullptr);
    }

    // The object, or none after release().
    std::shared_ptr<NetworkAccessManager> get() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_object;
    }

    // Drops the cache's reference; the object goes outside the lock.
    void release()
    {
        std::shared_ptr<NetworkAccessManager> dropped;
        std::lock_guard<std::mutex> lock(m_lock);
        dropped.swap(m_object);
    }

private:
    mutable std::mutex m_lock;
    std::shared_ptr<NetworkAccessManager> m_object;
};
