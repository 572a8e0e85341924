#pragma once

#include "ProcessWatcher.h"

#include <QWidget>

// A widget that follows a worker thread: each event of the worker reaches one
// virtual handler (ProcessWatcher), which a subclass overrides.
class LProcessWidget : public ProcessWatcher<QWidget>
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
