#pragma once

// The pooled links of the connection layer (NetWorkMgr) in tests: fast start-up
// timing, a start against the settings' console server that is reset afterwards,
// and a session guard that ends the manager's run before the peers go.
// Header-only: a test that uses it links blconnection.

#include "common/Waits.h"

#include "connection/LockHolder.h"
#include "connection/NetWork.h"
#include "connection/NetWorkImp.h"
#include "connection/NetWorkMgr.h"

// Ends the manager's run (and forgets its links) when it goes; declared after the
// peers, so that it goes before them.
struct ManagerSession
{
    ManagerSession() = default;
    ManagerSession(const ManagerSession &) = delete;
    ManagerSession &operator=(const ManagerSession &) = delete;
    ~ManagerSession() { NetWorkMgr::Instance().ResetForTest(); }
};

class PooledLinks
{
public:
    // Once per test program. The server list is read once per start and
    // keepalives are rare, so the request logs hold what the test itself sent.
    static void configure()
    {
        ResolveSRWLockApi();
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
        return m_started && NetWorkWaitReady(kLoadedWaitMs) == 0;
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
