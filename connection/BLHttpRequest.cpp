/*
 * Turns Qt's asynchronous post into a blocking call by running a local event loop until the reply
 * has finished.
 */
#include "BLHttpRequest.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

BLHttpRequest::BLHttpRequest()
    : m_manager(new QNetworkAccessManager(this))
{
}

BLHttpRequest::~BLHttpRequest()
{
    delete m_manager;
}

void BLHttpRequest::setTransferTimeout(int milliseconds)
{
    m_transferTimeoutMs = milliseconds;
}

QNetworkReply *BLHttpRequest::post(const QString &url, const QByteArray &body)
{
    if (!m_manager)
        return nullptr;
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Set before the post, since the request is copied into it.
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply *reply = m_manager->post(request, body);
    // A reply already finished may have emitted its signal before the connect, and the loop would
    // then never quit.
    if (!reply->isFinished()) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return reply;
}
