#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

class QTimer;

// Runs one job at a time on a thread of its own and then calls back
// on the owner's thread, so that the GUI never waits for the network. The work
// must not touch widgets; it hands its result over through what it captures,
// which the callback then reads. The owner's thread looks for the end of the
// work every few milliseconds while it runs (a plain thread and a flag, so that
// nothing but the standard library passes between the threads). Destroying the
// object waits for the work (bounded by the work's own time-outs) and drops
// the callback.
class BackgroundCall : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 10;

    explicit BackgroundCall(QObject *parent = nullptr);
    ~BackgroundCall() override;

    // False, and nothing started, while earlier work runs.
    bool start(std::function<void()> work, std::function<void()> done);
    bool isRunning() const { return m_thread.joinable(); }

signals:
    // After the callback has run.
    void finished();

private:
    void poll();

    std::thread m_thread;
    std::atomic<bool> m_workDone{false};
    std::function<void()> m_done;
    QTimer *m_poll = nullptr;
};
