/*
 * Sends one form post at a time and gathers its reply piece by piece in m_body under a size cap.
 * post() starts the exchange and the deadline; the reply's signals feed the buffer until
 * onFinished() takes the rest, logs a failure and emits finished(). m_reply names the current
 * reply, and the handlers compare against it, so a replaced reply cannot touch its successor's
 * state. Time-out and cap both end through abort() and onFinished(), while drop() disconnects
 * first and so ends silently.
 */
#include "WebFormPost.h"

#include "WebReplyLog.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

WebFormPost::WebFormPost(Policy policy, QObject *parent)
    : QObject(parent)
    , m_policy(policy)
    , m_manager(new QNetworkAccessManager(this))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_reply)
            m_reply->abort(); // finishes it with OperationCanceledError
    });
}

WebFormPost::~WebFormPost()
{
    drop();
}

void WebFormPost::setTimeout(int ms)
{
    m_timeoutMs = ms;
}

bool WebFormPost::post(const QString &url, const QByteArray &body)
{
    if (url.isEmpty())
        return false;
    if (m_reply) {
        if (m_policy == Policy::SkipWhileBusy)
            return false;
        drop();
    }
    m_url = QUrl(url);
    QNetworkRequest request{m_url};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // This limit counts only time without progress, so a reply that trickles in could outlast it;
    // m_deadline bounds the whole exchange.
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply = m_manager->post(request, body);
    m_reply = reply;
    m_body.clear();
    m_oversize = false;
    // The network thread reads no further ahead than this, so the cap below is
    // checked while the bytes come rather than once they are all in memory.
    reply->setReadBufferSize(kReadBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { onMetaData(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onReadyRead(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    m_deadline.start(m_timeoutMs);
    return true;
}

void WebFormPost::cancel()
{
    drop();
}

void WebFormPost::onMetaData(QNetworkReply *reply)
{
    if (reply != m_reply)
        return;
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!announced.isValid())
        return;
    if (announced.toLongLong() > kMaxBodyBytes)
        failOversize(reply);
    else if (announced.toLongLong() > 0)
        m_body.reserve(int(announced.toLongLong())); // one buffer, not a trail of outgrown ones
}

void WebFormPost::onReadyRead(QNetworkReply *reply)
{
    if (reply != m_reply || m_oversize)
        return;
    // With 4194000 bytes held, the room left is 304: 304 waiting bytes are taken, 305 fail the
    // reply.
    const qint64 room = kMaxBodyBytes - m_body.size();
    if (reply->bytesAvailable() > room) {
        failOversize(reply);
        return;
    }
    m_body += reply->readAll();
}

void WebFormPost::failOversize(QNetworkReply *reply)
{
    // Set before abort(), which can emit finished at once; onFinished() then reports the cap
    // instead of taking the cancelled reply for a time-out.
    m_oversize = true;
    m_body.clear();
    reply->abort(); // finishes it; onFinished reports the cap
}

void WebFormPost::drop()
{
    m_deadline.stop();
    m_body.clear();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    // Must precede abort(), whose finished signal would otherwise run the handlers here.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void WebFormPost::onFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return; // superseded
    // The state is cleared and the body moved to a local before the signal, so a receiver finds
    // isBusy() false and can post again from its handler.
    m_reply = nullptr;
    m_deadline.stop();
    QByteArray body = std::move(m_body);
    m_body = QByteArray();
    QNetworkReply::NetworkError error = reply->error();
    bool overCap = m_oversize;
    if (!overCap && error == QNetworkReply::NoError) {
        // The end can come with bytes that no readyRead has taken; they count against the cap too.
        overCap = reply->bytesAvailable() > kMaxBodyBytes - body.size();
        if (!overCap)
            body += reply->readAll();
    }
    if (overCap)
        error = kOversizeError;
    if (error != QNetworkReply::NoError) {
        body.clear();
        WebReplyLog::refused(m_url,
                             overCap ? WebReplyLog::oversizeCause(kMaxBodyBytes) : refusalCause(reply));
    }
    emit finished(error, body);
}

QString WebFormPost::refusalCause(QNetworkReply *reply) const
{
    // Only the time-outs abort a post that is reported: cancel() and drop() report nothing.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return WebReplyLog::timeoutCause(m_timeoutMs);
    // Without an HTTP answer there is no status; 0 then leaves the wording to the network error.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return WebReplyLog::networkCause(reply->error(), status.isValid() ? status.toInt() : 0,
                                     reply->errorString());
}
