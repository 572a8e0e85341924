#pragma once

#include <functional>

namespace platform {

// Ends the process at once with the code, for the operator's confirmed exit:
// the standard streams are flushed, then _exit runs; no destructor, atexit
// handler or thread join runs. The file logger writes every line straight to
// its file, so nothing of the log is left in the process.
//
// Returns only when a test has put its own ending in place; the caller then
// goes on as if the process could not be ended (the window closes normally).
void endProcessNow(int code);

// Tests replace the ending; an empty function restores _exit.
using ProcessEnder = std::function<void(int code)>;
void setProcessEnderForTest(ProcessEnder ender);

} // namespace platform
