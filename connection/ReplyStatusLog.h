#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>

// Logs the replies that a service answers with an error status, once per
// episode: the first error reply to a kind of request (a server's service and
// the table a statement reads, or a message's command) is logged with the
// service's error text, the rest stay quiet until that kind of request is
// answered without an error again. A locked database answers every pass with
// the same error; one line says so.
class ReplyStatusLog
{
public:
    // After an exchange that brought a reply (its header first, within
    // replySize bytes): an error status starts or continues an episode, status 0
    // ends it. where names the server: "server[SRV]" or "console [10.0.0.1:8001]".
    static void note(const QString &where, int serviceId, const char *request, std::size_t requestSize,
                     const char *reply, std::size_t replySize);

    // What a request asks, as the log names it: the table of an SQL statement
    // ("tClient"), or "command 0x1007" for a message.
    static QString subject(const char *request, std::size_t requestSize);
    // Whether that kind of request is in an episode of error replies.
    static bool isFailing(const QString &where, int serviceId, const QString &subject);
    static void resetForTest();

private:
    static ReplyStatusLog &instance();
    static QString key(const QString &where, int serviceId, const QString &subject);

    std::mutex m_lock;
    std::set<QString> m_failing;
    std::atomic<int> m_count{0}; // m_failing's size, read without the lock
};
