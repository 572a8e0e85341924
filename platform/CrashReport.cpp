/*
 * Writes a text report when the process dies from a fatal signal or std::terminate, then lets it
 * die by the default action. Installing prepares what a handler may not do itself: the UTC offset,
 * the unwinder and a spare stack. Both entry points pass enterReport, which admits one thread,
 * then the debugger check, then writeReport, and finish in endWithDefaultAction. Code reachable
 * from the handlers must neither allocate nor take locks, because the crash may have interrupted
 * malloc or a lock holder; hence the hand-written output and date code.
 */
#include "CrashReport.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <typeinfo>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 64;

// Null selects isDebuggerAttached. Atomic because a handler on any thread may read it.
std::atomic<DebuggerCheck> g_debuggerCheck{nullptr};
std::atomic<long> g_utcOffset{0};    // seconds east of UTC when installed
// 0 means that no thread is reporting yet; kernel thread ids are positive, so it cannot clash with
// a real one.
std::atomic<long> g_handlingThread{0}; // thread that writes the report

// Handlers run here when the main thread's own stack is exhausted. Large buffers in the reporting
// path would eat into this space, which is why the read buffer is static.
alignas(16) char g_altStack[64 * 1024];
char g_readBuffer[4096];              // used only by the one reporting thread

// Text output without allocation or stdio.
class Writer
{
public:
    explicit Writer(int fd) : m_fd(fd) {}

    Writer &text(const char *s) { return bytes(s, std::strlen(s)); }

    Writer &bytes(const char *data, size_t size)
    {
        // write may take only part of the data or be interrupted, so the loop continues with the
        // remainder. Any other failure drops the rest of this piece without a message, as there is
        // nowhere to report it.
        while (m_fd >= 0 && size > 0) {
            const ssize_t n = ::write(m_fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return *this;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return *this;
    }

    Writer &number(long long value, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        // Negating in unsigned arithmetic also works for the smallest long long, whose positive
        // value does not fit the signed type.
        unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value)
                                        : static_cast<unsigned long long>(value);
        // Digits are collected from the lowest up and written in reverse. The do loop gives 0 its
        // one digit, and minDigits pads with zeros: 7 with 2 becomes 07. minDigits must not exceed
        // the 24 places of the buffer.
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0 || n < minDigits);
        if (negative)
            text("-");
        while (n > 0)
            bytes(&digits[--n], 1);
        return *this;
    }

    Writer &hex(uintptr_t value)
    {
        // Two digits per byte hold the largest value; 0 is written as 0x0.
        char digits[2 * sizeof(uintptr_t)];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value > 0);
        text("0x");
        while (n > 0)
            bytes(&digits[--n], 1);
        return *this;
    }

private:
    int m_fd;
};

// Fills a buffer without allocation; the name is short and fixed in form.
class NameBuilder
{
public:
    void text(const char *s)
    {
        // Text that does not fit is cut, keeping one place for the terminator. The report name
        // needs 36 of the 63 usable characters.
        while (*s && m_size + 1 < sizeof(m_buf))
            m_buf[m_size++] = *s++;
        m_buf[m_size] = '\0';
    }

