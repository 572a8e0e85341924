#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <map>
#include <mutex>

// Logs the failures of a link to a cafe server once per episode: the first
// failure of a run is logged with its cause, the rest stay quiet until an
// exchange on the link works again. An episode spans the link's reconnects (a
// connect is no proof that the service answers), and one in which a request
// failed ends only with a request that works: a keepalive that passes proves
// nothing about requests that get a wrong echo or no reply.
class LinkFaultLog
{
public:
    // What failed or worked on a link.
    enum class Exchange { Request, Keepalive, Connect };

    // How a link is named in the log: "server[SRV] [10.0.0.1:8001]"; without a
    // server name "console [10.0.0.1:8001]". port in host order.
    static QString linkName(const QString &server, quint32 address, quint16 port);
    static QString linkName(const QString &server, const QString &address, quint16 port);

    // Logs "<link> failed: <cause>." when it starts an episode of the link; true then.
    static bool failed(const QString &link, const QString &cause, Exchange what);
    // An exchange on the link worked: a request ends the link's episode, a
    // keepalive only one in which no request failed. A connect ends none.
    static void worked(const QString &link, Exchange what);
    // Whether the link is in an episode of failures.
    static bool isFailing(const QString &link);
    static void resetForTest();

    // The cause of a failed SendRecvPacket result, as the log says it.
    static QString exchangeCause(int result);
    static QString wrongEchoCause();
    // The cause of a failed connect, from the error ConnectHost or ConnectAddr gave.
    static QString connectCause(int error);

private:
    static LinkFaultLog &instance();

    std::mutex m_lock;
    std::map<QString, bool> m_failing; // link -> a request failed in its episode
    std::atomic<int> m_count{0};       // m_failing's size, read without the lock
};
