#pragma once

#include "dataaccess/AdRadarLogRecord.h"

#include "platform/Event.h"

#include <QVector>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// The desktop ad log's background reader: reads the whole log at once, then
// every interval, and keeps the latest complete log. A failed read keeps the
// log it had. The owner (the GUI thread) copies the log, and takes out what it
// deleted on the server, each under the lock; the lock is never held across a
// request. stop() is cooperative: it wakes the wait at once and ends a read
// between two requests, so it returns within one exchange's time-outs.
class AdLogThread
{
public:
    static constexpr int kIntervalMs = 3000;

    // Called on the thread after every pass that was not stopped, with the
    // read's result (0 or -1).
    using PassEnded = std::function<void(int result)>;

    explicit AdLogThread(PassEnded passEnded);
    AdLogThread(const AdLogThread &) = delete;
    AdLogThread &operator=(const AdLogThread &) = delete;
    ~AdLogThread();

    void start();
    void stop();

    // A shared copy of the latest log.
    QVector<AdRadarLogRecord> records() const;
    // Takes out every record equal to the deleted one in its six columns, as
    // the server's delete did.
    void removeDeleted(const AdRadarLogRecord &deleted);
    void clear();

    // The interval of threads started later; 0 restores kIntervalMs.
    static void setIntervalForTest(int ms);
    // Called on the thread at the end of every pass, stopped or not.
    static void setPassHookForTest(std::function<void(int result)> hook);

private:
    void run();
    bool stopping() const;

    mutable std::mutex m_lock; // the two below
    QVector<AdRadarLogRecord> m_records;
    quint64 m_changes = 0;     // GUI changes; a pass begun before one does not store its list

    platform::Event m_stopEvent{true, false};
    std::atomic<bool> m_stop{false};
    const PassEnded m_passEnded;
    const int m_intervalMs;
    std::thread m_thread;
};

// Whether two records name the same log entry: all six columns equal.
bool sameAdLogEntry(const AdRadarLogRecord &a, const AdRadarLogRecord &b);
