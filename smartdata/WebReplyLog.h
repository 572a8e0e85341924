#pragma once

#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <mutex>
#include <set>

// Logs the web services' refused replies once per episode: the first refusal
// from a host and path is logged with its cause, the rest stay quiet until a
// reply from there is read well. The statistics service is asked on every
// pass of the client-data worker; one line says that it is down or answers
// what cannot be read.
class WebReplyLog
{
public:
    // Logs "web reply from <host> path <path> refused: <cause>." when it
    // starts an episode of the url's host and path; true then.
    static bool refused(const QUrl &url, const QString &cause);
    // A reply from the url's host and path was read well: its next refusal
    // starts a new episode.
    static void readWell(const QUrl &url);
    // A reply that came was read: refused for `problem`, or read well when
    // there is none.
    static void replyRead(const QUrl &url, const QString &problem);
    static bool isRefusing(const QUrl &url);
    static void resetForTest();

    // The causes as the log says them.
    static QString networkCause(QNetworkReply::NetworkError error, int httpStatus, const QString &errorText);
    static QString timeoutCause(int milliseconds);
    static QString oversizeCause(qint64 capBytes);

private:
    static WebReplyLog &instance();
    static QString keyOf(const QUrl &url);

    std::mutex m_lock;
    std::set<QString> m_refusing; // keyOf the host and path of each episode
};
