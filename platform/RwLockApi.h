#pragma once

#include <shared_mutex>

// The slim reader/writer lock functions, looked up by name at run time as the
// lock code of the connection layer expects them.
namespace platform {

struct SrwLock
{
    std::shared_mutex mutex;
};

using SrwLockFunction = void (*)(SrwLock *);

// One of "InitializeSRWLock", "AcquireSRWLockShared", "AcquireSRWLockExclusive",
// "ReleaseSRWLockShared", "ReleaseSRWLockExclusive"; null for any other name,
// or for all of them while they are made missing.
SrwLockFunction findSrwLockFunction(const char *name);

// Makes the lookup find nothing (true) or find the functions again (false).
void setSrwLockFunctionsMissingForTest(bool missing);

} // namespace platform
