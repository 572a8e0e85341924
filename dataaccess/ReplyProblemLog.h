#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>
#include <set>

// Logs a problem with the services' replies once per kind: a worker meets the
// same malformed or oversized reply on every pass, and one line says it.
class ReplyProblemLog
{
public:
    // Logs message as an error the first time key is reported; true then.
    static bool report(const QString &key, const QString &message);
    // Whether key was reported since the last reset.
    static bool wasReported(const QString &key);
    static void resetForTest();

private:
    static ReplyProblemLog &instance();

    std::mutex m_lock;
    std::set<QString> m_reported;
};

// Whether a failed exchange's buffer holds the header of a reply that states
// more bytes than the buffer has.
bool IsOversizeReply(const QByteArray &replyBuffer);

// After a failed exchange: when the buffer holds the header of a reply that
// states more than its 65536 bytes, logs that once per kind of request (the
// command, and for SQL the statement up to its "limit"). True when it does.
bool ReportOversizeReply(const QByteArray &replyBuffer, const QByteArray &request);
