#pragma once

#include "ProcessWorkerLink.h"

#include <QObject>

// An object that follows a worker thread: each event of the worker reaches one
// virtual handler, which a subclass overrides.
class LProcessObject : public QObject
{
    Q_OBJECT
public:
    explicit LProcessObject(QObject *parent = nullptr);
    ~LProcessObject() override;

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

private slots:
    void _predSlots(int erroCode);
    void _flushedSlots();
    void _stopedSlots();
    void _failedSlots();

private:
    ProcessWorkerLink m_link;
};
