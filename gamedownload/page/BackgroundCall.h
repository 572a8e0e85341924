#pragma once

#include <QObject>

#include <functional>

class QThread;

// Runs one piece of work at a time on a thread of its own and then calls back
// on the owner's thread, so that the GUI never waits for the network. The
// work must not touch widgets; it hands its result over through what it
// captures, which the callback then reads. Destroying the object waits for
// the work (bounded by the work's own time-outs) and drops the callback.
class BackgroundCall : public QObject
{
    Q_OBJECT
public:
    explicit BackgroundCall(QObject *parent = nullptr);
    ~BackgroundCall() override;

    // False, and nothing started, while earlier work runs.
    bool start(std::function<void()> work, std::function<void()> done);
    bool isRunning() const { return m_thread != nullptr; }

signals:
    // After the callback has run.
    void finished();

private:
    void onThreadFinished();

    QThread *m_thread = nullptr;
    std::function<void()> m_done;
};
