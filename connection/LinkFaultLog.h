#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <set>

// Logs the failures of a link to a cafe server once per episode: the first
// failure of a run is logged with its cause, the rest stay quiet until an
// exchange on the link works again. A silent server fails every keepalive and
// every request; one line says so.
class LinkFaultLog
{
public:
    // How a link is named in the log: "server[SRV] [10.0.0.1:8001]"; without a
    // server name "console [10.0.0.1:8001]". port in host order.
    static QString linkName(const QString &server, quint32 address, quint16 port);
    static QString linkName(const QString &server, const QString &address, quint16 port);

    // Logs "<link> failed: <cause>." when it starts an episode of the link; true then.
    static bool failed(const QString &link, const QString &cause);
    // An exchange on the link worked: its next failure starts a new episode.
    static void worked(const QString &link);
    // Whether the link is in an episode of failures.
    static bool isFailing(const QString &link);
    static void resetForTest();

    // The cause of a failed SendRecvPacket result, as the log says it.
    static QString exchangeCause(int result);
    static QString wrongEchoCause();
    static QString connectCause();

private:
    static LinkFaultLog &instance();

    std::mutex m_lock;
    std::set<QString> m_failing;
    std::atomic<int> m_count{0}; // m_failing's size, read without the lock
};
