/*
 * Keeps one process-wide map of the links that are failing and writes one error line when a link
 * enters it. Exchanges report their outcome through failed() and worked(): the first adds the link
 * and logs, the second takes it out, so that its next failure is logged again. A mutex guards the
 * map, and an atomic mirrors its size so that a good exchange can return without locking. The
 * remaining functions build the link names and cause texts for that line.
 */
#include "LinkFaultLog.h"

#include "CLogger.h"
#include "SocketPrimitives.h"
#include "platform/IPv4.h"

#include <cerrno>
#include <cstring>

LinkFaultLog &LinkFaultLog::instance()
{
    static LinkFaultLog log;
    return log;
}

// The name is also the key of the map: a failure and the success that ends it must be reported
// under the same text.
QString LinkFaultLog::linkName(const QString &server, quint32 address, quint16 port)
{
    return linkName(server, platform::formatIPv4(address, platform::ZeroAddress::Empty), port);
}

QString LinkFaultLog::linkName(const QString &server, const QString &address, quint16 port)
{
    const QString where = QStringLiteral("[%1:%2]").arg(address).arg(port);
    if (server.isEmpty())
        return QStringLiteral("console ") + where;
    return QStringLiteral("server[%1] ").arg(server) + where;
}

bool LinkFaultLog::failed(const QString &link, const QString &cause, Exchange what)
{
    LinkFaultLog &self = instance();
    {
        std::lock_guard<std::mutex> lock(self.m_lock);
        // An existing entry is left in place and its flag is only raised here: a keepalive failure
        // logs and stores false, a request failure after it stays quiet but stores true, and from
        // then on a good keepalive no longer ends the episode.
        const auto inserted = self.m_failing.emplace(link, false);
        if (what == Exchange::Request)
            inserted.first->second = true;
        if (!inserted.second)
            return false;
        self.m_count.store(int(self.m_failing.size()));
    }
    // Logging happens after the lock is released, so a slow log does not hold up other links.
    // Giving both texts to one arg() call keeps a percent sign in the link name from being taken
    // as a place for the cause.
    liblog::CLogger::Log(
        liblog::Error,
        QStringLiteral("%1 failed: %2. Further failures are not logged until it answers again.")
            .arg(link, cause));
    return true;
}

void LinkFaultLog::worked(const QString &link, Exchange what)
{
    if (what == Exchange::Connect)
        return;
    LinkFaultLog &self = instance();
    // Every good exchange comes here: nothing to look up while no link fails.
    if (self.m_count.load() == 0)
        return;
    std::lock_guard<std::mutex> lock(self.m_lock);
    const auto found = self.m_failing.find(link);
    if (found == self.m_failing.end() || (found->second && what != Exchange::Request))
        return;
    self.m_failing.erase(found);
    self.m_count.store(int(self.m_failing.size()));
}

bool LinkFaultLog::isFailing(const QString &link)
{
    LinkFaultLog &self = instance();
    std::lock_guard<std::mutex> lock(self.m_lock);
    return self.m_failing.count(link) != 0;
}

void LinkFaultLog::resetForTest()
{
    LinkFaultLog &self = instance();
    std::lock_guard<std::mutex> lock(self.m_lock);
    self.m_failing.clear();
    self.m_count.store(0);
}

QString LinkFaultLog::exchangeCause(int result)
{
    switch (result) {
    case kSendRecvTimeout:
        return QStringLiteral("time-out, no reply within the exchange's limit");
    case -1:
        return QStringLiteral("closed by peer");
    case ECONNRESET:
        return QStringLiteral("connection reset by peer");
    case EPIPE:
        return QStringLiteral("closed by peer (broken pipe)");
    case kSendRecvReplyTooLong:
        return QStringLiteral("reply longer than the buffer");
    case kSendRecvBadFrame:
        return QStringLiteral("reply length shorter than its header");
    case kSendRecvInvalidParameter:
        return QStringLiteral("invalid parameter");
    // Other values are taken as errno numbers and go out with the system's text for them.
    default:
        return QStringLiteral("socket error %1 (%2)")
            .arg(result)
            .arg(QString::fromLocal8Bit(std::strerror(result)));
    }
}

QString LinkFaultLog::wrongEchoCause()
{
    return QStringLiteral("wrong echo, the reply answers another request");
}

QString LinkFaultLog::connectCause(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return QStringLiteral("connect refused");
    case ETIMEDOUT:
        return QStringLiteral("connect timed out, no answer within its time-out");
    case EHOSTUNREACH:
        return QStringLiteral("connect failed, no route to host");
    case ENETUNREACH:
        return QStringLiteral("connect failed, network unreachable");
    case EINVAL:
        return QStringLiteral("connect failed, no valid address or port");
    default:
        return QStringLiteral("connect failed, socket error %1 (%2)")
            .arg(error)
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}
