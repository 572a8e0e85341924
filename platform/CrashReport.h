#pragma once

namespace platform {

// Crash reports in place of a memory dump. After installCrashReport(), a fatal
// signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) or std::terminate writes
// Dump/blassistant-YYYYMMDD-HHMMSS.dmp relative to the current folder, stamped
// with the local time, and the process then ends with the signal's default
// action (std::terminate ends with SIGABRT).
//
// The report is text: the signal, its code and fault address (or the type of the
// exception that reached std::terminate), the crashing thread's backtrace and the
// loaded objects from /proc/self/maps. It holds no memory contents, which could
// carry the console password. No report is written while a debugger (any
// tracer) is attached; a report that cannot be written is skipped silently.
//
// Everything the handler does is async-signal-safe: raw open/read/write, the
// local time from time() and the UTC offset taken when installing (a change of
// daylight saving time after that is not seen), and a backtrace whose library
// is loaded when installing.
//
// Call once, early in main, on the main thread (which also gets an alternate
// signal stack, so that a stack overflow there is reported too).
// False when a handler could not be installed.
bool installCrashReport();

// Tests put a fake in place of the TracerPid look-up. It runs inside the
// signal handler, so it must be async-signal-safe. Null restores the real one.
using DebuggerCheck = bool (*)();
void setDebuggerCheckForTest(DebuggerCheck check);

// True when /proc/self/status names a tracer. Async-signal-safe.
bool isDebuggerAttached();

} // namespace platform
