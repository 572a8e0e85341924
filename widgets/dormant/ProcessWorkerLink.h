#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// What LProcessBox, LProcessWidget and LProcessObject keep of the worker they
// watch: the worker, its last pretreatment code and result text.
//
// The worker is any QObject with the worker-thread signals _pretreatment(int),
// _flush(), _stoped(), _faild(), _canceled(int) and _finished() (LThObj);
// they are connected by name, and the worker's result text is read through
// the function the caller gives (for LThObj: its resultText()). So the
// watchers need nothing else of the connection layer.
class ProcessWorkerLink
{
public:
    using ResultTextSource = std::function<QString()>;

    // Connects each worker signal to the receiver's slot of the same role, for
    // the slots the receiver has; a worker watched before is let go.
    void attach(QObject *worker, ResultTextSource resultText, QObject *receiver);
    QObject *worker() const { return m_worker; }

    // Copies the worker's result text (empty without a source) and stores the code.
    void takePretreatment(int code);
    int lastCode() const { return m_lastCode; }
    QString lastResultText() const { return m_lastResultText; }

private:
    QPointer<QObject> m_worker;
    ResultTextSource m_resultText;
    int m_lastCode = 0;
    QString m_lastResultText;
};
