#pragma once

#include "platform/Event.h"

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// Keeps a connection of its own to port 8000 of the configured console
// address and exchanges a bare header over it: at once, then one interval
// (3000 ms) after each cycle. A reply that does not repeat the request's
// first 24 bytes closes the connection; the next cycle builds a new one.
// Nothing is shown or logged either way.
class ConsoleHeartbeat
{
public:
    static constexpr quint16 kPort = 8000;
    static constexpr int kIntervalMs = 3000;
    static constexpr int kConnectTimeoutSeconds = 1;

    ConsoleHeartbeat();
    ~ConsoleHeartbeat();
    ConsoleHeartbeat(const ConsoleHeartbeat &) = delete;
    ConsoleHeartbeat &operator=(const ConsoleHeartbeat &) = delete;

    // Starts the thread; the first cycle runs at once. Once only.
    void start();
    // Ends the thread: an exchange in progress is woken by shutting the socket
    // down, so this waits at most for a connect attempt (1 s). Idempotent.
    void stop();
    bool isRunning() const;

    // The 40 bytes sent: command 0, flag 6, version 256, status 0.
    static QByteArray request();

    // Interval of heartbeats started afterwards; 0 or less restores 3000 ms.
    static void setIntervalForTest(int ms);
    // The interval this heartbeat waits after each cycle.
    int intervalMs() const { return m_intervalMs; }

private:
    void heartbeatLoop();
    void connectAndSend();
    void sendHeartbeat();
    void dropConnection();

    const int m_intervalMs;
    std::thread m_thread;
    platform::Event m_event{true, true}; // manual reset, set: the first cycle runs at once
    std::atomic<bool> m_stop{false};
    bool m_connected = false; // heartbeat thread only
    int m_socket = -1;        // written under m_socketLock
    std::mutex m_socketLock;  // opening and closing against the shutdown of stop()
    std::vector<char> m_reply;
};
