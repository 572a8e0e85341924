/*
 * Runs a loop on its own thread that reads the ad log through AdLogReader, stores a complete
 * result under m_lock and then waits out the interval. records() copies the list under the same
 * lock, while removeDeleted() and clear() edit it and raise m_changes, which makes a pass under
 * way drop its result. An object runs once: after stop() the flag stays set and start() does
 * nothing.
 */
#include "AdLogThread.h"

#include "AdLogReader.h"

#include "connection/LNetWork.h"
#include "platform/ThreadName.h"

#include <algorithm>

namespace {

std::atomic<int> g_intervalMs{0};

std::mutex g_hookLock;
std::function<void(int)> g_passHook;

void callPassHook(int result)
{
    // Copied under the lock but called outside it, so a hook may itself call setPassHookForTest()
    // without a deadlock.
    std::function<void(int)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        hook = g_passHook;
    }
    if (hook)
        hook(result);
}

} // namespace

bool sameAdLogEntry(const AdRadarLogRecord &a, const AdRadarLogRecord &b)
{
    return a.type == b.type && a.happentime == b.happentime && a.inserttime == b.inserttime && a.pcname == b.pcname
           && a.title == b.title && a.processpath == b.processpath;
}

// The interval is fixed when the object is made, not when start() runs.
AdLogThread::AdLogThread(PassEnded passEnded)
    : m_passEnded(std::move(passEnded)),
      m_intervalMs(g_intervalMs.load() > 0 ? g_intervalMs.load() : kIntervalMs)
{
}

AdLogThread::~AdLogThread()
{
    stop();
}

void AdLogThread::setIntervalForTest(int ms)
{
    g_intervalMs.store(ms);
}

void AdLogThread::setPassHookForTest(std::function<void(int)> hook)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_passHook = std::move(hook);
}

void AdLogThread::start()
{
    if (m_thread.joinable() || stopping())
        return;
    // The socket table is made by its first user: here, on the owner's thread.
    LNetWork::instance();
    m_thread = std::thread([this] { run(); });
}

void AdLogThread::stop()
{
    m_stop.store(true);
    m_stopEvent.set();
    // After the first join the thread is no longer joinable, so a second call, such as the
    // destructor's, passes through.
    if (m_thread.joinable())
        m_thread.join();
}

bool AdLogThread::stopping() const
{
    return m_stop.load();
}

QVector<AdRadarLogRecord> AdLogThread::records() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records;
}

void AdLogThread::removeDeleted(const AdRadarLogRecord &deleted)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto end = std::remove_if(m_records.begin(), m_records.end(),
                                    [&](const AdRadarLogRecord &r) { return sameAdLogEntry(r, deleted); });
    m_records.erase(end, m_records.end());
    // Counted even when nothing matched: the pass under way may already have read the entry.
    ++m_changes;
}

void AdLogThread::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_records.clear();
    ++m_changes;
}

void AdLogThread::run()
{
    platform::setCurrentThreadName(QStringLiteral("adlog"));
    AdLogReader reader([this](int ms) { return stopping() || m_stopEvent.wait(ms); });
    while (!stopping()) {
        // With m_changes at 4 here, a delete during the read makes it 5, and the list just read is
        // dropped.
        quint64 changesBefore = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            changesBefore = m_changes;
        }
        QVector<AdRadarLogRecord> read;
        const int result = reader.read(read);
        if (result == 0) {
            std::lock_guard<std::mutex> lock(m_lock);
            // A delete while the pass ran: the list read may still hold the
            // deleted entries, so the next pass brings the log instead.
            if (m_changes == changesBefore)
                m_records = read;
        }
        callPassHook(result);
        if (stopping())
            break;
        if (m_passEnded)
            m_passEnded(result);
        if (m_stopEvent.wait(m_intervalMs))
            break;
    }
    m_stop.store(true);
}
