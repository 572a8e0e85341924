/*
 * Keeps one process-wide set of problem keys, so that a problem met on every pass is logged once,
 * and recognises replies too large for their buffer. ReportOversizeReply describes the request,
 * makes a key of that description and hands both to report, which logs only when the key was new.
 * The set grows until resetForTest empties it.
 */
#include "ReplyProblemLog.h"

#include "connection/CLogger.h"
#include "connection/PacketHeader.h"

#include <algorithm>

ReplyProblemLog &ReplyProblemLog::instance()
{
    static ReplyProblemLog log;
    return log;
}

bool ReplyProblemLog::report(const QString &key, const QString &message)
{
    ReplyProblemLog &self = instance();
    {
        std::lock_guard<std::mutex> lock(self.m_lock);
        // Test and insertion are one step under the lock, so two threads with the same key give
        // one line.
        if (!self.m_reported.insert(key).second)
            return false;
    }
    // The block above has released the lock, so a slow log write holds up no other reporter.
    liblog::CLogger::Log(liblog::Error, message);
    return true;
}

bool ReplyProblemLog::wasReported(const QString &key)
{
    ReplyProblemLog &self = instance();
    std::lock_guard<std::mutex> lock(self.m_lock);
    return self.m_reported.count(key) != 0;
}

void ReplyProblemLog::resetForTest()
{
    ReplyProblemLog &self = instance();
    std::lock_guard<std::mutex> lock(self.m_lock);
    self.m_reported.clear();
}

bool IsOversizeReply(const QByteArray &replyBuffer)
{
    // The size test comes first to keep both reads inside the buffer. A stated length equal to the
    // buffer's size still fits.
    return replyBuffer.size() >= 24 && GetU32(replyBuffer.constData()) == PacketHeader::kMagic
           && GetU32(replyBuffer.constData() + 4) > quint32(replyBuffer.size());
}

bool ReportOversizeReply(const QByteArray &replyBuffer, const QByteArray &request)
{
    if (request.size() < int(PacketHeader::kSize) || !IsOversizeReply(replyBuffer))
        return false;
    const quint32 stated = GetU32(replyBuffer.constData() + 4);
    const quint32 command = GetU32(request.constData() + 8);
    QString what = QStringLiteral("command 0x%1").arg(command, 0, 16);
    if (command == PacketHeader::kSqlCommand && request.size() >= 44) {
        // The text starts at byte 44 as UTF-16, and its last unit is left out: 64 bytes give 10
        // units, 9 of them read.
        const int units = (request.size() - 44) / 2;
        QString sql = QString::fromUtf16(reinterpret_cast<const char16_t *>(request.constData() + 44),
                                         std::max(0, units - 1));
        // Cutting the page away gives "limit 0,100" and "limit 100,100" of one query the same key.
        const int limit = sql.lastIndexOf(QLatin1String(" limit "), -1, Qt::CaseInsensitive);
        if (limit > 0)
            sql.truncate(limit);
        what = QStringLiteral("\"%1\"").arg(sql.simplified());
    }
    return ReplyProblemLog::report(QStringLiteral("oversize:") + what,
                                   QStringLiteral("reply to %1 states %2 bytes, more than the %3-byte reply "
                                                  "buffer; the request fails")
                                       .arg(what)
                                       .arg(stated)
                                       .arg(replyBuffer.size()));
}
