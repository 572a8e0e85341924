/*
 * Joins a worker and a receiver that need not know each other's types, by looking up signal and
 * slot signatures in their meta-objects. After that it keeps the latest code with the text read at
 * the same moment.
 */
#include "ProcessWorkerLink.h"

#include <QMetaMethod>

namespace {

struct SignalSlot
{
    const char *signal;
    const char *slot;
};

// Normalized signatures, as the meta-object lists them.
const SignalSlot kPairs[] = {
    {"_pretreatment(int)", "_predSlots(int)"},
    {"_flush()", "_flushedSlots()"},
    {"_stoped()", "_stopedSlots()"},
    {"_faild()", "_failedSlots()"},
    {"_canceled(int)", "_canceledSlots(int)"},
    {"_finished()", "_succssedSlots()"},
};

} // namespace

void ProcessWorkerLink::attach(QObject *worker, ResultTextSource resultText, QObject *receiver)
{
    // Without this, attaching the same worker again would deliver each event twice. m_worker turns
    // null when the worker is destroyed, so a dead one is not touched.
    if (m_worker && receiver)
        QObject::disconnect(m_worker, nullptr, receiver, nullptr);
    m_worker = worker;
    m_resultText = std::move(resultText);
    if (!worker || !receiver)
        return;
    const QMetaObject *from = worker->metaObject();
    const QMetaObject *to = receiver->metaObject();
    for (const SignalSlot &pair : kPairs) {
        const int signal = from->indexOfSignal(pair.signal);
        const int slot = to->indexOfSlot(pair.slot);
        // A lookup gives -1 when the name is missing, and that pair is skipped: a receiver without
        // _canceledSlots(int) just hears no _canceled(int).
        if (signal >= 0 && slot >= 0)
            QObject::connect(worker, from->method(signal), receiver, to->method(slot));
    }
}

void ProcessWorkerLink::takePretreatment(int code)
{
    // The test is needed because calling an empty std::function throws.
    m_lastResultText = m_resultText ? m_resultText() : QString();
    m_lastCode = code;
}
