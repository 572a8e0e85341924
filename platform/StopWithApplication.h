#pragma once

#include <QCoreApplication>

namespace platform {

// For a program-wide worker held in a function-local static: `stop` runs on it as
// the application object goes (a post routine of QCoreApplication), before any
// static ends. Statics end in the reverse order of their making, so a worker made
// first would still run while statics it sends through (made after it) end.
// Registers once per call site (each lambda is a type of its own), for the first
// instance passed; returns the instance:
//     static Worker worker;
//     return platform::stoppedWithTheApplication(&worker, [](Worker *w) { w->stop(); });
template <typename T, typename Stop>
T *stoppedWithTheApplication(T *instance, Stop stop)
{
    static T *const held = instance;
    static void (*const stopHeld)(T *) = stop; // a function, or a lambda without captures
    static const bool registered = [] {
        qAddPostRoutine([] { stopHeld(held); });
        return true;
    }();
    Q_UNUSED(registered)
    return instance;
}

} // namespace platform
