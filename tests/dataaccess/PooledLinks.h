#pragma once

// Starts the pooled links of the connection layer against a CafeFixture, for
// the caches' tests, and resets them afterwards.

#include "connection/LockHolder.h"
#include "connection/NetWork.h"
#include "connection/NetWorkImp.h"
#include "connection/NetWorkMgr.h"

class PooledLinks
{
public:
    static void configure()
    {
        ResolveSRWLockApi();
        // The server list is read once per start and keepalives are rare, so the
        // request logs hold what the test itself sent.
        NetWorkMgr::SetTimingForTest(50, 3600000);
        NetWorkImp::SetKeepaliveIntervalForTest(60000);
    }

    PooledLinks() = default;
    PooledLinks(const PooledLinks &) = delete;
    PooledLinks &operator=(const PooledLinks &) = delete;
    ~PooledLinks() { stop(); }

    bool start()
    {
        m_started = NetWorkInit() == 0;
        return m_started && NetWorkWaitReady(10000) == 0;
    }

    void stop()
    {
        if (m_started)
            NetWorkMgr::Instance().ResetForTest();
        m_started = false;
    }

private:
    bool m_started = false;
};
