/*
 * Keeps the set of hosts and paths whose replies are being refused and logs only the step into
 * that state. refused() adds a key and logs if it was new; readWell() removes it, so that the next
 * refusal is logged again; replyRead() chooses between the two. The set belongs to one static
 * instance and is touched only under its mutex.
 */
#include "WebReplyLog.h"

#include "connection/CLogger.h"

WebReplyLog &WebReplyLog::instance()
{
    static WebReplyLog log;
    return log;
}

// Scheme and query are left out, so requests that differ only in "?id=1" and "?id=2" share one
// episode.
QString WebReplyLog::keyOf(const QUrl &url)
{
    const QString host =
        url.port() < 0 ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
    return host + QStringLiteral(" path ") + url.path();
}

bool WebReplyLog::refused(const QUrl &url, const QString &cause)
{
    WebReplyLog &self = instance();
    const QString key = keyOf(url);
    {
        // insert() tests and adds in one step, so of two threads refusing the same key at once
        // only one logs. The lock ends with this block and is not held while the line is written.
        std::lock_guard<std::mutex> lock(self.m_lock);
        if (!self.m_refusing.insert(key).second)
            return false;
    }
    liblog::CLogger::Log(
        liblog::Error,
        QStringLiteral("web reply from %1 refused: %2. Further refusals are not logged until "
                       "a reply from there is read.")
            .arg(key, cause));
    return true;
}

void WebReplyLog::readWell(const QUrl &url)
{
    WebReplyLog &self = instance();
    std::lock_guard<std::mutex> lock(self.m_lock);
    self.m_refusing.erase(keyOf(url));
}

void WebReplyLog::replyRead(const QUrl &url, const QString &problem)
{
    if (problem.isEmpty())
        readWell(url);
    else
        refused(url, problem);
}

bool WebReplyLog::isRefusing(const QUrl &url)
{
    WebReplyLog &self = instance();
    std::lock_guard<std::mutex> lock(self.m_lock);
    return self.m_refusing.count(keyOf(url)) != 0;
}

void WebReplyLog::resetForTest()
{
    WebReplyLog &self = instance();
    std::lock_guard<std::mutex> lock(self.m_lock);
    self.m_refusing.clear();
}

QString WebReplyLog::networkCause(QNetworkReply::NetworkError error, int httpStatus, const QString &errorText)
{
    // The status says more than the network error: 503 gives "HTTP status 503", while 0 or a
    // status below 400 falls through to the error code.
    if (httpStatus >= 400)
        return QStringLiteral("HTTP status %1").arg(httpStatus);
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("closed by the host before the reply was complete");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("host not found");
    // This is the connection's own time-out; the deadline in WebFormPost ends as
    // OperationCanceledError and is worded by timeoutCause().
    case QNetworkReply::TimeoutError:
        return QStringLiteral("connect timed out");
    default:
        return QStringLiteral("network error %1 (%2)").arg(int(error)).arg(errorText);
    }
}

QString WebReplyLog::timeoutCause(int milliseconds)
{
    return QStringLiteral("time-out, no whole reply within %1 ms").arg(milliseconds);
}

QString WebReplyLog::oversizeCause(qint64 capBytes)
{
    return QStringLiteral("reply over the %1-byte cap").arg(capBytes);
}
