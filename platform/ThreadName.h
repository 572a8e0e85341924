#pragma once

#include <QByteArray>
#include <QString>

// Thread names, so that a debugger, top -H and /proc/self/task/*/comm show which
// thread is which.
namespace platform {

// The system keeps 15 bytes of a thread's name.
constexpr int kThreadNameBytes = 15;

// The name as the system keeps it: UTF-8, cut to 15 bytes between characters.
QByteArray threadNameBytes(const QString &name);
// The same as text, for QThread::setObjectName (Qt passes it on when the thread starts).
QString threadName(const QString &name);
// Names the calling thread; for threads that Qt does not start.
void setCurrentThreadName(const QString &name);

} // namespace platform
