/*
 * Ends the process without cleanup, or calls a replacement set beforehand. The replacement is
 * copied under the mutex and called after its release, so it may set another one.
 */
#include "ProcessExit.h"

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace platform {
namespace {

std::mutex g_mutex;
ProcessEnder g_ender;

} // namespace

void setProcessEnderForTest(ProcessEnder ender)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_ender = std::move(ender);
}

void endProcessNow(int code)
{
    ProcessEnder ender;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ender = g_ender;
    }
    if (ender) {
        ender(code);
        return;
    }
    std::fflush(nullptr);
    ::_exit(code);
}

} // namespace platform
