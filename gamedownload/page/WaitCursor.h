#pragma once

#include <QCursor>
#include <QGuiApplication>

// The wait cursor for a command the operator started that talks to a server
// on the GUI thread, bounded by the connection layer's time-outs.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};
