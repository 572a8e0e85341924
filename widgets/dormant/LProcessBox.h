#pragma once

#include "ProcessWorkerLink.h"
#include "widgets/LTBox.h"

// A box that follows a worker thread: each event of the worker reaches one
// virtual handler, which a subclass overrides to show it.
class LProcessBox : public LTBox
{
    Q_OBJECT
public:
    explicit LProcessBox(QWidget *parent);
    ~LProcessBox() override;

    // Watches the worker; resultText reads its result text (ProcessWorkerLink).
    void watch(QObject *worker, ProcessWorkerLink::ResultTextSource resultText);
    QObject *worker() const { return m_link.worker(); }
    int lastCode() const { return m_link.lastCode(); }
    QString lastResultText() const { return m_link.lastResultText(); }

protected:
    virtual void onPretreatment(int code, const QString &resultText);
    virtual void onFlushed();
    virtual void onStoped();
    virtual void onFailed();
    virtual void onCanceled(int code);
    virtual void onSucceeded();

private slots:
    void _predSlots(int erroCode);
    void _flushedSlots();
    void _stopedSlots();
    void _failedSlots();
    void _canceledSlots(int erroCode);
    void _succssedSlots();

private:
    ProcessWorkerLink m_link;
};
