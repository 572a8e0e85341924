#pragma once

#include "ProcessWatcher.h"
#include "widgets/LTBox.h"

// A box that follows a worker thread: each event of the worker reaches one
// virtual handler (ProcessWatcher), which a subclass overrides to show it.
class LProcessBox : public ProcessWatcher<LTBox>
{
    Q_OBJECT
public:
    using ProcessWatcher::ProcessWatcher;

protected:
    virtual void onCanceled(int /*code*/) {}
    virtual void onSucceeded() {}

private slots:
    void _predSlots(int erroCode) { takePretreatment(erroCode); }
    void _flushedSlots() { onFlushed(); }
    void _stopedSlots() { onStoped(); }
    void _failedSlots() { onFailed(); }
    void _canceledSlots(int erroCode) { onCanceled(erroCode); }
    void _succssedSlots() { onSucceeded(); }
};
