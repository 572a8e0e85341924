/*
 * Wraps the system's slim reader/writer lock, with a mutex as fallback, behind a scope guard.
 * ResolveSRWLockApi() looks up five functions and publishes them in process-wide slots; a
 * LockHolder reads the slots once, when it is built, and settles on one of the two locks.
 * LockGuard then follows that choice, so the functions must be resolved before the holders that
 * are to use them are built.
 */
#include "LockHolder.h"

#include <atomic>

namespace {

struct Slots
{
    std::atomic<platform::SrwLockFunction> initialize{nullptr};
    std::atomic<platform::SrwLockFunction> acquireShared{nullptr};
    std::atomic<platform::SrwLockFunction> acquireExclusive{nullptr};
    std::atomic<platform::SrwLockFunction> releaseShared{nullptr};
    std::atomic<platform::SrwLockFunction> releaseExclusive{nullptr};
};

Slots g_slots;

// These are five separate stores, not one step: a reader in between can see some slots still
// empty, which the complete() check in LockHolder's constructor turns into the fallback.
void store(const vn_common::SRWLockApi &api)
{
    g_slots.initialize.store(api.initialize);
    g_slots.acquireShared.store(api.acquireShared);
    g_slots.acquireExclusive.store(api.acquireExclusive);
    g_slots.releaseShared.store(api.releaseShared);
    g_slots.releaseExclusive.store(api.releaseExclusive);
}

bool complete(const vn_common::SRWLockApi &api)
{
    return api.initialize && api.acquireShared && api.acquireExclusive && api.releaseShared
        && api.releaseExclusive;
}

} // namespace

namespace vn_common {

SRWLockApi CurrentSRWLockApi()
{
    SRWLockApi api;
    api.initialize = g_slots.initialize.load();
    api.acquireShared = g_slots.acquireShared.load();
    api.acquireExclusive = g_slots.acquireExclusive.load();
    api.releaseShared = g_slots.releaseShared.load();
    api.releaseExclusive = g_slots.releaseExclusive.load();
    return api;
}

} // namespace vn_common

// Looks the functions up on every call: once found they stay found in a real run,
// and a test that makes them missing sees the slots cleared.
bool ResolveSRWLockApi()
{
    vn_common::SRWLockApi api;
    api.initialize = platform::findSrwLockFunction("InitializeSRWLock");
    api.acquireShared = platform::findSrwLockFunction("AcquireSRWLockShared");
    api.acquireExclusive = platform::findSrwLockFunction("AcquireSRWLockExclusive");
    api.releaseShared = platform::findSrwLockFunction("ReleaseSRWLockShared");
    api.releaseExclusive = platform::findSrwLockFunction("ReleaseSRWLockExclusive");
    if (!complete(api)) {
        // A partial set is of no use, since a lock needs its matching release. Holders built from
        // here on use the mutex, while older ones keep the functions they copied.
        store(vn_common::SRWLockApi());
        return false;
    }
    store(api);
    return true;
}

LockHolder::LockHolder()
{
    const vn_common::SRWLockApi api = vn_common::CurrentSRWLockApi();
    if (complete(api)) {
        m_rw = std::make_shared<vn_common::RWLockObject>();
        api.initialize(&m_rw->lock);
        m_rw->acquireShared = api.acquireShared;
        m_rw->acquireExclusive = api.acquireExclusive;
        m_rw->releaseShared = api.releaseShared;
        m_rw->releaseExclusive = api.releaseExclusive;
        m_rw->initialized = true;
    } else {
        m_cs = std::make_shared<vn_common::CLock>();
    }
}

LockHolder::~LockHolder() = default;

// The guard keeps its own copy of the holder, which shares the lock and keeps it alive until the
// release.
LockGuard::LockGuard(const LockHolder &holder, bool shared)
    : m_holder(holder)
    , m_shared(shared)
{
    if (vn_common::RWLockObject *rw = m_holder.m_rw.get()) {
        if (rw->initialized)
            (m_shared ? rw->acquireShared : rw->acquireExclusive)(&rw->lock);
    } else if (m_holder.m_cs) {
        // The mutex has no shared mode: with it, two shared guards exclude each other too.
        m_holder.m_cs->Enter();
    }
}

LockGuard::~LockGuard()
{
    if (vn_common::RWLockObject *rw = m_holder.m_rw.get()) {
        // m_shared is set at construction and not changed after, so the release matches the mode
        // in which the lock was taken.
        if (rw->initialized)
            (m_shared ? rw->releaseShared : rw->releaseExclusive)(&rw->lock);
    } else if (m_holder.m_cs) {
        m_holder.m_cs->Leave();
    }
}