    void number(long long value, int digits)
    {
        char tmp[24];
        // Writes exactly the given number of digits, padding with zeros and dropping higher
        // digits: 5 with 2 gives 05. The value must not be negative, and digits may be at most 23.
        for (int i = digits - 1; i >= 0; --i) {
            tmp[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        tmp[digits] = '\0';
        text(tmp);
    }

    const char *c_str() const { return m_buf; }

private:
    char m_buf[64] = {};
    size_t m_size = 0;
};

struct CivilTime
{
    long long year;
    unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
CivilTime civilFromSeconds(long long seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division truncates toward zero, so times before 1970 need one day borrowed. Second -1 gives
    // day 0 and rest -1, which becomes day -1 and rest 86399, or 23:59:59 on 1969-12-31.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Moves day 0 to 0000-03-01, so that a leap day falls at the end of a counted year. For
    // 1970-03-01, day 59 becomes 719527: era 4, day 135139 of the era, year 370 of the era and day
    // 0 of that year, giving month 3, day 1 and 1600 + 370 = 1970.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    CivilTime t{};
    t.day = doy - (153 * mp + 2) / 5 + 1;
    t.month = mp < 10 ? mp + 3 : mp - 9;
    // January and February still belong to the year that began the previous March, so they get one
    // more. For 1970-01-01 the era year is 369 and the month 1: 369 + 1600 + 1 = 1970.
    t.year = static_cast<long long>(yoe) + era * 400 + (t.month <= 2 ? 1 : 0);
    t.hour = static_cast<unsigned>(rest / 3600);
    t.minute = static_cast<unsigned>(rest / 60 % 60);
    t.second = static_cast<unsigned>(rest % 60);
    return t;
}

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

long currentThreadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

void copyFile(const char *path, Writer &out)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Read piece by piece until the end, since files under /proc do not announce their size. A
    // file that cannot be opened adds nothing to the report.
    for (;;) {
        const ssize_t n = ::read(fd, g_readBuffer, sizeof(g_readBuffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.bytes(g_readBuffer, static_cast<size_t>(n));
    }
    ::close(fd);
}

// siginfo is null for std::terminate.
void writeReport(int sig, const siginfo_t *info)
{
    const CivilTime t = civilFromSeconds(static_cast<long long>(::time(nullptr)) + g_utcOffset.load());
    NameBuilder name;
    name.text("Dump/blassistant-");
    name.number(t.year, 4);
    name.number(t.month, 2);
    name.number(t.day, 2);
    name.text("-");
    name.number(t.hour, 2);
    name.number(t.minute, 2);
    name.number(t.second, 2);
    name.text(".dmp");

    // An existing folder is fine; any other failure ends the report here, and the caller still
    // ends the process.
    if (::mkdir("Dump", 0755) != 0 && errno != EEXIST)
        return;
    // O_NOFOLLOW refuses a symbolic link in place of the report file, and O_TRUNC replaces a
    // report of the same second. A newly created file is readable and writable by its owner alone.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;

    Writer out(fd);
    out.text("blassistant crash report\npid: ").number(::getpid());
    out.text("\nthread: ").number(currentThreadId()).text("\n");
    if (info) {
        out.text("signal: ").number(sig).text(" ").text(signalName(sig));
        out.text("\ncode: ").number(info->si_code);
        out.text("\nfault address: ").hex(reinterpret_cast<uintptr_t>(info->si_addr)).text("\n");
    } else {
        out.text("reason: std::terminate\nexception type: ");
        // Null when terminate was reached without a current exception. The name stays in its
        // mangled form, as demangling would allocate.
        const std::type_info *type = abi::__cxa_current_exception_type();
        out.text(type ? type->name() : "none").text("\n");
    }

    out.text("\nbacktrace:\n");
    void *frames[kMaxFrames];
    // The symbols go straight to the descriptor, because backtrace_symbols would allocate its
    // result. Writer does not buffer, so its text and these lines keep their order.
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);

    out.text("\nloaded objects:\n");
    copyFile("/proc/self/maps", out);
    ::close(fd);
}

// One thread reports; a second crashing thread waits for the end of the
// process, and a fault inside the report itself ends the process at once.
bool enterReport()
{
    const long self = currentThreadId();
    long expected = 0;
    // A failed exchange leaves the current holder's id in expected. If thread 4711 is reporting, a
    // fault in 4711 returns false, while thread 4712 goes on to wait below.
    if (g_handlingThread.compare_exchange_strong(expected, self))
        return true;
    if (expected == self)
        return false;
    // pause returns after a handled signal, hence the loop.
    for (;;)
        ::pause();
}

void reportUnlessTraced(int sig, const siginfo_t *info)
{
    // Asked at the crash, so a debugger attached after installation counts too. A traced process
    // skips the report but still ends.
    const DebuggerCheck check = g_debuggerCheck.load();
    const bool traced = check ? check() : isDebuggerAttached();
    if (!traced)
        writeReport(sig, info);
}

[[noreturn]] void endWithDefaultAction(int sig)
{
    ::signal(sig, SIG_DFL);
    // A signal is blocked while its own handler runs, so raise would leave it pending. Unblocking
    // it lets the default action end the process here; _exit is the fallback, with status 134 for
    // SIGABRT (128 + 6).
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

void onFatalSignal(int sig, siginfo_t *info, void *)
{
    if (enterReport())
        reportUnlessTraced(sig, info);
    endWithDefaultAction(sig);
}

[[noreturn]] void onTerminate()
{
    // The null siginfo selects the exception section of the report. endWithDefaultAction resets
    // SIGABRT before raising it, so onFatalSignal does not run a second time for the same failure.
    if (enterReport())
        reportUnlessTraced(0, nullptr);
    endWithDefaultAction(SIGABRT);
}

} // namespace

bool isDebuggerAttached()
{
    // If the status cannot be read, the process counts as untraced and a report is written.
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The file is a few kB; TracerPid sits in its first part.
    char buf[2048];
    size_t size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf + size, sizeof(buf) - 1 - size);
        // The size leaves one byte for the terminator that strstr needs.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += static_cast<size_t>(n);
        if (size == sizeof(buf) - 1)
            break;
    }
    ::close(fd);
    buf[size] = '\0';
    const char key[] = "TracerPid:";
    const char *at = std::strstr(buf, key);
    if (!at)
        return false;
    at += sizeof(key) - 1;
    while (*at == ' ' || *at == '\t')
        ++at;
    // A process id has no leading zero, so the first digit decides: 0 means no tracer, 4321 means
    // one.
    return *at >= '1' && *at <= '9';
}

void setDebuggerCheckForTest(DebuggerCheck check)
{
    g_debuggerCheck.store(check);
}

bool installCrashReport()
{
    const time_t now = ::time(nullptr);
    struct tm local {};
    // localtime_r is not async-signal-safe, so the offset is taken now, for example 28800 for
    // UTC+8. On failure it stays 0 and the stamp is in UTC.
    if (::localtime_r(&now, &local))
        g_utcOffset.store(local.tm_gmtoff);

    // The first backtrace loads its unwinder, which allocates; not in a handler.
    void *frames[2];
    ::backtrace(frames, 2);

    stack_t stack {};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof(g_altStack);
    ::sigaltstack(&stack, nullptr);

    bool ok = true;
    for (const int sig : kFatalSignals) {
        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        // SA_SIGINFO delivers the code and fault address, and SA_ONSTACK switches to the spare
        // stack. SA_RESETHAND restores the default on entry, so the same signal raised again
        // inside the handler ends the process.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
        ::sigemptyset(&action.sa_mask);
        // A failure is remembered but does not stop the loop, so the other signals still get their
        // handler.
        if (::sigaction(sig, &action, nullptr) != 0)
            ok = false;
    }
    // With the default terminate handler, an uncaught exception would arrive as a plain SIGABRT
    // and its type would be missing from the report.
    std::set_terminate(onTerminate);
    return ok;
}

} // namespace platform
