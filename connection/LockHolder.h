#pragma once

#include "platform/RwLockApi.h"

#include <memory>
#include <mutex>

namespace vn_common {

// A slim reader/writer lock and whether it was initialised.
struct RWLockObject
{
    platform::SrwLock lock;
    bool initialized = false;
    // The release functions found when it was initialised: a lock taken through
    // them is always given back through them.
    platform::SrwLockFunction acquireShared = nullptr;
    platform::SrwLockFunction acquireExclusive = nullptr;
    platform::SrwLockFunction releaseShared = nullptr;
    platform::SrwLockFunction releaseExclusive = nullptr;
};

// The fallback: one exclusive lock for both modes.
class CLock
{
public:
    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

// The five process-wide lock functions; all set or all empty.
struct SRWLockApi
{
    platform::SrwLockFunction initialize = nullptr;
    platform::SrwLockFunction acquireShared = nullptr;
    platform::SrwLockFunction acquireExclusive = nullptr;
    platform::SrwLockFunction releaseShared = nullptr;
    platform::SrwLockFunction releaseExclusive = nullptr;
};

// A copy of the five functions as they are now.
SRWLockApi CurrentSRWLockApi();

} // namespace vn_common

// Finds the five lock functions; true when all are there, else all are cleared.
bool ResolveSRWLockApi();

// Owns one lock: a reader/writer lock when the functions were found before it was
// built, otherwise an exclusive fallback for its whole life. Copies share the lock.
class LockHolder
{
public:
    LockHolder();
    ~LockHolder();

    bool UsesSRWLock() const { return m_rw != nullptr; }

private:
    friend class LockGuard;
    std::shared_ptr<vn_common::RWLockObject> m_rw;
    std::shared_ptr<vn_common::CLock> m_cs;
};

// Holds a LockHolder's lock for one scope, shared or exclusive. The locks are not
// re-entrant: a thread never takes a lock that it already holds.
class LockGuard
{
public:
    LockGuard(const LockHolder &holder, bool shared);
    ~LockGuard();
    LockGuard(const LockGuard &) = delete;
    LockGuard &operator=(const LockGuard &) = delete;

private:
    LockHolder m_holder;
    bool m_shared;
};
