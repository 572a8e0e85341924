#pragma once

// Ends the own process at once with the code, for the operator's confirmed
// exit: the C and C++ output streams are flushed, then _exit runs; no
// destructor, atexit handler or thread join runs.
[[noreturn]] void EndOwnProcess(int code);
