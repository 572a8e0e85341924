#pragma once

#include "ProcessWatcher.h"

#include <QObject>

// An object that follows a worker thread: each event of the worker reaches one
// virtual handler (ProcessWatcher), which a subclass overrides.
class LProcessObject : public ProcessWatcher<QObject>
{
    Q_OBJECT
public:
    using ProcessWatcher::ProcessWatcher;

private slots:
    void _predSlots(int erroCode) { takePretreatment(erroCode); }
    void _flushedSlots() { onFlushed(); }
    void _stopedSlots() { onStoped(); }
    void _failedSlots() { onFailed(); }
};
