/*
 * Passes a worker's signals on to virtual handlers for objects that are not widgets. It has no
 * slots for _canceled(int) and _finished(), so the link leaves those two unconnected unless a
 * subclass adds them.
 */
#include "LProcessObject.h"

LProcessObject::LProcessObject(QObject *parent)
    : QObject(parent)
{
}

LProcessObject::~LProcessObject() = default;

void LProcessObject::watch(QObject *worker, ProcessWorkerLink::ResultTextSource resultText)
{
    m_link.attach(worker, std::move(resultText), this);
}

void LProcessObject::onPretreatment(int, const QString &) {}
void LProcessObject::onFlushed() {}
void LProcessObject::onStoped() {}
void LProcessObject::onFailed() {}

void LProcessObject::_predSlots(int erroCode)
{
    // Refreshes the link's code and text before the handler reads them; in the other order it
    // would get those of the previous signal.
    m_link.takePretreatment(erroCode);
    onPretreatment(m_link.lastCode(), m_link.lastResultText());
}

void LProcessObject::_flushedSlots()
{
    onFlushed();
}

void LProcessObject::_stopedSlots()
{
    onStoped();
}

void LProcessObject::_failedSlots()
{
    onFailed();
}
