#pragma once

#include "SrcData.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class SrcRefresh;

// Holds the resource centre's picture (SrcData) and refreshes it on a thread of
// its own every 5000 ms, and at once when a new central list is published: the
// central list, the console server's local games and P2P queue, the cafe's
// servers with their disks, each server's games and update tasks, and the bytes
// still queued per drive. After each complete refresh it
// tells the game-download page to reload and, at most once a minute, the
// hot-game ranking.
//
// A refresh builds its picture aside without holding any lock and swaps it in
// under the data lock, which is therefore never held across a network exchange:
// a GUI-thread reader waits at most for a swap. Readers take copies (data() and
// the getters) or hold dataLock() (re-entrant) while reading several of them.
// Lock order: the data lock, then the disk lock.
class SrcMgr : public QThread
{
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 5000;
    static constexpr int kIdleSleepMs = 1000;
    static constexpr int kHotGameIntervalMs = 60000;
    // Longest wait of stopAll for a refresh under way: one exchange and its retry
    // against a silent server (the connection layer's own time-outs) and more.
    static constexpr int kStopTimeoutMs = 30000;

    // The program's holder, made on first use (by the main window, before the pages).
    static SrcMgr *instance();

    // The program uses instance(); tests make holders of their own.
    explicit SrcMgr(QObject *parent = nullptr);
    // Stops the thread (bounded as stopAll) when it still runs.
    ~SrcMgr() override;

    // Remembers the page and connects myUpdateLocalSrcSignal() to its slot
    // onUpdateSection(). When a refresh has completed already the page is told
    // to reload at once (queued).
    void setShowPage(QObject *page);
    // Remembers the page and connects myUpdateGameHotSignal() to its slot
    // onUpdateSection(); the next complete refresh signals it.
    void setGameHotPage(QObject *page);

    // Copies of the picture, taken under the data lock.
    SrcData data() const;
    GameTypeMap types() const;
    GameMap games() const;
    GameIdList ranking() const;
    GameIdList p2pTaskIds() const;
    QVector<ServerRecord> servers() const;
    QMap<QString, QVector<DiskRecord>> serverDisks() const;
    QString consoleServerName() const;

    // The lock the picture is swapped under; re-entrant. Never held by the
    // refresh across a network exchange. A standard mutex, so that the thread
    // checker sees it.
    std::recursive_mutex &dataLock() const { return m_dataLock; }

    // Bytes the P2P queue still has to fetch to the drive (its low 16 bits are
    // the UTF-16 letter); 0 when none. Takes the disk lock only.
    qint64 queuedBytesOnDrive(int drive) const;

    // The console server's disks, queried afresh on the calling thread: the first
    // listed server with the console flag becomes the console server name. Empty
    // when no server has the flag. A command: it waits for the query (bounded by
    // the connection layer's time-outs), never for a refresh.
    QVector<DiskRecord> getConsoleDiskInfo();

    // Ends the refresh thread, then the game-list synchronisation. A refresh under
    // way stops at its next step; this waits at most timeoutMs for it (no thread
    // is killed) and leaves every lock free. True when both threads ended.
    bool stopAll(int timeoutMs = kStopTimeoutMs);
    // Ends the refresh thread only; true when it ended within timeoutMs.
    bool stopRefresh(int timeoutMs = kStopTimeoutMs);

    // Test and benchmark seams.
    // One refresh on the calling thread; true when it completed and was swapped in.
    bool refreshOnce();
    // The clock of the loop and the hot-game spacing, in monotonic milliseconds.
    void setClockForTest(std::function<qint64()> clock);
    // Loop timing; 0 restores the default.
    void setTimingForTest(int refreshIntervalMs, int idleSleepMs);
    // Runs between the steps of a refresh on its thread (the step's name).
    void setStepHookForTest(std::function<void(const char *step)> hook);
    // Runs in the middle of setShowPage with a page: connected, the picture not
    // yet looked at.
    void setAttachHookForTest(std::function<void()> hook);
    // Swaps a picture in as a complete refresh does (benchmarks of the pages).
    void publishForTest(SrcData data);

signals:
    void myUpdateLocalSrcSignal();
    void myUpdateGameHotSignal();

public slots:
    // A new central list was published: the loop refreshes now instead of at
    // its next interval. Any thread; connect it directly.
    void onSyncDataOfGameList();
    // Makes the connection layer re-read the server list at its next tick.
    void _serverListChange();
    void _onSelectChanged(int num, qulonglong size);

protected:
    void run() override;

private:
    qint64 now() const;
    // Swaps the built picture in and tells the attached pages. sameGames: the
    // published games the built ones were found equal to, if any.
    void publish(SrcData &built, const GameMap *sameGames = nullptr);

    mutable std::recursive_mutex m_dataLock;
    SrcData m_data;               // under the data lock
    QPointer<QObject> m_showPage; // under the data lock
    QPointer<QObject> m_hotPage;  // under the data lock
    bool m_hotSignalled = false;  // under the data lock
    qint64 m_lastHotSignal = 0;   // under the data lock

    mutable std::mutex m_diskLock;
    QMap<QChar, qint64> m_queuedBytes; // under the disk lock

    // The refresh's own state (its parse cache and the categories it keeps);
    // touched only by the thread that refreshes.
    std::unique_ptr<SrcRefresh> m_refresh;
    std::mutex m_refreshRun; // one refresh at a time (loop or refreshOnce)

    std::atomic<bool> m_stop{false};
    std::mutex m_sleepLock;
    std::condition_variable m_sleepWake;
    bool m_listPublished = false; // under the sleep lock
    std::atomic<int> m_refreshIntervalMs{kRefreshIntervalMs};
    std::atomic<int> m_idleSleepMs{kIdleSleepMs};
    std::function<qint64()> m_clock;
    std::function<void(const char *)> m_stepHook;
    std::function<void()> m_attachHook;
};
