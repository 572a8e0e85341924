#pragma once

#include <QDialog>

class QThread;

// A waiting dialog that runs while a start-up worker thread does its job and
// ends when the worker reports.
//
// The worker is any QThread with the signal startNetworkFinished(int errorCode)
// (the connection layer's start-up worker); it is connected by that signal's
// name, so this widget needs nothing else of the connection layer.
class LoadingWidget : public QDialog
{
    Q_OBJECT
public:
    // How long onCloseEvent waits for the worker to end.
    static constexpr int kDefaultWorkerWaitMs = 30000;

    explicit LoadingWidget(QWidget *parent = nullptr);
    ~LoadingWidget() override;

    // Takes the worker over (it must have no parent) and starts it; a worker
    // given earlier is let go as by onCloseEvent.
    void setWorker(QThread *worker);
    QThread *worker() const { return m_worker; }
    int state() const { return m_state; }
    void setWorkerWaitTimeout(int ms) { m_workerWaitMs = ms; }

public slots:
    // Lets the worker go: state 2, the worker's thread asked to quit, waited
    // for and deleted.
    void onCloseEvent();
    // Stores the code as the state and ends the dialog with result 0.
    void onStartNetworkFinish(int errorCode);

private:
    void releaseWorker();

    int m_state = 0;
    QThread *m_worker = nullptr; // owned
    int m_workerWaitMs = kDefaultWorkerWaitMs;
};
