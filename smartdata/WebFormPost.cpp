#include "WebFormPost.h"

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
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply = m_manager->post(request, body);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxBodyBytes)
            reply->abort();
    });
    m_deadline.start(m_timeoutMs);
    return true;
}

void WebFormPost::cancel()
{
    drop();
}

void WebFormPost::drop()
{
    m_deadline.stop();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void WebFormPost::onFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return; // superseded
    m_reply = nullptr;
    m_deadline.stop();
    const QNetworkReply::NetworkError error = reply->error();
    emit finished(error, error == QNetworkReply::NoError ? reply->readAll() : QByteArray());
}
