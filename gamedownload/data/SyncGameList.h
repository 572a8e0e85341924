#pragma once

#include "GameListTransfer.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Keeps the process-wide copy of the central game list (GameListBuffer) in step
// with the console server's game manager over a TCP connection of its own to
// port 7000: every interval it asks for the list's digest and length and
// fetches the list in blocks when the copy is missing or differs; between
// cycles a keepalive every 3000 ms holds the connection open.
//
// A transfer fills a side buffer of its own; the list is published only when
// its length and MD5 digest match what the server announced and it holds no
// more entries than a list may, so a failed, cut or refused transfer leaves the
// previous list in place. A refused list is not fetched again. Intervals run on the
// monotonic clock; between them the thread sleeps until the next one is due.
// Stops are cooperative: stopSync() wakes the sleep, and an exchange in
// progress by shutting the socket down.
class SyncGameList : public QThread
{
    Q_OBJECT
public:
    static constexpr quint16 kPort = 7000;
    static constexpr int kKeepaliveIntervalMs = 3000;
    static constexpr int kKeepaliveIdleSeconds = 3;
    static constexpr int kConnectTimeoutSeconds = 1;
    static constexpr int kDefaultIntervalMs = 600000;
    // Pause before a cycle starts over after a block answered with an error.
    static constexpr int kRetryDelayMs = 1000;
    static constexpr int kStopTimeoutMs = 15000;

    static SyncGameList *instance();

    // The program uses instance(); tests make their own.
    explicit SyncGameList(QObject *parent = nullptr);
    ~SyncGameList() override;

    // Starts the thread with the interval (10000 after a login): the first
    // cycle runs at once. The console address is read from serverip now.
    void startSync(int intervalMs);
    // Ends the thread; waits at most timeoutMs. True when it ended.
    bool stopSync(int timeoutMs = kStopTimeoutMs);

    // Test seams: the port connected to, the keepalive spacing and the pause
    // after an error block; 0 restores the default.
    void setPortForTest(quint16 port);
    void setTimingForTest(int keepaliveIntervalMs, int retryDelayMs);

signals:
    void syncErrorOfGameList(const QString &message);
    void syncDataOfGameList();

protected:
    void run() override;

private:
    enum class FetchResult { Done, Failed, Restart, Stopped };

    void runCycle();
    bool connectToServer();
    bool queryInfo(gamelisttransfer::ListInfo &info);
    FetchResult fetch(const gamelisttransfer::ListInfo &info);
    bool keepalive();
    // One request and its reply; false (connection closed) when the exchange failed.
    bool exchange(const QByteArray &request, int idleSeconds);
    bool send(const QByteArray &request);
    bool receive(int idleSeconds);
    void closeConnection();
    // Waits up to ms unless stopped; false when stopped.
    bool pause(int ms);
    void fail(const QString &message);

    QString m_address;
    quint16 m_port = kPort;
    int m_intervalMs = kDefaultIntervalMs;
    int m_keepaliveIntervalMs = kKeepaliveIntervalMs;
    int m_retryDelayMs = kRetryDelayMs;
    std::atomic<bool> m_force{true};
    std::atomic<bool> m_stop{false};

    // Sync thread only.
    bool m_connected = false;
    QByteArray m_reply;
    QByteArray m_refusedMd5; // the last list refused for its entries
    std::chrono::steady_clock::time_point m_lastCycle;
    std::chrono::steady_clock::time_point m_lastKeepalive;

    std::mutex m_socketLock; // the socket against the shutdown of stopSync
    int m_socket = -1;

    std::mutex m_waitLock;
    std::condition_variable m_wake;
};
