/*
 * Offers reader/writer lock operations on a std::shared_mutex through a lookup by name. One atomic
 * flag, read at each lookup, can hide them all; pointers handed out earlier keep working.
 */
#include "RwLockApi.h"

#include <atomic>
#include <cstring>

namespace platform {
namespace {

std::atomic<bool> g_missing{false};

void initializeSrwLock(SrwLock *)
{
    // The shared mutex is ready once constructed.
}

// Pair this with releaseShared and the exclusive one with releaseExclusive; a shared_mutex must be
// released in the mode it was taken.
void acquireShared(SrwLock *lock)
{
    lock->mutex.lock_shared();
}

void acquireExclusive(SrwLock *lock)
{
    lock->mutex.lock();
}

void releaseShared(SrwLock *lock)
{
    lock->mutex.unlock_shared();
}

void releaseExclusive(SrwLock *lock)
{
    lock->mutex.unlock();
}

struct Entry
{
    const char *name;
    SrwLockFunction function;
};

// Names are compared exactly, including case.
const Entry kFunctions[] = {
    {"InitializeSRWLock", &initializeSrwLock},
    {"AcquireSRWLockShared", &acquireShared},
    {"AcquireSRWLockExclusive", &acquireExclusive},
    {"ReleaseSRWLockShared", &releaseShared},
    {"ReleaseSRWLockExclusive", &releaseExclusive},
};

} // namespace

SrwLockFunction findSrwLockFunction(const char *name)
{
    if (!name || g_missing.load())
        return nullptr;
    for (const Entry &e : kFunctions) {
        if (std::strcmp(e.name, name) == 0)
            return e.function;
    }
    return nullptr;
}

void setSrwLockFunctionsMissingForTest(bool missing)
{
    g_missing.store(missing);
}

} // namespace platform
