/*
 * Passes a worker's signals on to virtual handlers: watch() has the link connect them, and each
 * slot calls the handler of its event. The handlers are empty here, so an event that a subclass
 * does not override has no effect.
 */
#include "LProcessBox.h"

LProcessBox::LProcessBox(QWidget *parent)
    : LTBox(parent)
{
}

LProcessBox::~LProcessBox() = default;

void LProcessBox::watch(QObject *worker, ProcessWorkerLink::ResultTextSource resultText)
{
    m_link.attach(worker, std::move(resultText), this);
}

void LProcessBox::onPretreatment(int, const QString &) {}
void LProcessBox::onFlushed() {}
void LProcessBox::onStoped() {}
void LProcessBox::onFailed() {}
void LProcessBox::onCanceled(int) {}
void LProcessBox::onSucceeded() {}

void LProcessBox::_predSlots(int erroCode)
{
    // The link must take code and text first, because the handler is given the link's stored
    // copies.
    m_link.takePretreatment(erroCode);
    onPretreatment(m_link.lastCode(), m_link.lastResultText());
}

void LProcessBox::_flushedSlots()
{
    onFlushed();
}

void LProcessBox::_stopedSlots()
{
    onStoped();
}

void LProcessBox::_failedSlots()
{
    onFailed();
}

void LProcessBox::_canceledSlots(int erroCode)
{
    onCanceled(erroCode);
}

// Reached from the worker's _finished(). The link looks slots up by their exact spelling, so a
// renamed slot would no longer be connected.
void LProcessBox::_succssedSlots()
{
    onSucceeded();
}
