/*
 * Reduces the replies of many exchanges to one log line per run of failures. Each exchange is
 * turned into a text key made of the server, the service and what the request asks, and the keys
 * now failing are held in a set: a key that enters it is logged, one that leaves it is dropped
 * quietly. The mutex guards the set, while an atomic copy of its size lets successful replies pass
 * without locking or parsing. A query for a failing key must pass the same three parts that were
 * noted, since only equal text matches.
 */
#include "ReplyStatusLog.h"

#include "CLogger.h"
#include "PacketHeader.h"
#include "ServiceTable.h"
#include "SqlPacket.h"

#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace {

constexpr std::size_t kStatusOffset = 20;

// An id with no DbtPort row is named by its number, so 7 becomes "service 7".
QString serviceName(int serviceId)
{
    const ServiceInfo *info = FindServiceInfo(ServiceId(serviceId), PortKind::DbtPort);
    return info ? info->section : QStringLiteral("service %1").arg(serviceId);
}

QString statementOf(const char *request, std::size_t requestSize)
{
    // The text starts at byte 44, so 46 bytes are the least that hold one UTF-16 unit.
    if (requestSize < 46)
        return QString();
    // The announced count is capped by what is really there: a 100-byte request holds at most (100
    // - 44) / 2 = 28 units, even if it announces 500.
    const std::size_t units = std::min<std::size_t>(GetU32(request + 40), (requestSize - 44) / 2);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(request + 44), int(units));
}

QString errorTextOf(const char *reply, std::size_t replySize)
{
    // Parsing a damaged reply may throw; a fixed text replaces it so that logging does not break
    // the caller's exchange.
    try {
        const QString text = SqlReply(reply, replySize).errorText();
        return text.isEmpty() ? QStringLiteral("no error text") : text;
    } catch (const std::exception &) {
        return QStringLiteral("error text unreadable");
    }
}

} // namespace

ReplyStatusLog &ReplyStatusLog::instance()
{
    static ReplyStatusLog log;
    return log;
}

QString ReplyStatusLog::key(const QString &where, int serviceId, const QString &subject)
{
    return where + QLatin1Char(' ') + serviceName(serviceId) + QLatin1String(": ") + subject;
}

QString ReplyStatusLog::subject(const char *request, std::size_t requestSize)
{
    if (request == nullptr || requestSize < PacketHeader::kSize)
        return QStringLiteral("a request");
    const quint32 command = GetU32(request + 8);
    if (command != PacketHeader::kSqlCommand)
        return QStringLiteral("command 0x%1").arg(command, 0, 16);
    // Compiled once. The first table after from, into or update wins, without its bracket: "select
    // ip from [tIpMgr]" gives tIpMgr, so different statements on one table share an episode.
    static const QRegularExpression table(QStringLiteral("\\b(?:from|into|update)\\s+\\[?(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString statement = statementOf(request, requestSize);
    const QRegularExpressionMatch match = table.match(statement);
    if (match.hasMatch())
        return match.captured(1);
    // With no table found, the statement itself, whitespace collapsed and cut to 60 characters,
    // keeps the key short.
    const QString simplified = statement.simplified();
    return QStringLiteral("\"%1\"").arg(simplified.left(60));
}

void ReplyStatusLog::note(const QString &where, int serviceId, const char *request, std::size_t requestSize,
                          const char *reply, std::size_t replySize)
{
    // A reply too short for a header neither starts nor ends an episode.
    if (reply == nullptr || replySize < PacketHeader::kSize)
        return;
    const bool failed = GetU32(reply + kStatusOffset) != 0;
    ReplyStatusLog &self = instance();
    // Nearly every reply comes here: nothing to look up while nothing fails.
    if (!failed && self.m_count.load() == 0)
        return;
    const QString what = key(where, serviceId, subject(request, requestSize));
    {
        std::lock_guard<std::mutex> lock(self.m_lock);
        const bool known = self.m_failing.count(what) != 0;
        // Nothing changes when a failing kind fails again or a healthy one succeeds.
        if (failed == known)
            return;
        if (failed)
            self.m_failing.insert(what);
        else
            self.m_failing.erase(what);
        // Stored under the lock so that it follows the set; back at 0, it restores the early
        // return above.
        self.m_count.store(int(self.m_failing.size()));
    }
    // The lock is already released here, so a slow log write does not hold up other exchanges.
    if (!failed)
        return;
    liblog::CLogger::Log(liblog::Error,
                         QStringLiteral("%1 answered with error status %2: %3. The request failed; further "
                                        "error replies to it are not logged until it is answered without one.")
                             .arg(what)
                             .arg(GetU32(reply + kStatusOffset))
                             .arg(errorTextOf(reply, replySize)));
}

bool ReplyStatusLog::isFailing(const QString &where, int serviceId, const QString &subject)
{
    ReplyStatusLog &self = instance();
    std::lock_guard<std::mutex> lock(self.m_lock);
    return self.m_failing.count(key(where, serviceId, subject)) != 0;
}

void ReplyStatusLog::resetForTest()
{
    ReplyStatusLog &self = instance();
    std::lock_guard<std::mutex> lock(self.m_lock);
    self.m_failing.clear();
    self.m_count.store(0);
}
