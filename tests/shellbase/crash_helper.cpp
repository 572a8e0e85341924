// Child process of tst_crashreport:
//   shellbase_crash_helper crash <kind> <secret>   kind: segv abort terminate bus fpe ill traced
//   shellbase_crash_helper exit <code>
#include "platform/CrashReport.h"
#include "platform/ProcessExit.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace {

struct PrintsOnDestruction
{
    ~PrintsOnDestruction() { std::printf("destructor"); }
};
PrintsOnDestruction g_printsOnDestruction;

int crash(const std::string &kind, const char *secret)
{
    // The password lives on the heap and the stack when the process dies.
    const std::string onHeap = std::string("pw=") + secret;
    char onStack[128];
    std::snprintf(onStack, sizeof(onStack), "pw=%s", secret);
    volatile char sink = onHeap[0] + onStack[0];
    (void)sink;

    if (kind == "traced")
        platform::setDebuggerCheckForTest([] { return true; });
    if (!platform::installCrashReport())
        return 3;
    if (kind == "segv" || kind == "traced") {
        // Read through a volatile pointer: the compiler cannot see the address,
        // so the write stays a real fault (and no bounds warning in Release).
        int *volatile target = reinterpret_cast<int *>(static_cast<uintptr_t>(0x10));
        *target = 1;
    }
    else if (kind == "abort")
        std::abort();
    else if (kind == "terminate")
        throw std::runtime_error(onHeap);
    else if (kind == "bus")
        std::raise(SIGBUS);
    else if (kind == "fpe")
        std::raise(SIGFPE);
    else if (kind == "ill")
        std::raise(SIGILL);
    return 4; // not reached for a known kind
}

int endAtOnce(int code)
{
    std::atexit([] { std::printf("atexit"); });
    std::thread busy([] { std::this_thread::sleep_for(std::chrono::seconds(30)); });
    std::printf("before-exit"); // stays in the stdio buffer of a pipe
    platform::endProcessNow(code);
    busy.join();
    return 5;
}

} // namespace

int main(int argc, char **argv)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (argc == 4 && std::strcmp(argv[1], "crash") == 0)
        return crash(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "exit") == 0)
        return endAtOnce(std::atoi(argv[2]));
    return 2;
}
