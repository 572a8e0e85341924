#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// One synchronous HTTP form post: post() returns once the reply has finished,
// while the calling thread's event loop keeps running (repaints, timers, queued
// signals, even another post). Made on the stack around one request.
class BLHttpRequest : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTransferTimeoutMs = 30000;

    BLHttpRequest();
    ~BLHttpRequest() override;

    // POSTs body, unchanged, with Content-Type application/x-www-form-urlencoded.
    // Returns the finished reply (network failures and time-outs show in its
    // error), which the caller reads and deletes before this object goes; null
    // only when there is no network manager.
    QNetworkReply *post(const QString &url, const QByteArray &body);

    // A transfer that moves no data for this long ends with an error, so a host
    // that accepts and never answers cannot hold the caller forever.
    void setTransferTimeout(int milliseconds);
    int transferTimeout() const { return m_transferTimeoutMs; }

private:
    QNetworkAccessManager *m_manager;
    int m_transferTimeoutMs = kDefaultTransferTimeoutMs;
};
