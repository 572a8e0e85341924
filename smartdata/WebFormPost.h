#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;

// Form posts of one purpose to a web service, asynchronous: at most one is in
// flight, each is bounded by a time-out, and only the reply to the latest
// post is reported. What a new post does while one is in flight is the
// policy: a periodic request skips its turn (a hanging service must not pile
// requests up), an operator's request replaces the running one (its late
// reply must not show what the operator no longer asked for).
class WebFormPost : public QObject
{
    Q_OBJECT
public:
    enum class Policy { SkipWhileBusy, ReplaceRunning };

    static constexpr int kDefaultTimeoutMs = 10000;
    // A reply larger than this is cut off with an error: the services answer in
    // a few kilobytes. It is held to on the announced length and on the bytes as
    // they arrive, so that no more than this (and one read buffer) is ever kept.
    static constexpr qint64 kMaxBodyBytes = 4 * 1024 * 1024;
    // What the network layer may read ahead of us.
    static constexpr qint64 kReadBufferBytes = 64 * 1024;
    // The error a reply over the cap finishes with.
    static constexpr QNetworkReply::NetworkError kOversizeError = QNetworkReply::UnknownContentError;

    explicit WebFormPost(Policy policy, QObject *parent = nullptr);
    ~WebFormPost() override;

    // The whole exchange, from the post to the last byte of the reply.
    void setTimeout(int ms);
    int timeout() const { return m_timeoutMs; }

    // POSTs body with Content-Type application/x-www-form-urlencoded. False
    // when nothing was sent: an empty url, or one in flight with SkipWhileBusy.
    bool post(const QString &url, const QByteArray &body);
    // Drops the post in flight; nothing is reported for it.
    void cancel();
    bool isBusy() const { return m_reply != nullptr; }
    // Of the latest post; in a finished() handler, the post that finished.
    QUrl url() const { return m_url; }

signals:
    // The latest post ended: its error (time-outs read as OperationCanceledError,
    // a reply over the cap as kOversizeError) and, without error, its body. An
    // error is logged first (WebReplyLog); whether the body could be read is
    // the receiver's to log.
    void finished(QNetworkReply::NetworkError error, const QByteArray &body);

private:
    void onFinished(QNetworkReply *reply);
    void onReadyRead(QNetworkReply *reply);
    void onMetaData(QNetworkReply *reply);
    void failOversize(QNetworkReply *reply);
    QString refusalCause(QNetworkReply *reply) const; // of a reply that ended with an error
    void drop();

    Policy m_policy;
    int m_timeoutMs = kDefaultTimeoutMs;
    QNetworkAccessManager *m_manager; // child
    QNetworkReply *m_reply = nullptr; // the post in flight
    QUrl m_url;                       // of the latest post
    QByteArray m_body;                // what it has delivered so far
    bool m_oversize = false;
    QTimer m_deadline;
};
