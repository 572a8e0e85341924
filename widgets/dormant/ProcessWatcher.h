#pragma once

#include "ProcessWorkerLink.h"

#include <QString>

#include <utility>

// What LProcessBox, LProcessWidget and LProcessObject share: the watched
// worker with its last code and result text, and the virtual handlers that
// their slots call. Base is the QObject class each of them derives from. The
// slots stay in the classes themselves, since moc reads no templates.
template <typename Base>
class ProcessWatcher : public Base
{
public:
    using Base::Base;

    // Watches the worker; resultText reads its result text (ProcessWorkerLink).
    void watch(QObject *worker, ProcessWorkerLink::ResultTextSource resultText)
    {
        m_link.attach(worker, std::move(resultText), this);
    }
    QObject *worker() const { return m_link.worker(); }
    int lastCode() const { return m_link.lastCode(); }
    QString lastResultText() const { return m_link.lastResultText(); }

protected:
    virtual void onPretreatment(int /*code*/, const QString & /*resultText*/) {}
    virtual void onFlushed() {}
    virtual void onStoped() {}
    virtual void onFailed() {}

    // The body of _predSlots: keeps the code and a copy of the worker's
    // result text, then hands both to the handler.
    void takePretreatment(int code)
    {
        m_link.takePretreatment(code);
        onPretreatment(m_link.lastCode(), m_link.lastResultText());
    }

private:
    ProcessWorkerLink m_link;
};
