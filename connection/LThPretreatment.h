#pragma once

#include <QObject>

#include <atomic>

class LThObj;
class QThread;

// The short-lived helper of an LThObj: on its own thread it holds the owner's
// passes at a pause, runs the owner's result() and reports it.
class LThPretreatment : public QObject
{
    Q_OBJECT
public:
    LThPretreatment(LThObj *owner, QThread *thread);

signals:
    void _quit();

public slots:
    // The pretreatment body, run on its thread when the thread starts.
    void _thFunc();

public:
    // Set when this run emitted its report; from then on it is only leaving.
    std::atomic<bool> reported{false};

private:
    LThObj *m_owner;
    QThread *m_thread;
};
